/*
 * Forwards each TMEX call to an inner Tmex and appends a TmexCall record through keep. Each record
 * holds the call's name, session, result, and the bytes sent and received. names and callsNamed
 * read back the log in call order. clear empties it.
 */
#include "platform/tmex/RecordingTmex.h"

#include <QStringList>

namespace qv {
namespace {

// Narrows each short of the ROM to a byte for the record.
std::vector<std::uint8_t> romBytes(const Tmex::Rom& rom) {
    std::vector<std::uint8_t> v;
    for (short b : rom)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

} // namespace

// Returns the result unchanged, so each wrapper can return keep's value directly.
long RecordingTmex::keep(const char* name, long session, long result, std::vector<std::uint8_t> sent,
                         std::vector<std::uint8_t> received) {
    m_calls.push_back({QString::fromLatin1(name), session, std::move(sent), std::move(received), result});
    return result;
}

QStringList RecordingTmex::names() const {
    QStringList out;
    for (const TmexCall& c : m_calls)
        out << c.name;
    return out;
}

std::vector<TmexCall> RecordingTmex::callsNamed(const QString& name) const {
    std::vector<TmexCall> out;
    for (const TmexCall& c : m_calls)
        if (c.name == name) out.push_back(c);
    return out;
}

long RecordingTmex::TMExtendedStartSession(short portNum, short portType, void* reserved) {
    // The session slot holds 0 because the result is the new handle; the port number and type are
    // recorded as the bytes sent.
    return keep("TMExtendedStartSession", 0, m_inner.TMExtendedStartSession(portNum, portType, reserved),
                {static_cast<std::uint8_t>(portNum), static_cast<std::uint8_t>(portType)});
}

short RecordingTmex::TMEndSession(long session) {
    return static_cast<short>(keep("TMEndSession", session, m_inner.TMEndSession(session)));
}

short RecordingTmex::TMSetup(long session) {
    return static_cast<short>(keep("TMSetup", session, m_inner.TMSetup(session)));
}

short RecordingTmex::TMLine(long session, std::span<const std::uint8_t> lineBuf) {
    return static_cast<short>(
        keep("TMLine", session, m_inner.TMLine(session, lineBuf), {lineBuf.begin(), lineBuf.end()}));
}

short RecordingTmex::TMTouchReset(long session) {
    return static_cast<short>(keep("TMTouchReset", session, m_inner.TMTouchReset(session)));
}

short RecordingTmex::TMTouchByte(long session, short outByte) {
    const short r = m_inner.TMTouchByte(session, outByte);
    // The result is recorded both as the result and, narrowed, as the received byte.
    keep("TMTouchByte", session, r, {static_cast<std::uint8_t>(outByte)}, {static_cast<std::uint8_t>(r)});
    return r;
}

short RecordingTmex::TMBlockStream(long session, std::span<std::uint8_t> buffer) {
    // The block is copied before the call because the inner call overwrites the buffer with the
    // bytes read back.
    std::vector<std::uint8_t> sent(buffer.begin(), buffer.end());
    const short r = m_inner.TMBlockStream(session, buffer);
    keep("TMBlockStream", session, r, std::move(sent), {buffer.begin(), buffer.end()});
    return r;
}

short RecordingTmex::TMAccess(long session, StateBuffer& state) {
    return static_cast<short>(keep("TMAccess", session, m_inner.TMAccess(session, state)));
}

short RecordingTmex::TMRom(long session, StateBuffer& state, Rom& rom) {
    // The ROM is recorded before and after, because a read request comes back filled with the
    // current ROM.
    std::vector<std::uint8_t> sent = romBytes(rom);
    const short r = m_inner.TMRom(session, state, rom);
    keep("TMRom", session, r, std::move(sent), romBytes(rom));
    return r;
}

short RecordingTmex::TMFirst(long session, StateBuffer& state) {
    return static_cast<short>(keep("TMFirst", session, m_inner.TMFirst(session, state)));
}

short RecordingTmex::TMNext(long session, StateBuffer& state) {
    return static_cast<short>(keep("TMNext", session, m_inner.TMNext(session, state)));
}

short RecordingTmex::TMGetTypeVersion(short portType, char* text, int size) {
    // The version calls take no session, so their records hold 0.
    return static_cast<short>(keep("TMGetTypeVersion", 0, m_inner.TMGetTypeVersion(portType, text, size)));
}

short RecordingTmex::Get_Version(char* text, int size) {
    return static_cast<short>(keep("Get_Version", 0, m_inner.Get_Version(text, size)));
}

} // namespace qv
