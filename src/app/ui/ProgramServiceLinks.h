#pragma once

// The program's stand-in for the service window (see ProgramService.cpp);
// private to Program.cpp and ProgramService.cpp.
#include "app/MainState.h"
#include "app/OneWirePolling.h"
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "app/ui/WinColors.h"
#include "usbreader/ReaderLink.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace qv {

class Program::ServiceLinks final : public ServiceWindowLink, public ServiceMain, public ServiceReader {
public:
    explicit ServiceLinks(Program& p) : m_p(p) {}

    // ServiceWindowLink: to the window, made first when it is not there.
    void setCollectorId(const QString& id) override { window().setCollectorId(id); }
    void setMemoryRom(int device, const QString& id) override { window().setMemoryRom(device, id); }
    void setVersion(const QString& text) override { window().setVersion(text); }
    void setOptions(int o1, int o2, int o3, int o4) override { window().setOptions(o1, o2, o3, o4); }
    void setOlderCollectorControlsEnabled(bool on) override { window().setOlderCollectorControlsEnabled(on); }
    void showCounters(const CounterDisplay& d) override { window().showCounters(d); }
    LimitBoxes limitBoxes() const override { return window().limitBoxes(); }
    bool isVisible() const override { return m_p.m_service && m_p.m_service->isVisible(); }
    void showModeless() override { window().showModeless(); }
    void showHeader(const HeaderDecode& d) override { window().showHeader(d); }
    void showStatus(const StatusBlockDecode& d) override { window().showStatus(d); }
    void setLoggBegin(const QString& text) override { window().setLoggBegin(text); }
    void setClockStatus(const QString& text) override { window().setClockStatus(text); }
    QString intervalLimitText() const override { return window().intervalLimitText(); }
    void setIntervalLimitText(const QString& text) override { window().setIntervalLimitText(text); }
    void setIntervalLimitColour(std::uint32_t c) override { window().setIntervalLimitColour(c); }
    QString intervalCountText() const override { return window().intervalCountText(); }
    void setIntervalCountText(const QString& text) override { window().setIntervalCountText(text); }
    void setIntervalCountColour(std::uint32_t c) override { window().setIntervalCountColour(c); }
    void setRepairCaption(const QString& caption) override { window().setRepairCaption(caption); }
    void setExclamationVisible(bool on) override { window().setExclamationVisible(on); }

    // ServiceMain.
    QString exitButtonCaption() const override {
        return m_p.mainForm() ? m_p.mainForm()->ExitButton->text() : QString();
    }
    void ExitButton_Click() override {
        if (Main_frm* f = m_p.mainForm()) f->ExitButton_Click();
    }
    void cmd_Status_Click() override {
        if (m_p.hasWindowParts()) m_p.polling().cmd_Status_Click();
    }
    void New_TMTimer_Timer() override {
        if (m_p.hasWindowParts()) m_p.polling().New_TMTimer_Timer();
    }
    void holdPolling(bool on) override {
        if (m_p.hasWindowParts()) m_p.polling().hold(on);
    }
    void clearStep1() override { m_p.state().Step1_Done = m_p.state().Step1_Retry = 0; }
    void clearStep4() override { m_p.state().Step4_Done = m_p.state().Step4_Retry = 0; }
    QString collectorRom2() const override { return m_p.state().Collector_ROM2; }
    void setGaugeBackColour(std::uint32_t colour) override {
        if (Main_frm* f = m_p.mainForm()) setBackColor(f->Gauge1, colour);
    }
    void resetGauge() override {
        if (Main_frm* f = m_p.mainForm()) {
            f->Gauge1->setValue(0);
            f->Gauge1->repaint();
        }
    }
    void showMainWindow() override {
        if (Main_frm* f = m_p.mainForm()) {
            f->show();
            f->raise();
            f->activateWindow();
        }
    }
    bool readButtonEnabled() const override { return m_p.mainForm() && m_p.mainForm()->Command2->isEnabled(); }
    void setServiceMenuEnabled(bool on) override {
        if (Main_frm* f = m_p.mainForm()) f->menuService->setEnabled(on);
    }
    QPoint mainWindowPos() const override { return m_p.mainForm() ? m_p.mainForm()->pos() : QPoint(); }

    // ServiceReader.
    bool sendCommand(std::uint8_t cmd, std::uint8_t param, std::span<const std::uint8_t> data) override {
        ReaderLink* link = m_p.readerLink();
        return link && link->HID_Send_Command(cmd, param, data) == ReaderLink::SendResult::Sent;
    }

private:
    ServiceWindowLink& window() const {
        static ServiceWindowLink none;
        Service_frm* w = m_p.serviceWindow();
        return w ? static_cast<ServiceWindowLink&>(*w) : none;
    }

    Program& m_p;
};

} // namespace qv
