// The VQ-21 tick and the status button.
#include "app/MainState.h"
#include "app/OneWirePolling.h"
#include "app/PollingView.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "onewire/OneWireState.h"
#include "onewire/TmexFrame.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "register/RegisterState.h"

namespace qv {

namespace {
constexpr std::uint32_t kLightGrey = 0xE0E0E0;
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr std::int32_t kCounterLimit = 60000;
constexpr int kFullReadFailed = 831; // "The collector's settings could not be read. Lift ..."
const QString kCounterFormat = QStringLiteral("#0;-0;0;  ");

bool isCollectorFamily(short family) {
    return (family & 0xFF) == 0x04 || (family & 0xFF) == 0x84;
}
} // namespace

void OneWirePolling::New_TMTimer_Timer() {
    runTick([this] { newTick(); });
}

void OneWirePolling::newTick() {
    sizesAndClock();

    // The other tick's detection state; the collector's stays.
    m.state.Memory_Found = 0;
    if (!m.reg.Entlist_Pending) m.reg.Other_Found = 0;
    m.ow.Thermo_ROM.clear();
    m.ow.Thermo_Found = false;
    m_memoryCount = 1;
    m.ow.Memory_ROMs = {};

    if (m.flags.Image_Loaded || m.flags.PortType > 6) {
        usbBranchNew();
        return;
    }
    if (!m.flags.Data_Read && !newBusPass()) return;
    if (m.flags.Collector_Found == 0) {
        m.view.Set_Init();
        return;
    }
    m.view.setText5(m.ow.Collector_ROM);
    m.view.setText11(QString(), kLightGrey);
    m.view.setLajstromText1(QString(), kLightGrey);

    if (Read_Collector_Clock(m_link, m.ow.Collector_ROM, 0) != 1) {
        // After a read-out the pass searches no more: a collector that stopped
        // answering is looked for, and when it is gone the displays go idle.
        if (m.flags.Data_Read && !collectorStillThere()) m.view.Set_Init();
        return;
    }
    if (Read_Collector_Status_A(m_link, m.ow.Collector_ROM) == 1) counterDisplay();
    showClock(false);
    onWindow([&] {
        m.view.setFr_lastsetCaption(m.text(128));
        m.view.setCmd_deletionCaption(QStringLiteral(">> ") + m.text(135) + QStringLiteral("  <<"));
    });

    if (!m.flags.Data_Read)
        readOutSteps();
    else if (m.reg.Entlist_Pending)
        m.view.handOverFoundButton();
}

bool OneWirePolling::newBusPass() {
    m.flags.Collector_Found = 0;
    m.ow.Collector_ROM.clear();
    m.state.Data_Read_Failed = false;
    const long h = m.tmex.TMExtendedStartSession(static_cast<short>(m.flags.PortNum),
                                                 static_cast<short>(m.flags.PortType), nullptr);
    bool goOn = true;
    if (h > 0) {
        judgeAdapter(m.tmex.TMSetup(h));
        m.tmex.TMLine(h, m.state.TMLine_Buf);
        const short reset = m.tmex.TMTouchReset(h);
        showBusState(reset);
        if (reset == Tmex::ResetAlarmingPresence || reset == Tmex::ResetShort) {
            // Shown; the next pass tries again.
            goOn = false;
        } else if (m.tmex.TMFirst(h, m.ow.TMEX_State) == Tmex::DeviceFound) {
            do {
                Tmex::Rom rom{};
                m.tmex.TMRom(h, m.ow.TMEX_State, rom);
                if (!isCollectorFamily(rom[0])) continue;
                const QString id = romText(rom);
                m.ow.Collector_ROM = id;
                m.state.Collector_ROM2 = id;
                onWindow([&] { m.service->setCollectorId(id); });
                m.flags.Collector_Found = 1;
                m.flags.New_Collector = true;
            } while (m.tmex.TMNext(h, m.ow.TMEX_State) == Tmex::DeviceFound);
        }
    }
    m.tmex.TMEndSession(h);
    return goOn;
}

bool OneWirePolling::collectorStillThere() {
    const long h = m.tmex.TMExtendedStartSession(static_cast<short>(m.flags.PortNum),
                                                 static_cast<short>(m.flags.PortType), nullptr);
    bool found = false;
    if (h > 0 && m.tmex.TMFirst(h, m.ow.TMEX_State) == Tmex::DeviceFound) {
        do {
            Tmex::Rom rom{};
            m.tmex.TMRom(h, m.ow.TMEX_State, rom);
            if (romText(rom) == m.ow.Collector_ROM) found = true;
        } while (!found && m.tmex.TMNext(h, m.ow.TMEX_State) == Tmex::DeviceFound);
    }
    m.tmex.TMEndSession(h);
    return found;
}

void OneWirePolling::usbBranchNew() {
    usbBranch();
    // A data file shown: no collector for the round to read.
    if (m.flags.Image_Loaded) onWindow([&] { m.jobs.roundSettled(); });
    // A button offered from the records of a data file or a download is
    // handed to the register window here too, or that window stays empty.
    if (m.reg.Entlist_Pending) m.view.handOverFoundButton();
}

void OneWirePolling::counterDisplay() {
    MainState& st = m.state;
    CounterDisplay& d = m_counters;
    const std::int32_t a = m.values.Counter_A;
    const std::int32_t b = m.values.Counter_B;
    d.clockStatus = m.ow.Read_Bytes_Text;

    // A value at or over the limit reaches its box only on every sixth pass
    // in a row; one below it shows at once.
    if (a >= kCounterLimit && st.Over_Count_A < 5) {
        ++st.Over_Count_A;
    } else {
        st.Over_Count_A = 0;
        d.intervalLimit = vb::Format(a, kCounterFormat);
    }
    bool alarm = false;
    if (vb::Val(d.intervalLimit) >= kCounterLimit) {
        d.limitColour = Colour::Red;
        alarm = true;
    } else {
        d.limitColour = Colour::WindowText;
    }
    if ((b >= kCounterLimit || b > a) && st.Over_Count_B < 5) {
        ++st.Over_Count_B;
    } else {
        st.Over_Count_B = 0;
        d.intervalCount = vb::Format(b, kCounterFormat);
    }
    const double shown = vb::Val(d.intervalCount);
    if (shown >= kCounterLimit || shown > a) {
        d.countColour = Colour::Red;
        alarm = true;
    } else {
        d.countColour = Colour::WindowText;
    }
    d.alarm = alarm;
    onWindow([&] {
        m.service->showCounters(d);
        if (alarm && !m.service->isVisible() && m.view.command2Enabled()) m.service->showModeless();
    });
}

void OneWirePolling::readOutSteps() {
    MainState& st = m.state;
    const QString rom = m.ow.Collector_ROM;

    // The time of the last clock setting and the note.
    if (!lastSettingAndNote(rom)) {
        m.view.Set_Init();
        return;
    }
    // The full read of the settings and status.
    m.values.Counter_A = 0;
    m.view.setCommand1Enabled(false);
    if (st.Step4_Retry < 4 && st.Step4_Done == 0) {
        do {
            const LimitBoxes boxes = onWindow([&] { return m.service->limitBoxes(); });
            st.Step4_Done = Read_Collector_Data(m_link, rom, boxes);
            showFullRead(st.Step4_Done == 1);
            ++st.Step4_Retry;
        } while (st.Step4_Done == 0 && st.Step4_Retry < 5);
        // The last attempt decides.
        st.Data_Read_Failed = st.Step4_Done != 1;
        // Nothing is offered and no later pass tries again (its attempts are
        // used up): the user hears how to start over, once.
        if (st.Data_Read_Failed) {
            message(m.text(kFullReadFailed), MsgIcon::Exclamation);
            // Told to start over: a press waiting meanwhile ends unserved,
            // never taking the boxes the failed read has begun to fill.
            onWindow([&] { m.jobs.roundFailed(); });
        }
    }
    // Read only once the full read has succeeded: a collector whose read
    // failed is not shown as read, and its records are not offered.
    if (st.Step4_Done != 1) return;
    m.flags.Data_Read = true;
    onWindow([&] {
        m.view.setMenuLajstromEnabled(false);
        m.view.setExitButtonCaption(m.text(112));
        // The collector read whole: a press waiting for the round takes the window's values now.
        m.jobs.roundSettled();
    });
}

void OneWirePolling::cmd_Status_Click() {
    // Its callers are presses (the status button, the service window's
    // reset), which find no job running; the shared state would be the job's.
    if (m.jobs.busy()) return;
    if (m.flags.HidReaderPresent) {
        if (m.readerCommand) m.readerCommand(5, 0);
        m.view.Frm_Init();
        return;
    }
    if (m.flags.Image_Loaded || !m.flags.Data_Read || busy()) return;
    m.values.Mode_High = false;
    // Stale until the next full read writes them again.
    m.view.setText13Text15ForeColour(kSilver);
    Flag running(m_inTick);
    m.jobs.runAndWait([this] { statusJob(); });
}

// The status button's device steps: a VQ-21 pass, then the status query to
// a collector it found, with the polling timer held meanwhile.
void OneWirePolling::statusJob() {
    PollingView& v = m.view;
    newTick();
    v.setNewTMTimerEnabled(false);
    if (m.flags.Collector_Found != 0) Send_Service_Command(m_link, 0);
    onWindow([&] {
        if (v.isUnloaded()) return;
        v.setNewTMTimerEnabled(true);
        // A new round; never the end of the program.
        if (v.exitButtonCaption() == m.text(112))
            v.ExitButton_Click();
        else
            v.Frm_Init();
    });
}

void OneWirePolling::noCollectorMessage() {
    // An adapter that does not answer finds no collector: the user hears
    // about the adapter (once: not again when the pass just said it).
    if (m_adapterJustTold) return;
    if (m_lastSetup != Tmex::SetupOk) {
        adapterMessage(m_lastSetup);
        return;
    }
    message(m.text(771), MsgIcon::Information);
}

} // namespace qv
