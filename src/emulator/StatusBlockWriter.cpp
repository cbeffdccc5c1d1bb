#include "emulator/StatusBlockWriter.h"

#include "core/Crc.h"
#include "core/HeaderLayout.h"
#include "core/MemoryImage.h"

#include <algorithm>

namespace qv {
namespace {

constexpr std::size_t Base = 0xA0; // block offset = collector address - Base

std::uint8_t headerByte(std::span<const std::uint8_t> header, std::size_t offset) {
    return offset < header.size() ? header[offset] : 0;
}

} // namespace

void sealDescending(std::span<std::uint8_t> bytes, std::size_t lowest, std::size_t count) {
    Crc8 crc;
    for (std::size_t k = count - 1; k >= 1; --k)
        crc.Do_CRC8(bytes[lowest + k]);
    bytes[lowest] = crc.acc;
}

void sealAscending(std::span<std::uint8_t> bytes, std::size_t lowest, std::size_t count) {
    bytes[lowest + count - 1] = crc8(bytes.subspan(lowest, count - 1));
}

std::array<std::uint8_t, 96> statusBlockFromHeader(std::span<const std::uint8_t> header) {
    std::array<std::uint8_t, 96> block{};
    auto at = [&](std::size_t address) -> std::uint8_t& { return block[address - Base]; };
    const std::uint8_t firmware = headerByte(header, header::Firmware_Ver.offset);

    // Limit rows 0, 2 and 3 as the header holds them; row 1 (the header's
    // clocks) blank.
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t k = 0; k < header::LimitRowSize; ++k)
            at(0xA0 + 8 * r + k) = r == 1 ? ' ' : headerByte(header, header::limitMax(r).offset + k);
    if (firmware >= 40) {
        sealAscending(block, 0xA0 - Base, 0x21);
    } else {
        for (std::size_t r = 0; r < 4; ++r) {
            const char unit[4] = {'m', 'i', 'n', ' '};
            for (std::size_t k = 0; k < 4; ++k)
                at(0xC0 + 4 * r + k) = static_cast<std::uint8_t>(unit[k]);
        }
        sealAscending(block, 0xA0 - Base, 0x31);
    }
    // Shock values (firmware 40 and above), then the settings and ring groups.
    constexpr std::size_t shocks = header::ShockTotal40.offset;
    if (firmware >= 40)
        for (std::size_t k = 0; k < header::Note.offset - shocks; ++k)
            at(0xD0 + k) = headerByte(header, shocks + k);
    for (std::size_t k = 0; k < header::Group50.size; ++k)
        at(0xD8 + k) = headerByte(header, header::Group50.offset + k);
    // Group 0x30, the count with its complement, the total counter and group 0x48.
    for (std::size_t k = 0; k < header::Group48.end() - header::Group30.offset; ++k)
        at(0xE0 + k) = headerByte(header, header::Group30.offset + k);
    return block;
}

std::array<std::uint8_t, 96> statusBlockFromImage(const Memory_Image& image) {
    return statusBlockFromHeader(image.Header_Block());
}

} // namespace qv
