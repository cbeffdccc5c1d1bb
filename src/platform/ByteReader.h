#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qv {

// Bounds-checked little/big-endian reads over outside bytes. Every read checks
// the span first; a read past the end yields std::nullopt (or 0 from the *Or
// forms) and never touches memory outside the span.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }

    std::optional<std::uint8_t> u8(std::size_t offset) const {
        if (!has(offset, 1)) return std::nullopt;
        return m_bytes[offset];
    }
    std::optional<std::uint16_t> u16le(std::size_t offset) const {
        if (!has(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
    }
    std::optional<std::uint32_t> u32le(std::size_t offset) const {
        if (!has(offset, 4)) return std::nullopt;
        return static_cast<std::uint32_t>(m_bytes[offset]) | (static_cast<std::uint32_t>(m_bytes[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(m_bytes[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(m_bytes[offset + 3]) << 24);
    }
    std::optional<std::uint16_t> u16be(std::size_t offset) const {
        if (!has(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>((m_bytes[offset] << 8) | m_bytes[offset + 1]);
    }
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t offset, std::size_t count) const {
        if (!has(offset, count)) return std::nullopt;
        return m_bytes.subspan(offset, count);
    }

    // Convenience for decoders that have checked the overall size once and
    // treat any short read as zero rather than crash.
    std::uint8_t u8Or(std::size_t offset, std::uint8_t fallback = 0) const { return u8(offset).value_or(fallback); }
    std::uint16_t u16leOr(std::size_t offset, std::uint16_t fallback = 0) const {
        return u16le(offset).value_or(fallback);
    }
    std::uint32_t u32leOr(std::size_t offset, std::uint32_t fallback = 0) const {
        return u32le(offset).value_or(fallback);
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

} // namespace qv
