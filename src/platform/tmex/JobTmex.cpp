/*
 * Wraps an inner Tmex for device jobs. Each call first checks cancellation, and bus calls also
 * check the open user action's deadline. run() chains check, pastDeadline and timed. timed
 * measures the inner call with the clock's tick and adds a modelled bus time. Once the measured
 * time exceeds the modelled time plus kActionSlackMs, m_expired makes further calls return their
 * dead value. m_open records started sessions, so a cancellation can end them before throwing.
 */
#include "platform/tmex/JobTmex.h"

#include "platform/Clock.h"
#include "platform/DeviceJobs.h"

#include <exception>
#include <utility>

namespace qv {

namespace {
constexpr std::int64_t kRoundTripUs = 20'000;
constexpr std::int64_t kSlotUs = 200;
constexpr std::int64_t kResetUs = 1'000;
constexpr std::int64_t kSetupUs = 300'000;
// The Search ROM byte plus three slots per ROM bit (two reads, one write): 8 + 192 = 200.
constexpr int kSearchSlots = 8 + 64 * 3;
// 191 round trips beyond the call's own make 192 per search.
constexpr int kSearchRoundTrips = 64 * 3 - 1;
constexpr int kBytesPerExchange = 32;
} // namespace

// Example: a byte is modelledUs(8) = 20000 + 1600 = 21600 us; TMAccess is modelledUs(72, 1) =
// 20000 + 14400 + 1000 = 35400 us.
std::int64_t JobTmex::modelledUs(int slotCount, int resets, int extraRoundTrips) {
    return kRoundTripUs * (1 + extraRoundTrips) + kSlotUs * slotCount + kResetUs * resets;
}

void JobTmex::check() {
    // A clean-up call made while the job unwinds goes through.
    if (!m_jobs.cancelled() || std::uncaught_exceptions() > 0) return;
    for (long s : m_open)
        m_inner.TMEndSession(s);
    m_open.clear();
    throw JobCancelled();
}

// A new action id resets the budget. Action 0 means none is open, and then nothing expires.
bool JobTmex::pastDeadline() {
    const std::uint64_t action = m_jobs.userAction();
    if (action != m_action) {
        m_action = action;
        m_takenMs = 0;
        m_modelledUs = 0;
        m_expired = false;
    }
    return m_action != 0 && m_expired;
}

template <class R, class F> R JobTmex::timed(std::int64_t modelled, F&& call) {
    // With no action open, the call is neither timed nor counted.
    if (m_action == 0) return call();
    const std::int64_t start = m_clock.tickMs();
    const R result = call();
    m_takenMs += m_clock.tickMs() - start;
    m_modelledUs += modelled;
    // Example: 100 single-byte calls model 2.16 s, so the action expires once their taken time
    // passes 12.16 s.
    if (m_takenMs * 1000 > m_modelledUs + kActionSlackMs * 1000) m_expired = true;
    return result;
}

template <class R, class F> R JobTmex::run(std::int64_t modelled, R dead, F&& call) {
    check();
    if (pastDeadline()) return dead;
    return timed<R>(modelled, std::forward<F>(call));
}

long JobTmex::TMExtendedStartSession(short portNum, short portType, void* reserved) {
    check();
    // Started past the deadline too, so the procedure ends its session as
    // usual; the session's bus calls fail.
    pastDeadline();
    const long s = timed<long>(modelledUs(0),
                               [&] { return m_inner.TMExtendedStartSession(portNum, portType, reserved); });
    // Only positive session handles are tracked for ending on cancellation.
    if (s > 0) m_open.insert(s);
    return s;
}

short JobTmex::TMEndSession(long session) {
    // Always passes: ending a session is what a cancelled job still owes.
    m_open.erase(session);
    return m_inner.TMEndSession(session);
}

short JobTmex::TMSetup(long session) {
    return run<short>(kSetupUs, 0, [&] { return m_inner.TMSetup(session); });
}

short JobTmex::TMLine(long session, std::span<const std::uint8_t> lineBuf) {
    return run<short>(modelledUs(0), -1, [&] { return m_inner.TMLine(session, lineBuf); });
}

short JobTmex::TMTouchReset(long session) {
    return run<short>(modelledUs(0, 1), ResetNoDevice, [&] { return m_inner.TMTouchReset(session); });
}

short JobTmex::TMTouchByte(long session, short outByte) {
    return run<short>(modelledUs(8), 0xFF, [&] { return m_inner.TMTouchByte(session, outByte); });
}

short JobTmex::TMBlockStream(long session, std::span<std::uint8_t> buffer) {
    const int n = static_cast<int>(buffer.size());
    // The passive adapter sends 32 bytes an exchange.
    return run<short>(modelledUs(8 * n, 0, n > 0 ? (n - 1) / kBytesPerExchange : 0), 0,
                      [&] { return m_inner.TMBlockStream(session, buffer); });
}

short JobTmex::TMAccess(long session, StateBuffer& state) {
    // A reset, Match ROM and the ROM.
    return run<short>(modelledUs(8 * 9, 1), 0, [&] { return m_inner.TMAccess(session, state); });
}

short JobTmex::TMRom(long session, StateBuffer& state, Rom& rom) {
    // The driver's own state: no bus, and no time of the deadline's.
    check();
    // Cancellation still applies here, but the call is never timed or refused past the deadline.
    return m_inner.TMRom(session, state, rom);
}

short JobTmex::TMFirst(long session, StateBuffer& state) {
    return run<short>(modelledUs(kSearchSlots, 1, kSearchRoundTrips), 0,
                      [&] { return m_inner.TMFirst(session, state); });
}

short JobTmex::TMNext(long session, StateBuffer& state) {
    return run<short>(modelledUs(kSearchSlots, 1, kSearchRoundTrips), 0,
                      [&] { return m_inner.TMNext(session, state); });
}

short JobTmex::TMGetTypeVersion(short portType, char* text, int size) {
    // Version queries skip both the cancellation check and the deadline.
    return m_inner.TMGetTypeVersion(portType, text, size);
}

short JobTmex::Get_Version(char* text, int size) {
    return m_inner.Get_Version(text, size);
}

} // namespace qv
