#include "core/Crc.h"

#include "platform/AnsiCodec.h"

#include <array>

namespace qv {

namespace {

// The eight shift steps of one byte, worked out for every value at compile
// time: every record of a read-out and every register entry at the start
// is checked byte by byte.
constexpr auto kCrc8Table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        std::uint8_t acc = 0;
        std::uint8_t x = static_cast<std::uint8_t>(v);
        for (int i = 0; i < 8; ++i) {
            const bool bit = ((acc ^ x) & 1) != 0;
            acc >>= 1;
            x >>= 1;
            if (bit) acc ^= 0x8C;
        }
        t[static_cast<std::size_t>(v)] = acc;
    }
    return t;
}();

} // namespace

std::uint8_t Crc8::Do_CRC8(std::uint8_t x) {
    acc = kCrc8Table[static_cast<std::uint8_t>(acc ^ x)];
    return acc;
}

std::uint8_t Crc8::Do_CRC8(QChar c) { return Do_CRC8(ansi::charCode(c)); }

std::uint16_t Crc16::Do_CRC16(std::uint8_t byte) {
    // The parity form: no table, one odd-parity test per byte.
    static constexpr std::uint8_t oddParity[16] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0};
    std::uint32_t cdata = (byte ^ acc) & 0xFF;
    std::uint32_t a = acc >> 8;
    if (oddParity[cdata & 0x0F] ^ oddParity[cdata >> 4]) a ^= 0xC001;
    cdata <<= 6;
    a ^= cdata;
    cdata <<= 1;
    a ^= cdata;
    acc = static_cast<std::uint16_t>(a);
    return acc;
}

std::uint8_t crc8(std::span<const std::uint8_t> bytes, std::uint8_t init) {
    Crc8 c{init};
    for (auto b : bytes) c.Do_CRC8(b);
    return c.acc;
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t init) {
    Crc16 c{init};
    for (auto b : bytes) c.Do_CRC16(b);
    return c.acc;
}

} // namespace qv
