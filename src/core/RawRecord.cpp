/*
 * Reads and checks single 16-byte records and builds the 4096-entry record table from pages 1 to
 * 256 of a memory image.
 */
#include "core/RawRecord.h"

#include "core/Crc.h"
#include "core/MemoryImage.h"
#include "core/TimeConv.h"
#include "platform/ByteReader.h"

#include <algorithm>

namespace qv {

std::uint8_t Raw_Record::expectedCrc() const {
    Crc8 crc;
    // Feeds bytes 15 down to 1 and stops after k = 1, so byte 0, the stored CRC, never enters the
    // sum; with an unsigned k, the test k >= 1 is what ends the loop.
    for (std::size_t k = 15; k >= 1; --k)
        crc.Do_CRC8(bytes[k]);
    return crc.acc;
}

std::int32_t Raw_Record::seconds() const {
    // Reads bytes 12 to 15 as one little-endian word and passes it to collectorSeconds.
    return collectorSeconds(ByteReader(bytes).u32leOr(12));
}

Raw_Record Raw_Record::fromBytes(std::span<const std::uint8_t> sixteen) {
    Raw_Record r;
    // A shorter span fills only the leading bytes; the rest stay zero.
    std::copy_n(sixteen.begin(), std::min<std::size_t>(sixteen.size(), 16), r.bytes.begin());
    return r;
}

const Raw_Record* Raw_Records::record(int n) const {
    if (n < 1 || n > Capacity) return nullptr;
    return &m_records[static_cast<std::size_t>(n - 1)];
}

Raw_Record* Raw_Records::record(int n) {
    if (n < 1 || n > Capacity) return nullptr;
    return &m_records[static_cast<std::size_t>(n - 1)];
}

void Raw_Records::storePage(int p, std::span<const std::uint8_t> page) {
    if (p < 0 || p >= Capacity / 16) return;
    // Stops at the first record the page cannot fully hold; for example, a 40-byte page fills two
    // records.
    for (std::size_t k = 0; k < 16 && (k + 1) * 16 <= page.size(); ++k)
        m_records[static_cast<std::size_t>(p) * 16 + k] = Raw_Record::fromBytes(page.subspan(k * 16, 16));
}

Raw_Records Raw_Records::fromImage(const Memory_Image& image) {
    Raw_Records out;
    for (int p = 0; p < Capacity / 16; ++p)
        out.storePage(p, image.page(static_cast<std::size_t>(p) + 1));
    return out;
}

} // namespace qv
