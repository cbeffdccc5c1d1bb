#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace qv {

// The MD5 message digest of RFC 1321, fed incrementally: MD5Init, any number
// of MD5Update calls, MD5Final. Until the next MD5Init the registers and
// GetValues show the state after the last transformed block, which after
// MD5Final is the digest.
class Md5 {
public:
    Md5() { MD5Init(); }

    // The four chaining words as signed 32-bit values: A as a number, B to D
    // as decimal text ("-" when negative).
    std::int32_t RegisterA() const { return static_cast<std::int32_t>(m_words[0]); }
    QString RegisterB() const;
    QString RegisterC() const;
    QString RegisterD() const;

    // One-call digests as 32 upper-case hex digits. A text is digested as its
    // ANSI bytes; a file that is missing or unreadable gives the empty text.
    QString DigestStrToHexStr(const QString& SourceString);
    QString DigestFileToHexStr(const QString& InFile);

    // Each word's bytes, least significant first, as upper-case hex: after
    // MD5Final the usual hex form of the digest.
    QString GetValues() const;
    // The same 16 bytes as they are stored after a data file's image.
    std::array<std::uint8_t, 16> digest() const;

    void MD5Init();
    void MD5Update(std::span<const std::uint8_t> InputBuffer);
    // Feeds the first InputLen bytes of InputBuffer (never more than it holds).
    void MD5Update(std::size_t InputLen, std::span<const std::uint8_t> InputBuffer) {
        MD5Update(InputBuffer.first(std::min(InputLen, InputBuffer.size())));
    }
    void MD5Final();

    // value rotated left by Bits modulo 32; both are updated in place, Bits to
    // its remainder (a negative remainder rotates nothing).
    static std::int32_t LongLeftRotate(std::int32_t& value, std::int32_t& Bits);

private:
    void transform(const std::uint8_t* block);

    std::array<std::uint32_t, 4> m_words{};
    std::uint64_t m_length = 0; // bytes fed since MD5Init
    std::array<std::uint8_t, 64> m_buffer{};
};

} // namespace qv
