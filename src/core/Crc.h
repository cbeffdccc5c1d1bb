#pragma once

#include <QChar>
#include <cstdint>
#include <span>

namespace qv {

// Dallas/Maxim 1-Wire CRC-8: polynomial x^8 + x^5 + x^4 + 1, reflected (0x8C),
// LSB first, initial value 0, no final XOR. A block followed by its own CRC-8
// leaves the accumulator at 0.
struct Crc8 {
    std::uint8_t acc = 0;
    // One step over one byte; returns the new accumulator.
    std::uint8_t Do_CRC8(std::uint8_t byte);
    // One step over a character's ANSI (Windows-1250) code, for checksums over text.
    std::uint8_t Do_CRC8(QChar c);
};

// Dallas/Maxim 1-Wire CRC-16: polynomial x^16 + x^15 + x^2 + 1, reflected
// (0xA001), LSB first, initial value 0, no final XOR. A frame followed by its
// CRC-16, low byte first, leaves the accumulator at 0.
struct Crc16 {
    std::uint16_t acc = 0;
    std::uint16_t Do_CRC16(std::uint8_t byte);
};

std::uint8_t crc8(std::span<const std::uint8_t> bytes, std::uint8_t init = 0);
std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t init = 0);

} // namespace qv
