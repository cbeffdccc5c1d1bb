/*
 * Computes the RFC 1321 MD5 digest through a 64-byte staging buffer. MD5Update tops up m_buffer
 * until it holds a whole block, passes each whole block to transform (from the buffer, or straight
 * from the input), and keeps the remainder for the next call. MD5Final feeds the padding and the
 * bit count through MD5Update itself, so the last transform leaves the digest in m_words, which
 * digest and GetValues read out little-endian. The one-call digests run MD5Init first, so they
 * drop any digest in progress on this object.
 */
#include "datafile/Md5.h"

#include "platform/AnsiCodec.h"

#include <QFile>
#include <QtEndian>
#include <bit>
#include <cstring>

namespace qv {
namespace {

// The RFC 1321 step: a = b + ((a + f(b, c, d) + x + t) <<< s).
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                     \
    a += f(b, c, d) + (x) + (t);                                                                             \
    a = std::rotl(a, s) + (b)

// z ^ (x & (y ^ z)) takes y's bit where x has a one and z's bit where x has a zero, which is the
// RFC's (x & y) | (~x & z) with one operation fewer.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return z ^ (x & (y ^ z));
}
// Takes x's bit where z has a one and y's bit where z has a zero, which is the RFC's (x & z) | (y
// & ~z).
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (z & (x ^ y));
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// The cast to signed makes a word with the top bit set print as negative: 0xEFCDAB89 gives
// -271733879.
QString wordText(std::uint32_t w) {
    return QString::number(static_cast<std::int32_t>(w));
}

} // namespace

QString Md5::RegisterB() const {
    return wordText(m_words[1]);
}
QString Md5::RegisterC() const {
    return wordText(m_words[2]);
}
QString Md5::RegisterD() const {
    return wordText(m_words[3]);
}

void Md5::MD5Init() {
    m_words = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    m_length = 0;
}

void Md5::MD5Update(std::span<const std::uint8_t> input) {
    // index is the count of bytes already waiting in m_buffer. Example: with 10 bytes waiting and
    // 100 fed, 54 complete the buffer and are transformed, no further whole block fits, and the
    // last 46 bytes wait at index 0, which matches 110 modulo 64.
    std::size_t index = m_length % 64;
    m_length += input.size();
    std::size_t i = 0;
    if (index + input.size() >= 64) {
        const std::size_t part = 64 - index;
        std::memcpy(m_buffer.data() + index, input.data(), part);
        transform(m_buffer.data());
        for (i = part; i + 64 <= input.size(); i += 64)
            transform(input.data() + i);
        index = 0;
    }
    // The tail, shorter than a block, waits in m_buffer for the next call or for MD5Final.
    if (i < input.size()) std::memcpy(m_buffer.data() + index, input.data() + i, input.size() - i);
}

void Md5::MD5Final() {
    // The length counts bits modulo 2^64, as RFC 1321 has it.
    std::uint8_t bits[8];
    // The count is taken before the padding is fed, because feeding the padding raises m_length.
    qToLittleEndian(m_length * 8, bits);
    static constexpr std::uint8_t padding[64] = {0x80};
    const std::size_t index = m_length % 64;
    // Pads to 56 modulo 64 so the 8 length bytes close a block, always with at least the 0x80
    // byte. Index 0 takes 56 bytes, index 55 takes 1, and index 56 takes 64. An empty message
    // becomes exactly one block.
    MD5Update(std::span(padding, index < 56 ? 56 - index : 120 - index));
    MD5Update(bits);
}

void Md5::transform(const std::uint8_t* block) {
    // The block is read as 16 little-endian words whatever the host's byte order.
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = qFromLittleEndian<std::uint32_t>(block + 4 * i);
    std::uint32_t a = m_words[0], b = m_words[1], c = m_words[2], d = m_words[3];

    // There are four rounds of 16 steps, each with its own function, word order and shifts as RFC
    // 1321 sets them; the registers take the roles a, d, c, b in turn.
    MD5_STEP(F, a, b, c, d, x[0], 0xD76AA478, 7);
    MD5_STEP(F, d, a, b, c, x[1], 0xE8C7B756, 12);
    MD5_STEP(F, c, d, a, b, x[2], 0x242070DB, 17);
    MD5_STEP(F, b, c, d, a, x[3], 0xC1BDCEEE, 22);
    MD5_STEP(F, a, b, c, d, x[4], 0xF57C0FAF, 7);
    MD5_STEP(F, d, a, b, c, x[5], 0x4787C62A, 12);
    MD5_STEP(F, c, d, a, b, x[6], 0xA8304613, 17);
    MD5_STEP(F, b, c, d, a, x[7], 0xFD469501, 22);
    MD5_STEP(F, a, b, c, d, x[8], 0x698098D8, 7);
    MD5_STEP(F, d, a, b, c, x[9], 0x8B44F7AF, 12);
    MD5_STEP(F, c, d, a, b, x[10], 0xFFFF5BB1, 17);
    MD5_STEP(F, b, c, d, a, x[11], 0x895CD7BE, 22);
    MD5_STEP(F, a, b, c, d, x[12], 0x6B901122, 7);
    MD5_STEP(F, d, a, b, c, x[13], 0xFD987193, 12);
    MD5_STEP(F, c, d, a, b, x[14], 0xA679438E, 17);
    MD5_STEP(F, b, c, d, a, x[15], 0x49B40821, 22);

    MD5_STEP(G, a, b, c, d, x[1], 0xF61E2562, 5);
    MD5_STEP(G, d, a, b, c, x[6], 0xC040B340, 9);
    MD5_STEP(G, c, d, a, b, x[11], 0x265E5A51, 14);
    MD5_STEP(G, b, c, d, a, x[0], 0xE9B6C7AA, 20);
    MD5_STEP(G, a, b, c, d, x[5], 0xD62F105D, 5);
    MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP(G, c, d, a, b, x[15], 0xD8A1E681, 14);
    MD5_STEP(G, b, c, d, a, x[4], 0xE7D3FBC8, 20);
    MD5_STEP(G, a, b, c, d, x[9], 0x21E1CDE6, 5);
    MD5_STEP(G, d, a, b, c, x[14], 0xC33707D6, 9);
    MD5_STEP(G, c, d, a, b, x[3], 0xF4D50D87, 14);
    MD5_STEP(G, b, c, d, a, x[8], 0x455A14ED, 20);
    MD5_STEP(G, a, b, c, d, x[13], 0xA9E3E905, 5);
    MD5_STEP(G, d, a, b, c, x[2], 0xFCEFA3F8, 9);
    MD5_STEP(G, c, d, a, b, x[7], 0x676F02D9, 14);
    MD5_STEP(G, b, c, d, a, x[12], 0x8D2A4C8A, 20);

    MD5_STEP(H, a, b, c, d, x[5], 0xFFFA3942, 4);
    MD5_STEP(H, d, a, b, c, x[8], 0x8771F681, 11);
    MD5_STEP(H, c, d, a, b, x[11], 0x6D9D6122, 16);
    MD5_STEP(H, b, c, d, a, x[14], 0xFDE5380C, 23);
    MD5_STEP(H, a, b, c, d, x[1], 0xA4BEEA44, 4);
    MD5_STEP(H, d, a, b, c, x[4], 0x4BDECFA9, 11);
    MD5_STEP(H, c, d, a, b, x[7], 0xF6BB4B60, 16);
    MD5_STEP(H, b, c, d, a, x[10], 0xBEBFBC70, 23);
    MD5_STEP(H, a, b, c, d, x[13], 0x289B7EC6, 4);
    MD5_STEP(H, d, a, b, c, x[0], 0xEAA127FA, 11);
    MD5_STEP(H, c, d, a, b, x[3], 0xD4EF3085, 16);
    MD5_STEP(H, b, c, d, a, x[6], 0x04881D05, 23);
    MD5_STEP(H, a, b, c, d, x[9], 0xD9D4D039, 4);
    MD5_STEP(H, d, a, b, c, x[12], 0xE6DB99E5, 11);
    MD5_STEP(H, c, d, a, b, x[15], 0x1FA27CF8, 16);
    MD5_STEP(H, b, c, d, a, x[2], 0xC4AC5665, 23);

    MD5_STEP(I, a, b, c, d, x[0], 0xF4292244, 6);
    MD5_STEP(I, d, a, b, c, x[7], 0x432AFF97, 10);
    MD5_STEP(I, c, d, a, b, x[14], 0xAB9423A7, 15);
    MD5_STEP(I, b, c, d, a, x[5], 0xFC93A039, 21);
    MD5_STEP(I, a, b, c, d, x[12], 0x655B59C3, 6);
    MD5_STEP(I, d, a, b, c, x[3], 0x8F0CCC92, 10);
    MD5_STEP(I, c, d, a, b, x[10], 0xFFEFF47D, 15);
    MD5_STEP(I, b, c, d, a, x[1], 0x85845DD1, 21);
    MD5_STEP(I, a, b, c, d, x[8], 0x6FA87E4F, 6);
    MD5_STEP(I, d, a, b, c, x[15], 0xFE2CE6E0, 10);
    MD5_STEP(I, c, d, a, b, x[6], 0xA3014314, 15);
    MD5_STEP(I, b, c, d, a, x[13], 0x4E0811A1, 21);
    MD5_STEP(I, a, b, c, d, x[4], 0xF7537E82, 6);
    MD5_STEP(I, d, a, b, c, x[11], 0xBD3AF235, 10);
    MD5_STEP(I, c, d, a, b, x[2], 0x2AD7D2BB, 15);
    MD5_STEP(I, b, c, d, a, x[9], 0xEB86D391, 21);

    // Adding the starting words back in chains this block into the state that the next block
    // starts from.
    m_words[0] += a;
    m_words[1] += b;
    m_words[2] += c;
    m_words[3] += d;
}

#undef MD5_STEP

std::array<std::uint8_t, 16> Md5::digest() const {
    std::array<std::uint8_t, 16> out;
    // Word 0 comes first and each word is written least significant byte first, the RFC's byte
    // order for the digest.
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(m_words[i], out.data() + 4 * i);
    return out;
}

QString Md5::GetValues() const {
    const auto d = digest();
    return QByteArray(reinterpret_cast<const char*>(d.data()), d.size()).toHex().toUpper();
}

QString Md5::DigestStrToHexStr(const QString& SourceString) {
    const QByteArray bytes = ansi::fromUnicode(SourceString);
    MD5Init();
    MD5Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
    MD5Final();
    return GetValues();
}

QString Md5::DigestFileToHexStr(const QString& InFile) {
    QFile file(InFile);
    // ExistingOnly stops a missing name from being created. This early return leaves the state
    // untouched, while a read error below returns after MD5Init has already reset it.
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly)) return QString();
    MD5Init();
    // The chunk size does not change the result, since MD5Update buffers across calls.
    char chunk[65536];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) return QString();
        if (got == 0) break;
        MD5Update(std::span(reinterpret_cast<const std::uint8_t*>(chunk), static_cast<std::size_t>(got)));
    }
    MD5Final();
    return GetValues();
}

std::int32_t Md5::LongLeftRotate(std::int32_t& value, std::int32_t& Bits) {
    // In C++, % keeps the sign, so -5 stays -5 and the test below rotates nothing. A Bits of 33
    // becomes 1, which turns 0x80000001 into 3.
    Bits %= 32;
    if (Bits > 0) value = static_cast<std::int32_t>(std::rotl(static_cast<std::uint32_t>(value), Bits));
    return value;
}

} // namespace qv
