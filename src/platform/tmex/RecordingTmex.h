#pragma once

#include "platform/tmex/Tmex.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qv {

// One TMEX call as it crossed the layer: its name, the bytes sent (a touched
// byte, a block, a ROM loaded), the bytes that came back and the result.
struct TmexCall {
    QString name;
    long session = 0; // the session handle the call was given (0 for the version calls)
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> received;
    long result = 0;
};

// Passes every call to the Tmex below and keeps a record of it: the one
// place where the bus traffic of the program can be seen whole.
class RecordingTmex final : public Tmex {
public:
    explicit RecordingTmex(Tmex& inner) : m_inner(inner) {}

    const std::vector<TmexCall>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    // The names of the calls, in order ("TMAccess", "TMTouchByte", ...).
    QStringList names() const;
    // Only the calls of one name.
    std::vector<TmexCall> callsNamed(const QString& name) const;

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
    long keep(const char* name, long session, long result, std::vector<std::uint8_t> sent = {},
              std::vector<std::uint8_t> received = {});

    Tmex& m_inner;
    std::vector<TmexCall> m_calls;
};

} // namespace qv
