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
class PassiveSerialMaster final : public OneWireMaster {
public:
    explicit PassiveSerialMaster(QString device) : m_device(std::move(device)) {}

    long acquire() override { return open(); }
    void release() override {}
    short setup() override;
    ResetAnswer reset() override;
    bool touchBit(bool bit) override;
    std::uint8_t touchByte(std::uint8_t out) override;
    std::size_t block(std::span<std::uint8_t> bytes) override;

    long open();
    void close() { m_port.close(); }
    const AdapterOpenFailure& lastOpenFailure() const { return m_openFailure; }
    SerialPort& port() { return m_port; }

private:
    // The reset's byte back; nothing when nothing came back (no adapter).
    std::optional<std::uint8_t> resetPulse();
    bool lineSlots(std::span<std::uint8_t> bytes);

    QString m_device;
    SerialPort m_port;
    AdapterOpenFailure m_openFailure;
};

} // namespace qv
