#include "service/ServiceActions.h"

#include "onewire/CollectorLink.h"
#include "onewire/TmexFrame.h"
#include "platform/DeviceJobs.h"
#include "platform/Dialogs.h"
#include "usbreader/ReaderFrame.h"

#include <utility>

namespace qv {

namespace {

// Texts of the service commands.
constexpr int AgainText = 112;
constexpr int ReaderRefused = 798;
constexpr int SettingsNotWritten = 810;
constexpr int LoggBeginUnreadable = 811;
constexpr int StandbyOutOfRange = 812;
constexpr int MeasureModeNotWritten = 813;
constexpr int LoggingModeNotWritten = 814;
constexpr int LogNotDeleted = 815;
constexpr int RecordCountNotWritten = 816;

constexpr std::uint32_t LightGrey = 0xE0E0E0;
constexpr std::uint32_t LightOrange = 0x80C0FF;
constexpr std::uint32_t Red = 0x0000FF;

constexpr std::uint16_t LimitsPageAddress = 0x00A0;
constexpr std::uint16_t LimitsCheckAddress = 0x00C0;

// The service requests the collector knows besides the deletions.
constexpr std::int16_t OutputVoltage = 6;

// The log deletion's confirmation is the collector maker's own, in
// Hungarian in every language.
const QString DeletionPrompt = QStringLiteral("Amennyiben törölni akarja a naplózott adatokat,\n\r"
                                              "kérem gépelje be az 'Igen'szót !");
const QString DeletionTitle = QStringLiteral("Figyelmeztetés");
const QString DeletionDefault = QStringLiteral("Nem");
const QString DeletionWord = QStringLiteral("Igen");

constexpr int kBlocks = 256;

// The window's buttons, each its own press: the same button pressed again
// while its press is served is that press.
enum class Button {
    Set,
    Repair,
    Certification,
    Voltage,
    TemCalibration,
    TimeCorrection,
    Measure,
    Logging,
    Deletion
};
const void* pressed(Button b) {
    static const char keys[static_cast<int>(Button::Deletion) + 1] = {};
    return &keys[static_cast<int>(b)];
}

} // namespace

// One press at a time, as the user's press of a control that talks to the
// collector: a polling tick under way ends first (the window's events run
// meanwhile), then the ticks are held and the steps run under one deadline.
// A press while another one's steps run is refused and the user told.
class ServiceActions::Busy {
public:
    // Busy from the press on, its wait for the tick included: the window
    // does not close under it.
    Busy(ServiceActions& a, Button button)
        : m_a(a), m_first(!std::exchange(a.m_busy, true)), m_press(a.m.jobs, pressed(button)),
          m_entered(m_first && m_press) {
        if (m_first && !m_entered) m_a.m_busy = false;
        if (m_entered) m_a.m.main.holdPolling(true);
    }
    ~Busy() {
        if (!m_entered) return;
        m_a.m.main.holdPolling(false);
        m_a.m_busy = false;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    explicit operator bool() const { return m_entered; }

private:
    ServiceActions& m_a;
    bool m_first;
    DeviceJobs::Press m_press;
    bool m_entered;
};

void ServiceActions::fail(int textId) {
    onWindow([&] { m.dialogs.message(m.text(textId), MsgIcon::Exclamation, MsgButtons::Ok, m.programTitle); });
}

bool ServiceActions::deviceJob(const std::function<void()>& steps) {
    if (!m.jobs) {
        steps();
        return true;
    }
    return m.jobs->runAndWait(steps);
}

void ServiceActions::onWindow(const std::function<void()>& fn) {
    if (m.jobs)
        m.jobs->onWindow(fn);
    else
        fn();
}

bool ServiceActions::toReader(std::uint8_t cmd, std::uint8_t param, std::span<const std::uint8_t> data) {
    // The reader's link is the window's: from a job the command is handed over there.
    bool sent = false;
    onWindow([&] { sent = m.reader.sendCommand(cmd, param, data); });
    if (sent) return true;
    fail(ReaderRefused);
    return false;
}

// ---- Settings writer ----

bool ServiceActions::Write_Settings_Properties(CollectorLink& link, const QString& RS, const LimitsPage& page,
                                               std::span<const std::uint8_t> check) {
    // Only the collector the window shows is written to.
    if (!romIdSound(RS, 0x84)) return false;
    TmexSession s(link);
    if (!s.open()) return false;
    if (!s.waitForCurrentRom()) {
        s.touchReset();
        link.view.setNewTMTimerEnabled(true);
        return false;
    }
    // The device the driver holds must be that collector, not another one met first.
    if (romText(link.ow.ROM_Buf).compare(RS, Qt::CaseInsensitive) != 0) return false;
    link.ow.ROM_Buf = romParse(RS);
    if (s.writeConfirmed(LimitsPageAddress, page) != WriteOutcome::Written) return false;
    if (s.writeConfirmed(LimitsCheckAddress, check) != WriteOutcome::Written) return false;
    return s.successTest() != 0;
}

bool ServiceActions::setOverOneWire(std::int32_t standby, std::int32_t begin, const LimitsPage& page,
                                    std::span<const std::uint8_t> check) {
    const QString rom = m.link.ow.Collector_ROM;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (Write_Logging_Settings(m.link, rom, 0xFF, standby, begin) == 0) continue;
        if (!Write_Settings_Properties(m.link, rom, page, check)) continue;
        if (!m.link.ow.Service_Flag1) return true;
        if (Reset_Collector(m.link, m.titleAndVersion) != 0) return true;
    }
    return false;
}

void ServiceActions::Cmd_Set_Click() {
    Busy busy(*this, Button::Set);
    if (!busy) return;
    // Taken once the press holds the thread: the round and the tick it met
    // have settled, so the boxes hold what the user set or what the
    // collector holds, never a read's value half-way.
    setSettings(settingsBoxes());
}

ServiceActions::SettingsBoxes ServiceActions::settingsBoxes() const {
    return {m.form.limitBoxes(), m.form.sampleRateText(), m.form.loggBeginText()};
}

void ServiceActions::setSettings(const SettingsBoxes& boxes) {
    const Flags& flags = m.link.flags;
    if (flags.Image_Loaded) return;

    // Nothing unreadable or out of range reaches the collector.
    const auto begin = loggingBeginSeconds(boxes.loggBegin);
    if (!begin) {
        fail(LoggBeginUnreadable);
        return;
    }
    const std::int64_t standby = standbySeconds(boxes.sampleRate);
    if (!standbySendable(boxes.sampleRate, m.link.values.Mode_Value, m.form.sampleRateAsRead())) {
        fail(StandbyOutOfRange);
        return;
    }
    const LimitsPage page = Limits_Page(boxes.limits);
    const int version = m.link.values.Firmware_Ver;

    if (flags.HidReaderPresent) {
        const StandbyBlock block = Standby_Block(standby, *begin);
        const auto data = limitsCommandData(page, version);
        // The reader's second between the two commands passes on the device thread.
        deviceJob([&] {
            if (!toReader(reader::Cmd_Set_Logging, 0, block)) return;
            m.link.view.waitMs(1000);
            toReader(reader::Cmd_Set_Limits, static_cast<std::uint8_t>(data.size()), data);
        });
        return;
    }

    const auto check = Limits_Check_Page(page, version);
    bool written = false;
    if (!deviceJob([&] {
            written = setOverOneWire(static_cast<std::int32_t>(standby), *begin, page, check);
            if (!written) fail(SettingsNotWritten);
        }))
        return;
    const bool reset = m.link.ow.Service_Flag1;
    // A reset collector's new state is read by the status query.
    if (written && reset) {
        m.main.holdPolling(false);
        m.main.cmd_Status_Click();
        m.main.holdPolling(true);
    }
    if (reset) {
        m.form.unloadWindow();
        m.link.view.processEvents();
    } else if (m.main.exitButtonCaption() == m.text(AgainText)) {
        m.main.holdPolling(false);
        m.main.ExitButton_Click();
        m.main.holdPolling(true);
    }
}

// ---- Service commands ----

void ServiceActions::btn_Repair_Click() {
    Busy busy(*this, Button::Repair);
    if (!busy) return;
    if (m.link.flags.HidReaderPresent) {
        // The shared value keeps the clamp.
        m.link.values.Counter_A = repairClamp(m.link.values.Counter_A);
        toReader(reader::Cmd_Repair, 0, repairData(m.link.values.Counter_A));
        return;
    }
    if (m.link.flags.Image_Loaded) return;
    // A copy: the routine's own clamp must not change the shown counter.
    std::int32_t count = m.link.values.Counter_A - 2;
    deviceJob([&] { Repair_Collector(m.link, m.link.ow.Collector_ROM, count); });
}

// The collector read again by one VQ-21 tick; the window's events may let
// it be found within three passes.
bool ServiceActions::collectorPolled() {
    m.link.flags.Data_Read = false;
    m.main.holdPolling(false);
    m.main.New_TMTimer_Timer();
    m.main.holdPolling(true);
    m.link.view.processEvents();
    for (int pass = 0; pass < 3 && m.link.flags.Collector_Found == 0; ++pass)
        m.link.view.processEvents();
    return m.link.flags.Collector_Found != 0;
}

void ServiceActions::cmd_tarvos_Click() {
    Busy busy(*this, Button::Certification);
    if (!busy) return;
    const Flags& flags = m.link.flags;
    const CertificationChoice choice = certificationChoice(m.link.values.Firmware_Ver, m.link.values.Mode_Value);
    if (flags.HidReaderPresent) {
        bool sent = false;
        if (!deviceJob([&] {
                if (!toReader(reader::Cmd_Service, static_cast<std::uint8_t>(choice.request))) return;
                sent = true;
                onWindow([&] { m.form.setSampleRateText(choice.standby); });
                m.link.view.processEvents();
                m.link.view.waitMs(1000);
            }) ||
            !sent)
            return;
    } else {
        if (flags.Image_Loaded || !collectorPolled()) return;
        // The command, the new standby shown and the collector's second to
        // take it, on the device thread.
        if (!deviceJob([&] {
                Send_Service_Command(m.link, choice.request);
                onWindow([&] { m.form.setSampleRateText(choice.standby); });
                m.link.view.processEvents();
                m.link.view.waitMs(1000);
            }))
            return;
    }
    setSettings(settingsBoxes());
    m.link.view.processEvents();
    if (!flags.HidReaderPresent) m.form.hideWindow();
}

void ServiceActions::cmd_vout_Click() {
    Busy busy(*this, Button::Voltage);
    if (!busy) return;
    if (m.link.flags.HidReaderPresent) {
        toReader(reader::Cmd_Service, OutputVoltage);
        return;
    }
    if (m.link.flags.Image_Loaded || !collectorPolled()) return;
    deviceJob([&] { Send_Service_Command(m.link, OutputVoltage); });
}

void ServiceActions::cmd_TemCalibration_Click() {
    Busy busy(*this, Button::TemCalibration);
    if (!busy || !m.link.flags.HidReaderPresent) return;
    if (toReader(reader::Cmd_Temp_Calibrate, 0)) m.form.setTemCalibrationEnabled(false);
}

void ServiceActions::cmd_TimeCorrection_Click() {
    Busy busy(*this, Button::TimeCorrection);
    if (!busy || !m.link.flags.HidReaderPresent) return;
    const std::uint8_t index[1] = {static_cast<std::uint8_t>(m.form.timeCorrectionIndex() & 0xFF)};
    if (toReader(reader::Cmd_Time_Correction, 0, index)) m.form.setTimeCorrectionEnabled(false);
}

void ServiceActions::Command4_Click() {
    Busy busy(*this, Button::Measure);
    if (!busy || m.link.flags.Image_Loaded) return;
    const std::int64_t value = m.form.eventModeChosen() ? 0 : 3600;
    bool written = false;
    if (!deviceJob([&] {
            for (int attempt = 0; attempt < kAttempts && !written; ++attempt)
                written = Write_Interval_Limit(m.link, m.link.ow.Collector_ROM, value) >= 1;
        }))
        return;
    m.main.clearStep1();
    if (!written) fail(MeasureModeNotWritten);
}

void ServiceActions::Command5_Click() {
    Busy busy(*this, Button::Logging);
    if (!busy || m.link.flags.Image_Loaded) return;
    bool written = false;
    if (!deviceJob([&] {
            for (int attempt = 0; attempt < kAttempts && !written; ++attempt)
                written = Write_Logging_Mode(m.link, m.link.ow.Collector_ROM, m.link.ow.Logging_Mode) >= 1;
        }))
        return;
    m.main.clearStep4();
    if (!written) fail(LoggingModeNotWritten);
}

namespace {

struct GaugeColour final : ServiceActions::DeletionView {
    GaugeColour(ServiceMain& main, std::function<void(const std::function<void()>&)> onWindow)
        : m_main(main), m_onWindow(std::move(onWindow)) {}
    void setGaugeBackColour(std::uint32_t colour) override {
        m_onWindow([&] { m_main.setGaugeBackColour(colour); });
    }
    ServiceMain& m_main;
    std::function<void(const std::function<void()>&)> m_onWindow;
};

} // namespace

int ServiceActions::fillMemoryDevices(CollectorLink& link, const QString& collectorRom2, DeletionView& view,
                                      std::uint8_t fill) {
    for (int k = 0; k < kBlocks; ++k) {
        bool written = false;
        // Every try counts, a session that cannot start too: without an
        // adapter the deletion ends.
        for (int attempt = 0; attempt < kAttempts && !written; ++attempt) {
            std::int16_t reset = 0;
            {
                TmexSession s(link);
                if (!s.open()) continue;
                reset = s.touchReset();
            }
            switch (reset) {
            case 1:
                view.setGaugeBackColour(LightGrey);
                written = Write_Collector_Block(link, link.ow.Memory_ROMs[0], static_cast<std::int16_t>(k), fill) >= 1 &&
                          Write_Collector_Block(link, link.ow.Memory_ROMs[1], static_cast<std::int16_t>(k), fill) >= 1;
                break;
            case 2:
                view.setGaugeBackColour(LightOrange);
                Read_Collector_Page2(link, collectorRom2, 0);
                break;
            case 3:
                view.setGaugeBackColour(Red);
                Read_Collector_Page2(link, collectorRom2, 0);
                break;
            default: // 0: nothing on the bus
                break;
            }
        }
        if (!written) return k;
    }
    return kBlocks;
}

void ServiceActions::Command6_Click() {
    if (m.link.flags.Image_Loaded) return;
    // The question is asked once the thread is the press's: its answer is acted on at once.
    Busy busy(*this, Button::Deletion);
    if (!busy) return;
    const auto answer = m.dialogs.input(DeletionPrompt, DeletionTitle, DeletionDefault);
    if (!answer || *answer != DeletionWord) return;
    m.link.view.processEvents();
    GaugeColour gauge(m.main, [this](const std::function<void()>& fn) { onWindow(fn); });
    const QString rom2 = m.main.collectorRom2();
    int blocks = 0;
    bool written = false;
    if (!deviceJob([&] {
            blocks = fillMemoryDevices(m.link, rom2, gauge, 0x55);
            onWindow([&] { m.main.resetGauge(); });
            // The count is cleared only for a log deleted whole.
            for (int attempt = 0; blocks == kBlocks && attempt < kAttempts && !written; ++attempt)
                written = Write_Record_Count(m.link, m.link.ow.Collector_ROM, 0) >= 1;
        }))
        return;
    m.main.clearStep4();
    if (blocks < kBlocks)
        fail(LogNotDeleted);
    else if (!written)
        fail(RecordCountNotWritten);
}

} // namespace qv
