#pragma once

#include "platform/tmex/Tmex.h"

#include <set>

namespace qv {

class DeviceJobs;

// The TMEX calls of the program's device jobs: each goes to the Tmex below,
// after a check that the job is still wanted. A cancelled job (the window
// unloads) stops at its next call with JobCancelled; the sessions it left
// open are ended first, so no port stays held by a job that is gone.
class JobTmex final : public Tmex {
public:
    JobTmex(Tmex& inner, const DeviceJobs& jobs) : m_inner(inner), m_jobs(jobs) {}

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
    void check();

    Tmex& m_inner;
    const DeviceJobs& m_jobs;
    std::set<long> m_open; // sessions started and not yet ended (device thread only)
};

} // namespace qv
