#pragma once

#include <QString>
#include <cstdint>

namespace qv {

// A 1-Wire ROM written as 16 hex digits, most significant byte first: the CRC
// byte at positions 1-2, the family code at 15-16. Records, the register and
// the grid all check IDs this one way.

// The pair at 1-based position pos read as the runtime's Val("&H" & pair):
// blanks skipped, the first non-hex character ends it; a pair past the end reads 0.
std::uint8_t romIdPair(const QString& id, int pos);

// The ROM's CRC-8 over the pairs 15, 13, ..., 3 equals the pair at 1.
bool romIdCrcOk(const QString& id);

} // namespace qv
