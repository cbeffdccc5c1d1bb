/*
 * Gives bounded views into the fixed-size image. The page and record accessors return empty spans
 * out of range, store copies a block clipped at the image's end, and clear zeroes every byte.
 */
#include "core/MemoryImage.h"

#include <algorithm>

namespace qv {

std::span<std::uint8_t> Memory_Image::page(std::size_t p) {
    if (p >= PageCount) return {};
    return std::span<std::uint8_t>(m_bytes).subspan(p * PageSize, PageSize);
}

std::span<const std::uint8_t> Memory_Image::page(std::size_t p) const {
    if (p >= PageCount) return {};
    return std::span<const std::uint8_t>(m_bytes).subspan(p * PageSize, PageSize);
}

std::span<std::uint8_t> Memory_Image::record(int n) {
    if (n < 1 || n > 4096) return {};
    // Records start after the header page: record n begins at 256 + (n - 1) x 16, so record 17
    // starts at 512, the first byte of page 2.
    return std::span<std::uint8_t>(m_bytes).subspan(PageSize + static_cast<std::size_t>(n - 1) * RecordSize,
                                                    RecordSize);
}

std::span<const std::uint8_t> Memory_Image::record(int n) const {
    if (n < 1 || n > 4096) return {};
    return std::span<const std::uint8_t>(m_bytes).subspan(
        PageSize + static_cast<std::size_t>(n - 1) * RecordSize, RecordSize);
}

std::size_t Memory_Image::store(std::size_t p, std::span<const std::uint8_t> block) {
    if (p >= PageCount) return 0;
    const std::size_t offset = p * PageSize;
    // The clip is against the whole image, not the page, so a block may cover several pages. For
    // example, 600 bytes stored at page 256 copy only 256.
    const std::size_t count = std::min(block.size(), Size - offset);
    std::copy_n(block.begin(), count, m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return count;
}

void Memory_Image::clear() {
    std::fill(m_bytes.begin(), m_bytes.end(), 0);
}

} // namespace qv
