#pragma once

#include "platform/serial/SerialPort.h"
#include "platform/tmex/Ds2480bMaster.h"
#include "platform/tmex/OneWireMaster.h"

#include <optional>

namespace qv {

// The DS9097E: a passive adapter that makes the 1-Wire slots with the
// serial port's own bits. A reset is one 0xF0 at 9600 baud (its low start
// bit and four zeros are the reset pulse; a device's presence pulse pulls
// some of the four ones low). A slot is one byte at 115,200 baud: 0xFF
// writes a 1 or reads, 0x00 writes a 0; a read slot came back 1 when the
// byte came back 0xFF.
//
// A reset that gets nothing back closes the port. When nothing ever came
// back since it was opened, the device is likely no adapter: the session
// fails its further calls at once, and the port is not tried again for a
// back-off (2 s, doubling to 60 s).
class PassiveSerialMaster final : public OneWireMaster {
public:
    explicit PassiveSerialMaster(QString device, MsClock clock = steadyMs)
        : m_device(std::move(device)), m_clock(std::move(clock)) {}

    long acquire() override;
    void release() override {}
    short setup() override;
    ResetAnswer reset() override;
    bool touchBit(bool bit) override;
    std::uint8_t touchByte(std::uint8_t out) override;
    std::size_t block(std::span<std::uint8_t> bytes) override;

    long open();
    void close() {
        m_port.close();
        m_answered = false;
    }
    void forgetFailures() {
        m_backOffMs = 0;
        m_holdUntil = 0;
        m_open.forget();
    }
    const AdapterOpenFailure& lastOpenFailure() const { return m_open.failure; }
    SerialPort& port() { return m_port; }

private:
    // The reset's byte back; nothing when nothing came back (no adapter).
    std::optional<std::uint8_t> resetPulse();
    bool lineSlots(std::span<std::uint8_t> bytes);

    void noReply();

    QString m_device;
    MsClock m_clock;
    SerialPort m_port;
    SerialOpen m_open;
    bool m_answered = false;
    bool m_sessionFailed = false;
    int m_backOffMs = 0;
    std::int64_t m_holdUntil = 0;
};

} // namespace qv
