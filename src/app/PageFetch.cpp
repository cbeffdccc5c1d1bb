// The read-out's device steps: the adapter check and the record page fetch.
#include "app/MainState.h"
#include "app/OneWirePolling.h"
#include "app/PageFetchPlan.h"
#include "app/PollingView.h"
#include "core/Colours.h"
#include "onewire/OneWireState.h"
#include "platform/Dialogs.h"

namespace qv {

namespace {
constexpr std::uint32_t kLightGrey = 0xE0E0E0;
constexpr std::uint32_t kLightOrange = 0x80C0FF;
constexpr int kPageTries = 5;
} // namespace

void OneWirePolling::checkAdapter() {
    if (m.view.isUnloaded()) return;
    Flag running(m_inTick);
    m.jobs.runAndWait([this] {
        m.ow.TMEX_Session = m.tmex.TMExtendedStartSession(static_cast<short>(m.flags.PortNum),
                                                          static_cast<short>(m.flags.PortType), nullptr);
        if (m.ow.TMEX_Session <= 0) return;
        judgeAdapter(m.tmex.TMSetup(m.ow.TMEX_Session));
        m.tmex.TMLine(m.ow.TMEX_Session, m.state.TMLine_Buf);
        const short reset = m.tmex.TMTouchReset(m.ow.TMEX_Session);
        m.tmex.TMEndSession(m.ow.TMEX_Session);
        if (reset == Tmex::ResetNoDevice || reset == Tmex::ResetPresence) {
            m.view.setGauge1BackColour(kLightGrey);
        } else if (reset == Tmex::ResetAlarmingPresence || reset == Tmex::ResetShort) {
            m.view.setGauge1BackColour(reset == Tmex::ResetShort ? Colour::Red : kLightOrange);
            Read_Collector_Page2(m_link, m.state.Collector_ROM2, 0);
        }
    });
}

bool OneWirePolling::fetchPages() {
    if (m.view.isUnloaded()) return false;
    Flag running(m_inTick);
    bool fetched = false;
    // A cancelled fetch (the window unloads) shows nothing: the read-out ends.
    if (!m.jobs.runAndWait([&] { fetched = m.flags.New_Collector ? fetchVq21() : fetchVq16k(); }))
        return false;
    return fetched && !m.view.isUnloaded();
}

bool OneWirePolling::fetchVq21() {
    for (const PageRun& run : vq21PageRuns(m.values.Record_Pointer, m.values.Record_Count)) {
        onWindow([&] {
            m.view.setGauge1Maximum(run.gaugeMaximum);
            m.view.setGauge1BackColour(kLightGrey);
        });
        for (int n = run.first; n <= run.last; ++n) {
            std::int16_t result = 0;
            int tries = 0;
            do {
                m.view.setGauge1Value(n - run.gaugeBase);
                result = Read_Collector_Page_Cmd(m_link, static_cast<std::int16_t>(n));
                ++tries;
                m.jobs.checkpoint();
                if (!m.flags.New_Collector) result = 0;
            } while (result == 0 && tries < kPageTries && m.flags.New_Collector);
            if (result == 0) return fetchFailed();
        }
    }
    return true;
}

bool OneWirePolling::fetchVq16k() {
    for (int n = 0; n < 64; ++n) {
        const std::int16_t result = directPage(n);
        if (result == 0 || m.ow.Memory_ROMs[0].isEmpty() || m.ow.Memory_ROMs[1].isEmpty())
            return fetchFailed();
        m.jobs.checkpoint();
    }
    return true;
}

std::int16_t OneWirePolling::directPage(int n) {
    std::int16_t result = 0;
    int tries = 0;
    do {
        m.ow.TMEX_Session = m.tmex.TMExtendedStartSession(static_cast<short>(m.flags.PortNum),
                                                          static_cast<short>(m.flags.PortType), nullptr);
        if (m.ow.TMEX_Session <= 0) {
            m.tmex.TMEndSession(m.ow.TMEX_Session);
            ++tries;
            continue;
        }
        const short reset = m.tmex.TMTouchReset(m.ow.TMEX_Session);
        m.tmex.TMEndSession(m.ow.TMEX_Session);
        if (reset == Tmex::ResetNoDevice || reset == Tmex::ResetPresence) {
            // One direct read a page: its result decides.
            m.view.setGauge1BackColour(kLightGrey);
            result = Read_Collector_Pages_Direct(m_link, static_cast<std::int16_t>(n));
            tries += kPageTries;
        } else if (reset == Tmex::ResetAlarmingPresence || reset == Tmex::ResetShort) {
            m.view.setGauge1BackColour(reset == Tmex::ResetShort ? Colour::Red : kLightOrange);
            Read_Collector_Page2(m_link, m.state.Collector_ROM2, 0);
            ++tries;
        } else {
            ++tries;
        }
    } while (result == 0 && tries < kPageTries);
    return result;
}

bool OneWirePolling::fetchFailed() {
    m.state.Memory_Found = 0;
    onWindow([&] {
        PollingView& v = m.view;
        v.setGauge1Value(0);
        // Nothing half-read is shown: the rows of an earlier read-out go, and the
        // pages read so far are never decoded.
        v.setTablaRows(1);
        v.setCommand2Enabled(true);
        message(m.text(770), MsgIcon::Exclamation);
        // Back to the idle state: the ticks look for the collector again.
        if (!v.isUnloaded()) v.Set_Init();
    });
    return false;
}

} // namespace qv
