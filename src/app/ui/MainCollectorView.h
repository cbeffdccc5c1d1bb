#pragma once

#include "app/PollingView.h"

#include <functional>

class QWidget;

namespace qv {

class DeviceJobs;
class Dialogs;
class Lajstrom_frm;
class Main_frm;
class ServiceWindowLink;
struct Flags;

// The main window as the 1-Wire routines and the polling procedures report
// to it: the polling timers, the status line and button, the gauge, the note
// box, the full status read's displays, the collector displays and the
// register windows. The procedures call it on the device thread: each call is
// put on the window thread while the procedure waits (on the window thread it
// runs at once); a routine's waits pass on the device thread.
class MainCollectorView final : public PollingView {
public:
    // `lajstrom`, `listWindow`: the register window and the register list
    // window, null before the start has made them.
    MainCollectorView(Main_frm& form, Dialogs& dialogs, std::function<QString(int)> text,
                      std::function<Lajstrom_frm*()> lajstrom, std::function<QWidget*()> listWindow,
                      DeviceJobs& jobs);

    void setNewTMTimerEnabled(bool on) override;
    void set_fr_status(const QString& caption) override;
    void setCommand9Caption(const QString& caption) override;
    void setGauge1(int value) override;
    void clearText6(std::uint32_t foreColour) override;
    void appendText6(const QString& text) override;
    void setText6ForeColour(std::uint32_t colour) override;
    void setBox_Logg_Begin(const QString& text) override;
    void showCollectorStatus(const StatusBlockDecode& decode) override;
    void showFirmwareMessage() override;
    void setText11(const QString& text, std::uint32_t backColour) override;
    void setLajstromText1(const QString& text, std::uint32_t backColour) override;
    void processEvents() override;
    void waitMs(int ms) override;
    void holdMs(int ms) override;

    bool isUnloaded() const override;
    void keepWindowWidths() override;
    void setText1Text2(const QString& date, const QString& time) override;
    void setText4Text3(const QString& date, const QString& time) override;
    void setText8Text9(const QString& date, const QString& time) override;
    void setText5(const QString& text) override;
    void setText7(const QString& text) override;
    void setText10(const QString& text) override;
    void setText14(const QString& text) override;
    void setText10ForeColour(std::uint32_t colour) override;
    void setText13Text15ForeColour(std::uint32_t colour) override;
    void clearCollectorDisplays(const QString& fr_deviceidCaption) override;
    void setGauge1BackColour(std::uint32_t colour) override;
    void setGauge1Maximum(int maximum) override;
    void setGauge1Value(int value) override;
    void setTablaRows(int rows) override;
    void setFr_lastsetCaption(const QString& caption) override;
    void setCmd_deletionCaption(const QString& caption) override;
    QString exitButtonCaption() const override;
    void setExitButtonCaption(const QString& caption) override;
    bool command2Enabled() const override;
    void setCommand1Enabled(bool on) override;
    void setCommand2Enabled(bool on) override;
    void setMenuLajstromEnabled(bool on) override;
    void setMenuServiceEnabled(bool on) override;
    void setMnuFirmWareVisible(bool on) override;
    void handOverToNewTimer() override;
    void Set_Init() override;
    void Frm_Init() override;
    void ExitButton_Click() override;
    void handOverFoundButton() override;

    // How the routines' waits pass: real time, or (an emulated bus in a test
    // or a benchmark) the bus's own time.
    void setWait(std::function<void(int ms)> wait) { m_wait = std::move(wait); }
    // The service window the status read's settings go to.
    void setServiceWindow(ServiceWindowLink* service) { m_service = service; }

private:
    Main_frm& m_form;
    Dialogs& m_dialogs;
    std::function<QString(int)> m_text;
    std::function<Lajstrom_frm*()> m_lajstrom;
    std::function<QWidget*()> m_listWindow;
    std::function<void(int ms)> m_wait;
    ServiceWindowLink* m_service = nullptr;
    DeviceJobs& m_jobs;
};

} // namespace qv
