#pragma once

#include "platform/tmex/OneWireMaster.h"
#include "platform/tmex/Tmex.h"

#include <map>

namespace qv {

// The TMEX calls over 1-Wire masters, written once for every adapter.
//
//   MasterTmex --port type--> OneWirePorts --port number--> OneWireMaster
//
// Sessions: one open session per adapter at a time (a second start on it
// answers SessionPortBusy). The state buffer keeps the current device's ROM
// and the ROM search's state, so it outlives the sessions, as the callers
// rely on.
class MasterTmex final : public Tmex {
public:
    MasterTmex() = default;
    // Port types 1 to 6 served by `ports` (a later call for a type replaces it).
    void serve(short portType, OneWirePorts& ports);
    void serveAllOneWireTypes(OneWirePorts& ports);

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

    int openSessions() const { return static_cast<int>(m_sessions.size()); }

private:
    OneWireMaster* masterOf(long session) const;
    short search(long session, StateBuffer& state, bool first);

    std::map<short, OneWirePorts*> m_ports;
    std::map<long, OneWireMaster*> m_sessions;
    long m_nextHandle = 1;
};

// Where MasterTmex keeps its values in the state buffer.
namespace tmexstate {
constexpr std::size_t CurrentRom = 0;   // 8 bytes, family code first
constexpr std::size_t CurrentValid = 8; // 1 once a ROM was set or found
constexpr std::size_t SearchRom = 16;   // 8 bytes
constexpr std::size_t LastDiscrepancy = 24;
constexpr std::size_t LastFamilyDiscrepancy = 25;
constexpr std::size_t LastDevice = 26;
} // namespace tmexstate

// Writes text into a caller's character buffer with its terminating zero;
// returns the length written, -1 when nothing fits.
short copyDriverText(const QString& text, char* buffer, int size);

} // namespace qv
