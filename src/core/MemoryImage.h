#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// The collector's memory as the USB download and the data-file loader leave
// it: page 0 is the header block, pages 1 to 256 hold the record ring, 16
// records of 16 bytes per page. Always exactly 257 x 256 bytes.
class Memory_Image {
public:
    static constexpr std::size_t PageSize = 256;
    static constexpr std::size_t PageCount = 257;
    static constexpr std::size_t Size = PageSize * PageCount;
    static constexpr std::size_t RecordsPerPage = 16;
    static constexpr std::size_t RecordSize = 16;

    Memory_Image() : m_bytes(Size, 0) {}

    std::span<std::uint8_t> bytes() { return m_bytes; }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

    // Page p (0 to 256); an out-of-range page gives an empty span.
    std::span<std::uint8_t> page(std::size_t p);
    std::span<const std::uint8_t> page(std::size_t p) const;
    std::span<const std::uint8_t> Header_Block() const { return page(0); }
    std::span<std::uint8_t> Header_Block() { return page(0); }

    // Record number n (1 to 4096) lies in page (n - 1) / 16 + 1; empty span
    // outside that range.
    std::span<std::uint8_t> record(int n);
    std::span<const std::uint8_t> record(int n) const;

    // Copies a block into page p onwards, as the download and the loader do;
    // bytes that would fall past the image are dropped. Returns the count copied.
    std::size_t store(std::size_t p, std::span<const std::uint8_t> block);

    void clear();

    bool operator==(const Memory_Image&) const = default;

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace qv
