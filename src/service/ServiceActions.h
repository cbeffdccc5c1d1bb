#pragma once

#include "core/Texts.h"
#include "onewire/StatusBlockDecoder.h"
#include "service/SettingsPages.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace qv {

class Clock;
class DeviceJobs;
class Dialogs;
struct CollectorLink;

// The USB reader as the service window's commands use it: one frame out, no
// answer awaited. False: the frame did not reach the reader.
class ServiceReader {
public:
    virtual ~ServiceReader() = default;
    virtual bool sendCommand(std::uint8_t cmd, std::uint8_t param, std::span<const std::uint8_t> data) = 0;
};

// What the service commands read and change of the service window itself.
class ServiceForm {
public:
    virtual ~ServiceForm() = default;
    virtual LimitBoxes limitBoxes() const = 0;
    virtual QString sampleRateText() const = 0; // Box_Sample_rate
    // Box_Sample_rate's text as the collector's values last put it there.
    virtual std::optional<QString> sampleRateAsRead() const = 0;
    virtual void setSampleRateText(const QString& text) = 0;
    virtual QString loggBeginText() const = 0; // Box_Logg_Begin
    virtual int timeCorrectionIndex() const = 0; // cmb_TimeCorrection's list index
    virtual void setTemCalibrationEnabled(bool on) = 0;
    virtual void setTimeCorrectionEnabled(bool on) = 0;
    virtual bool eventModeChosen() const = 0; // Option4, "1 - Event"
    virtual void hideWindow() = 0;
    virtual void unloadWindow() = 0;
};

// What the service commands ask of the main window and the polling ticks.
class ServiceMain {
public:
    virtual ~ServiceMain() = default;
    virtual QString exitButtonCaption() const = 0;
    virtual void ExitButton_Click() = 0;
    virtual void cmd_Status_Click() = 0;
    // One VQ-21 tick now, held or not: it reads the collector's settings.
    virtual void New_TMTimer_Timer() = 0;
    // The polling ticks wait while a write runs (their bus traffic would
    // fall between the write's steps).
    virtual void holdPolling(bool on) = 0;
    // The done flags of the interval counters' step (1) and the status
    // step (4): cleared, the next tick reads them again.
    virtual void clearStep1() = 0;
    virtual void clearStep4() = 0;
    virtual QString collectorRom2() const = 0;
    virtual void setGaugeBackColour(std::uint32_t colour) = 0;
    virtual void resetGauge() = 0;
    virtual void showMainWindow() = 0;
    // The window's own load and unload read and change these.
    virtual bool readButtonEnabled() const = 0;     // Command2
    virtual void setServiceMenuEnabled(bool on) = 0; // menuService
    virtual QPoint mainWindowPos() const = 0;       // its top-left corner, in pixels
};

// The service window's device side: the settings writer and the service
// commands, on the 1-Wire road or through the reader. Every handler is a
// user's press (DeviceJobs::Press): a polling tick under way ends first, the
// ticks are held until the handler returns, and a press while another
// press's steps run is refused with a word to the user, never dropped in
// silence. Each 1-Wire write or command runs as one job on the device
// thread, its messages and the window's boxes reached through the window;
// the reader's commands stay on the window thread, as every reader call does.
class ServiceActions {
public:
    struct Context {
        CollectorLink& link; // its flags, values and 1-Wire state are the program's
        ServiceReader& reader;
        ServiceForm& form;
        ServiceMain& main;
        Dialogs& dialogs;
        TextLookup text;
        const Clock& clock;
        QString programTitle;    // title of the messages
        QString titleAndVersion; // the reset note's program line
        // The device thread: the 1-Wire steps run there as jobs. Without it
        // they run where they are called.
        DeviceJobs* jobs = nullptr;
    };

    static constexpr int kAttempts = 5;

    explicit ServiceActions(Context context) : m(std::move(context)) {}

    bool busy() const { return m_busy; }

    void Cmd_Set_Click();
    void btn_Repair_Click();
    void cmd_tarvos_Click();
    void cmd_vout_Click();
    void cmd_TemCalibration_Click();
    void cmd_TimeCorrection_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();

    // The limits page and its check page to the collector RS over 1-Wire;
    // true only when both were written and confirmed.
    static bool Write_Settings_Properties(CollectorLink& link, const QString& RS, const LimitsPage& page,
                                          std::span<const std::uint8_t> check);
    // The log deletion's blocks: both memory devices of the older collector
    // filled with `fill`, block by block. The number of blocks written whole
    // (256 when all were).
    struct DeletionView {
        virtual ~DeletionView() = default;
        virtual void setGaugeBackColour(std::uint32_t colour) = 0;
    };
    static int fillMemoryDevices(CollectorLink& link, const QString& collectorRom2, DeletionView& view,
                                 std::uint8_t fill);

private:
    class Busy;
    // What the settings writer sends, as the window's boxes hold it.
    struct SettingsBoxes {
        LimitBoxes limits;
        QString sampleRate; // Box_Sample_rate
        QString loggBegin;  // Box_Logg_Begin
    };
    SettingsBoxes settingsBoxes() const;
    void setSettings(const SettingsBoxes& boxes);
    bool setOverOneWire(std::int32_t standby, std::int32_t begin, const LimitsPage& page,
                        std::span<const std::uint8_t> check);
    bool collectorPolled();
    void fail(int textId);
    bool toReader(std::uint8_t cmd, std::uint8_t param, std::span<const std::uint8_t> data = {});
    // One job on the device thread, the window's events running meanwhile;
    // false when it was cancelled (the window unloads). Within the press no
    // other job runs.
    bool deviceJob(const std::function<void()>& steps);
    // From a job: the window's part, run on the window thread.
    void onWindow(const std::function<void()>& fn);

    Context m;
    bool m_busy = false;
};

} // namespace qv
