#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qv {

// The 1-Wire driver calls the program makes, with the driver's result codes.
// Backends: NoAdapterTmex (no driver present) and MasterTmex, which runs the
// calls over a OneWireMaster (the emulated bus, and the real adapters).
//
// Every call takes the session handle of TMExtendedStartSession; a handle of
// 0 or less is no session. The state buffer is the driver's scratch space,
// passed along unchanged.
class Tmex {
public:
    // TMExtendedStartSession results (a handle above 0 is an open session).
    static constexpr long SessionDriverMissing = -201;
    static constexpr long SessionStartFailure = -200;
    static constexpr long SessionPortBusy = 0;
    // TMSetup results.
    static constexpr short SetupOk = 1;
    static constexpr short SetupShorted = 2;
    // TMTouchReset results.
    static constexpr short ResetNoDevice = 0;
    static constexpr short ResetPresence = 1;
    static constexpr short ResetAlarmingPresence = 2;
    static constexpr short ResetShort = 3;
    // TMFirst / TMNext: a device was found.
    static constexpr short DeviceFound = 1;

    using StateBuffer = std::array<std::uint8_t, 15360>;
    using Rom = std::array<short, 8>; // family code first; element 0 = 0 asks TMRom to read

    virtual ~Tmex() = default;

    virtual long TMExtendedStartSession(short portNum, short portType, void* reserved) = 0;
    virtual short TMEndSession(long session) = 0;
    virtual short TMSetup(long session) = 0;
    // Line parameters (the 32-byte block the start procedure fills).
    virtual short TMLine(long session, std::span<const std::uint8_t> lineBuf) = 0;
    virtual short TMTouchReset(long session) = 0;
    virtual short TMTouchByte(long session, short outByte) = 0;
    // Sends the bytes and replaces each with the byte read back; returns the count done.
    virtual short TMBlockStream(long session, std::span<std::uint8_t> buffer) = 0;
    // Selects the device whose ROM was last set with TMRom (Match ROM); 1 when it answered.
    virtual short TMAccess(long session, StateBuffer& state) = 0;
    // rom[0] == 0: reads the current device's ROM into rom; otherwise sets it.
    virtual short TMRom(long session, StateBuffer& state, Rom& rom) = 0;
    virtual short TMFirst(long session, StateBuffer& state) = 0;
    virtual short TMNext(long session, StateBuffer& state) = 0;
    // Driver type text of an adapter type; result its length, negative on failure.
    virtual short TMGetTypeVersion(short portType, char* text, int size) = 0;
    // Driver version text; result its length, negative on failure.
    virtual short Get_Version(char* text, int size) = 0;
};

// The backend used while no 1-Wire driver is installed: every session start
// reports the missing driver (or the result a test asks for), and every bus
// call reports no session.
class NoAdapterTmex final : public Tmex {
public:
    explicit NoAdapterTmex(long startResult = SessionDriverMissing) : m_startResult(startResult) {}
    void setStartResult(long r) { m_startResult = r; }
    int sessionsStarted() const { return m_started; }
    int sessionsEnded() const { return m_ended; }
    long lastEndedHandle() const { return m_lastEnded; }

    long TMExtendedStartSession(short, short, void*) override {
        ++m_started;
        return m_startResult;
    }
    short TMEndSession(long session) override {
        ++m_ended;
        m_lastEnded = session;
        return session > 0 ? 1 : 0;
    }
    short TMSetup(long) override { return 0; }
    short TMLine(long, std::span<const std::uint8_t>) override { return -1; }
    short TMTouchReset(long) override { return ResetNoDevice; }
    short TMTouchByte(long, short) override { return 0xFF; }
    short TMBlockStream(long, std::span<std::uint8_t>) override { return 0; }
    short TMAccess(long, StateBuffer&) override { return 0; }
    short TMRom(long, StateBuffer&, Rom&) override { return 0; }
    short TMFirst(long, StateBuffer&) override { return 0; }
    short TMNext(long, StateBuffer&) override { return 0; }
    short TMGetTypeVersion(short, char* text, int size) override {
        if (text && size > 0) text[0] = '\0';
        return -1;
    }
    short Get_Version(char* text, int size) override {
        if (text && size > 0) text[0] = '\0';
        return -1;
    }

private:
    long m_startResult;
    int m_started = 0;
    int m_ended = 0;
    long m_lastEnded = 0;
};

} // namespace qv
