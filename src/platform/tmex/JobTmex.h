#pragma once

#include "platform/tmex/Tmex.h"

#include <cstdint>
#include <set>

namespace qv {

class Clock;
class DeviceJobs;

// The TMEX calls of the program's device jobs: each goes to the Tmex below,
// after a check that the job is still wanted. A cancelled job (the window
// unloads) stops at its next call with JobCancelled; the sessions it left
// open are ended first, so no port stays held by a job that is gone.
//
// The user action's deadline (DeviceJobs::UserAction). Each adapter call is
// bounded by its master, but a slow or stalling adapter can make their sum
// endless. While an action is open, every call adds the time it took (the
// clock's tick around it) and its modelled bus time, below; once the time
// taken exceeds the modelled time by kActionSlackMs, the action's further
// calls fail at once as a dead adapter's do (no reset presence, 0xFF read,
// nothing sent), and the procedure shows its own failure message. Only the
// time inside calls counts: the questions the action asks and its own waits
// (reply waits, the collector's processing) never shorten it.
//
// The model is that of the slowest adapter the program drives, so a working
// adapter is never cut: a DS9097U's 9,600-baud line takes 1.04 ms a byte
// (130 us a slot, twice the wire's 65 us), a DS9097E's 32-byte exchanges and
// its slot-by-slot search cost a round trip each, and a USB-serial converter
// adds up to 16 ms a round trip (a DS2490 three 1 ms transfers):
//   every call            20 ms      one round trip
//   each data slot        200 us     line time and the passive adapter's exchanges
//   a reset               1 ms
//   a setup (detection)   300 ms     break, reset pulse and configuration
//   a search (TMFirst/Next) reset, 200 slots, 192 round trips
// A full VQ-21 read-out (about 55 s on the wire, 111 s on a DS9097U's line,
// 180 to 210 s with 16 ms converters) models at about 310 s: the masters
// merge calls into fewer round trips than the model's one a call. So only an
// adapter slower than the model call after call is cut, and within seconds
// when its calls run into their timeouts.
class JobTmex final : public Tmex {
public:
    static constexpr std::int64_t kActionSlackMs = 10'000;

    // `clock`: the program's; its tick times the adapter's calls.
    JobTmex(Tmex& inner, const DeviceJobs& jobs, const Clock& clock)
        : m_inner(inner), m_jobs(jobs), m_clock(clock) {}

    long TMExtendedStartSession(short portNum, short portType, void* reserved) override;
    short TMEndSession(long session) override;
    short TMSetup(long session) override;
    short TMLine(long session, std::span<const std::uint8_t> lineBuf) override;
    short TMTouchReset(long session) override;
    short TMTouchByte(long session, short outByte) override;
    short TMBlockStream(long session, std::span<std::uint8_t> buffer) override;
    short TMAccess(long session, StateBuffer& state) override;
    short TMRom(long session, StateBuffer& state, Rom& rom) override;
    short TMFirst(long session, StateBuffer& state) override;
    short TMNext(long session, StateBuffer& state) override;
    short TMGetTypeVersion(short portType, char* text, int size) override;
    short Get_Version(char* text, int size) override;

private:
    // Modelled bus time, in microseconds, of a call of `slotCount` data slots
    // (and resets, round trips beyond the call's own).
    static std::int64_t modelledUs(int slotCount, int resets = 0, int extraRoundTrips = 0);
    // Runs `call` unless the job is cancelled (throws) or the user action is
    // past its deadline (gives `dead`), and counts it against the deadline.
    template <class R, class F> R run(std::int64_t modelled, R dead, F&& call);
    template <class R, class F> R timed(std::int64_t modelled, F&& call);
    void check();
    bool pastDeadline();

    Tmex& m_inner;
    const DeviceJobs& m_jobs;
    const Clock& m_clock;
    std::set<long> m_open; // sessions started and not yet ended (device thread only)
    // The open user action's budget (device thread only).
    std::uint64_t m_action = 0;
    std::int64_t m_takenMs = 0;
    std::int64_t m_modelledUs = 0;
    bool m_expired = false;
};

} // namespace qv
