#pragma once

#include <QString>
#include <cstdint>
#include <span>

namespace qv {

// A 1-Wire ROM written as 16 hex digits, most significant byte first: the CRC
// byte at positions 1-2, the family code at 15-16. Records, the register and
// the grid all check IDs this one way.

// The pair at 1-based position pos read as the runtime's Val("&H" & pair):
// blanks skipped, the first non-hex character ends it; a pair past the end reads 0.
std::uint8_t romIdPair(const QString& id, int pos);

// The ROM's bytes as an ID: from the last (the CRC) down to the first (the
// family code), each as two upper-case hex digits.
QString romIdText(std::span<const std::uint8_t> rom);

// The ID's own 1-Wire checksum: the CRC-8 over the digit pairs 15-16 down to
// 3-4 equals the pair 1-2. Pairs that are not hex digits read as far as they go.
bool idChecksumHolds(const QString& id);

} // namespace qv
