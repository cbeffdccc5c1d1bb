#pragma once

#include "onewire/CollectorView.h"

#include <functional>

namespace qv {

class DeviceJobs;
class Dialogs;
class Lajstrom_frm;
class Main_frm;
class ServiceWindowLink;
struct Flags;

// The main window as the 1-Wire routines report to it: the polling timer,
// the status line and button, the gauge, the note box and the full status
// read's displays. The routines call it on the device thread: each call is
// put on the window thread while the routine waits; a routine's waits pass
// on the device thread.
class MainCollectorView final : public CollectorView {
public:
    MainCollectorView(Main_frm& form, Dialogs& dialogs, std::function<QString(int)> text,
                      std::function<Lajstrom_frm*()> lajstrom, DeviceJobs& jobs);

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
    std::function<void(int ms)> m_wait;
    ServiceWindowLink* m_service = nullptr;
    DeviceJobs& m_jobs;
};

} // namespace qv
