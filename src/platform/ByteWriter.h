#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

// Bounds-checked little/big-endian writes into a buffer the caller owns, the
// counterpart of ByteReader. A put that would reach past the end writes
// nothing and returns false, so a wrong offset never touches memory outside
// the span.
class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }

    bool put8(std::size_t offset, std::uint8_t v) {
        if (!has(offset, 1)) return false;
        m_bytes[offset] = v;
        return true;
    }
    bool put16le(std::size_t offset, std::uint16_t v) {
        if (!has(offset, 2)) return false;
        m_bytes[offset] = static_cast<std::uint8_t>(v);
        m_bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
        return true;
    }
    bool put32le(std::size_t offset, std::uint32_t v) {
        if (!has(offset, 4)) return false;
        for (std::size_t k = 0; k < 4; ++k)
            m_bytes[offset + k] = static_cast<std::uint8_t>(v >> (8 * k));
        return true;
    }
    bool put16be(std::size_t offset, std::uint16_t v) {
        if (!has(offset, 2)) return false;
        m_bytes[offset] = static_cast<std::uint8_t>(v >> 8);
        m_bytes[offset + 1] = static_cast<std::uint8_t>(v);
        return true;
    }
    bool putBytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
        if (!has(offset, bytes.size())) return false;
        std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return true;
    }
    bool fill(std::size_t offset, std::size_t count, std::uint8_t v) {
        if (!has(offset, count)) return false;
        std::fill_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, v);
        return true;
    }

private:
    std::span<std::uint8_t> m_bytes;
};

} // namespace qv
