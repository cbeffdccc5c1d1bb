#include "platform/tmex/JobTmex.h"

#include "platform/DeviceJobs.h"

#include <exception>

namespace qv {

void JobTmex::check() {
    // A clean-up call made while the job unwinds goes through.
    if (!m_jobs.cancelled() || std::uncaught_exceptions() > 0) return;
    for (long s : m_open)
        m_inner.TMEndSession(s);
    m_open.clear();
    throw JobCancelled();
}

long JobTmex::TMExtendedStartSession(short portNum, short portType, void* reserved) {
    check();
    const long s = m_inner.TMExtendedStartSession(portNum, portType, reserved);
    if (s > 0) m_open.insert(s);
    return s;
}

short JobTmex::TMEndSession(long session) {
    // Always passes: ending a session is what a cancelled job still owes.
    m_open.erase(session);
    return m_inner.TMEndSession(session);
}

short JobTmex::TMSetup(long session) {
    check();
    return m_inner.TMSetup(session);
}

short JobTmex::TMLine(long session, std::span<const std::uint8_t> lineBuf) {
    check();
    return m_inner.TMLine(session, lineBuf);
}

short JobTmex::TMTouchReset(long session) {
    check();
    return m_inner.TMTouchReset(session);
}

short JobTmex::TMTouchByte(long session, short outByte) {
    check();
    return m_inner.TMTouchByte(session, outByte);
}

short JobTmex::TMBlockStream(long session, std::span<std::uint8_t> buffer) {
    check();
    return m_inner.TMBlockStream(session, buffer);
}

short JobTmex::TMAccess(long session, StateBuffer& state) {
    check();
    return m_inner.TMAccess(session, state);
}

short JobTmex::TMRom(long session, StateBuffer& state, Rom& rom) {
    check();
    return m_inner.TMRom(session, state, rom);
}

short JobTmex::TMFirst(long session, StateBuffer& state) {
    check();
    return m_inner.TMFirst(session, state);
}

short JobTmex::TMNext(long session, StateBuffer& state) {
    check();
    return m_inner.TMNext(session, state);
}

short JobTmex::TMGetTypeVersion(short portType, char* text, int size) {
    return m_inner.TMGetTypeVersion(portType, text, size);
}

short JobTmex::Get_Version(char* text, int size) {
    return m_inner.Get_Version(text, size);
}

} // namespace qv
