// The older collector's steps and the idle displays of the 1-Wire tick.
#include "app/MainState.h"
#include "app/OneWirePolling.h"
#include "app/PollingView.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "onewire/OneWireState.h"
#include "register/RegisterState.h"

namespace qv {

bool OneWirePolling::olderCollectorSteps() {
    PollingView& v = m.view;
    MainState& st = m.state;
    const QString& rom = m.ow.Collector_ROM;

    // The logger clock on every tick; a collector that does not answer ends the tick.
    if (Read_Collector_Clock(m_link, rom, 0) != 1) return false;
    showClock(false);

    // Once per laying on the probe, each bounded by its counter.
    if (!lastSettingAndNote(rom)) return false;
    if (st.Step1_Retry < 4 && st.Step1_Done == 0) {
        do {
            st.Step1_Done = Read_Collector_Status_A(m_link, rom);
            onWindow([&] {
                v.setText7(vb::Format(m.values.Counter_A, QStringLiteral(" 00000; -0; --------- ;  ")));
                const bool counting = m.values.Counter_A != 0;
                m.service->setOptions(-1, -1, counting ? 1 : 0, counting ? 0 : 1);
                v.setCommand1Enabled(counting);
            });
            ++st.Step1_Retry;
        } while (st.Step1_Done == 0 && st.Step1_Retry < 5);
    }
    if (st.Step4_Retry < 4 && st.Step4_Done == 0) {
        do {
            st.Step4_Done = Read_Collector_Status_B(m_link, rom);
            onWindow([&] {
                showFullRead(st.Step4_Done == 1);
                v.setText10(vb::Format(m.values.Record_Count, QStringLiteral(" 00000")));
                m.service->setVersion(vb::Format(m.values.Firmware_Ver, QStringLiteral("  00; ; ; ;")));
                const bool mixed = m.ow.Status_B_Value != 0;
                m.service->setOptions(mixed ? 0 : 1, mixed ? 1 : 0, -1, -1);
                v.setText14(mixed ? QStringLiteral("  2") : QStringLiteral("  1"));
            });
            m.ow.Logging_Mode = m.ow.Status_B_Value != 0 ? 0xFF : 0;
            ++st.Step4_Retry;
        } while (st.Step4_Done == 0 && st.Step4_Retry < 5);
    }
    onWindow([&] {
        v.setMenuLajstromEnabled(false);
        m.service->setOlderCollectorControlsEnabled(true);
        // The older collector read: a press waiting for the round goes on.
        m.jobs.roundSettled();
    });
    if (m.reg.Entlist_Pending) v.handOverFoundButton();
    return true;
}

// The time of the last clock setting and the note, once per laying on the
// probe, each bounded by its counter (both ticks); false when the clock read
// fails, which ends the tick.
bool OneWirePolling::lastSettingAndNote(const QString& rom) {
    MainState& st = m.state;
    if (st.Step3_Retry < 4 && st.Step3_Done == 0) {
        do {
            if (Read_Collector_Clock(m_link, rom, 1) != 1) return false;
            showClock(true);
            ++st.Step3_Retry;
        } while (st.Step3_Done == 0 && st.Step3_Retry < 6);
    }
    if (st.Step2_Retry < 4 && st.Step2_Done == 0) {
        do {
            st.Step2_Done = Read_Collector_Header(m_link, rom);
            ++st.Step2_Retry;
        } while (st.Step2_Done == 0 && st.Step2_Retry < 4);
    }
    return true;
}

// The read button offered once the full read has succeeded (either tick).
void OneWirePolling::showFullRead(bool done) {
    onWindow([&] {
        m.view.setCommand2Enabled(done);
        if (!done) return;
        m.view.setMenuServiceEnabled(true);
        m.view.setText10ForeColour(Colour::WindowText);
    });
}

// The collector displays back to idle, the step flags cleared, the found
// button handed to the register window: one window call.
void OneWirePolling::idleDisplays() {
    MainState& st = m.state;
    st.Step1_Done = st.Step1_Retry = 0;
    st.Step2_Done = st.Step2_Retry = 0;
    st.Step3_Done = st.Step3_Retry = 0;
    st.Step4_Done = st.Step4_Retry = 0;
    onWindow([&] {
        // No collector on the bus, or a data file shown: the round has none
        // to read, and a press waiting for it goes on (a VQ-21 handed over
        // to the other tick is read there).
        if (!m_handedOver || m.flags.Image_Loaded) m.jobs.roundSettled();
        PollingView& v = m.view;
        v.setMenuLajstromEnabled(st.Start_File.isEmpty());
        m.service->setOlderCollectorControlsEnabled(false);
        v.clearCollectorDisplays(m.text(132));
        m.service->setCollectorId(QString());
        v.setCommand2Enabled(false);
        if (!m.flags.Owner_Mode) v.setMenuServiceEnabled(false);
        m.service->setMemoryRom(2, QString());
        m.service->setOptions(0, 0, 0, 0);
        m.service->setVersion(QString());
        v.handOverFoundButton();
    });
}

} // namespace qv
