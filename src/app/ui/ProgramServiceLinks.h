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
#include <array>
#include <optional>
#include <utility>

namespace qv {

class Program::ServiceLinks final : public ServiceWindowLink, public ServiceMain, public ServiceReader {
public:
    explicit ServiceLinks(Program& p) : m_p(p) {}

    // ServiceWindowLink. The blanks and ids that every tick writes go to the
    // window when it is there and are kept for it when not: the idle ticks
    // make no window. What a collector's read writes or asks makes it.
    void setCollectorId(const QString& id) override {
        if (Service_frm* w = made()) return w->setCollectorId(id);
        m_kept.Text2 = id;
    }
    void setMemoryRom(int device, const QString& id) override {
        if (Service_frm* w = made()) return w->setMemoryRom(device, id);
        if (device == 1) m_kept.Text3 = id;
        if (device == 2) m_kept.Text5 = id;
    }
    void setVersion(const QString& text) override {
        if (Service_frm* w = made()) return w->setVersion(text);
        m_kept.Text6 = text;
    }
    void setOptions(int o1, int o2, int o3, int o4) override {
        if (Service_frm* w = made()) return w->setOptions(o1, o2, o3, o4);
        const int values[] = {o1, o2, o3, o4};
        for (std::size_t i = 0; i < 4; ++i)
            if (values[i] >= 0) m_kept.options[i] = values[i] != 0;
    }
    void setOlderCollectorControlsEnabled(bool on) override {
        if (Service_frm* w = made()) return w->setOlderCollectorControlsEnabled(on);
        m_kept.olderControlsEnabled = on;
        m_kept.Command6Enabled = on;
    }
    void setCommand6Enabled(bool on) {
        if (Service_frm* w = made()) return w->Command6->setEnabled(on);
        m_kept.Command6Enabled = on;
    }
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
    void ExitButton_Click() override { m_p.exitButtonByTheUser(); }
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

    // The window the start procedure loads is made when first needed: laid
    // out as that start did, with the main window where it then stood.
    void loadedAtStart(QPoint mainWindowPos) { m_kept.startMainWindowPos = mainWindowPos; }
    std::optional<QPoint> takeStartPlace() { return std::exchange(m_kept.startMainWindowPos, std::nullopt); }
    // A new window gets what was written while there was none.
    void giveKept(Service_frm& w) {
        Kept k = std::exchange(m_kept, Kept{});
        if (k.Text2) w.setCollectorId(*k.Text2);
        if (k.Text3) w.setMemoryRom(1, *k.Text3);
        if (k.Text5) w.setMemoryRom(2, *k.Text5);
        if (k.Text6) w.setVersion(*k.Text6);
        if (k.olderControlsEnabled) w.setOlderCollectorControlsEnabled(*k.olderControlsEnabled);
        if (k.Command6Enabled) w.Command6->setEnabled(*k.Command6Enabled);
        auto option = [](const std::optional<bool>& v) { return v ? int(*v) : -1; };
        w.setOptions(option(k.options[0]), option(k.options[1]), option(k.options[2]), option(k.options[3]));
    }
    // A new start: what the last one kept is gone with its window.
    void forgetKept() { m_kept = Kept{}; }

private:
    // The last value written to each control while there was no window.
    struct Kept {
        std::optional<QPoint> startMainWindowPos;
        std::optional<QString> Text2, Text3, Text5, Text6;
        std::array<std::optional<bool>, 4> options; // Option1..Option4 checked
        std::optional<bool> olderControlsEnabled;   // the options, Command4 and Command5
        std::optional<bool> Command6Enabled;
    };

    Service_frm* made() const { return m_p.m_service; }
    ServiceWindowLink& window() const {
        static ServiceWindowLink none;
        Service_frm* w = m_p.serviceWindow();
        return w ? static_cast<ServiceWindowLink&>(*w) : none;
    }

    Program& m_p;
    Kept m_kept;
};

} // namespace qv
