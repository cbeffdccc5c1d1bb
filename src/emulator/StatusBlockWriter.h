#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qv {

class Memory_Image;

// The status and settings block a VQ-21 keeps at memory 0x00A0-0x00FF,
// holding the same values as a header page (page 0 of a memory image):
//   0xA0-0xBF  time-limit rows 0 to 3 (row 1, the logging row, has no place
//              in the header and is written blank), CRC-8 at 0xC0 from
//              firmware 40 on; below 40 the unit texts 0xC0-0xCF and the
//              CRC-8 at 0xD0
//   0xD0-0xD7  mechanical-shock values   (header 0x58-0x5F)
//   0xD8-0xDF  logging settings          (header 0x50-0x57)
//   0xE0-0xFF  ring, counters and device (header 0x30-0x4F)
// The header's check groups carry over unchanged, so a sound header gives
// a sound block.
std::array<std::uint8_t, 96> statusBlockFromHeader(std::span<const std::uint8_t> header);
std::array<std::uint8_t, 96> statusBlockFromImage(const Memory_Image& image);

// CRC-8 of a block section fed from its highest byte down, stored in its lowest.
void sealDescending(std::span<std::uint8_t> bytes, std::size_t lowest, std::size_t count);
// CRC-8 fed upwards, stored in the section's highest byte.
void sealAscending(std::span<std::uint8_t> bytes, std::size_t lowest, std::size_t count);

} // namespace qv
