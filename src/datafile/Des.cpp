/*
 * Implements DES with CBC chaining for the data files. Key turns the key text into sixteen
 * round-key pairs, EncipherBlock and DecipherBlock run single blocks, and DecryptByte and
 * EncryptByte chain blocks over a buffer while ProgressMarks emits Progress percentages. The round
 * machinery is built at compile time from the FIPS tables: IP and FP become byte lookup tables
 * that fold in a one-bit rotation of each half, and each S-box is merged with P into one table. As
 * a result, each round is eight lookups. The subkeys hold their 6-bit groups in the bytes of two
 * 32-bit words per round, the layout f reads.
 */
#include "datafile/Des.h"

#include "platform/AnsiCodec.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <bit>
#include <cstring>

namespace qv {
namespace {

// The tables of FIPS 46, 1-based as printed there.
constexpr std::uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                  38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                  36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                  34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr std::uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                 12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                   35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                   46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t kS[8][4][16] = {{{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
                                        {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
                                        {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
                                        {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
                                       {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
                                        {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
                                        {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
                                        {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
                                       {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
                                        {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
                                        {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
                                        {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
                                       {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
                                        {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
                                        {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
                                        {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
                                       {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
                                        {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
                                        {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
                                        {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
                                       {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
                                        {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
                                        {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
                                        {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
                                       {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
                                        {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
                                        {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
                                        {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
                                       {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
                                        {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
                                        {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
                                        {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Bit n (1-based from the most significant end) of a value `width` bits wide.
constexpr std::uint64_t bitAt(std::uint64_t x, int width, int n) {
    // Bit 1 is the top bit, so the 1-based table entries can be used as they stand; bitAt(x, 64,
    // 1) is bit 63 counting from zero.
    return (x >> (width - n)) & 1;
}

// Applies a FIPS 46 selection table: output bit i is input bit table[i].
template <std::size_t N>
constexpr std::uint64_t permute(std::uint64_t x, int inWidth, const std::uint8_t (&table)[N]) {
    // Builds the output most significant bit first, so the result is N bits wide: PC1 yields 56
    // bits from 64, and PC2 yields 48 from 56.
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < N; ++i)
        out = (out << 1) | bitAt(x, inWidth, table[i]);
    return out;
}

// The rounds work on both halves rotated left by one bit: then the eight
// 6-bit groups of the expansion E are the bytes of R and of R rotated right
// by 4, so E costs one rotation. The permutation tables fold that rotation in.
constexpr std::uint64_t rotateHalves(std::uint64_t x, int by) {
    // A negative count rotates right, which kFPTable uses to undo the rotation before FP.
    const auto hi = std::rotl(static_cast<std::uint32_t>(x >> 32), by);
    const auto lo = std::rotl(static_cast<std::uint32_t>(x), by);
    return (std::uint64_t{hi} << 32) | lo;
}

using ByteTables = std::array<std::array<std::uint64_t, 256>, 8>;

// A 64-bit permutation as eight lookups, one per input byte (byte 0 the most
// significant); `inRotate`/`outRotate` turn the halves before and after.
constexpr ByteTables byteTables(const std::uint8_t (&table)[64], int inRotate, int outRotate) {
    // Each output bit of a permutation is a single input bit, and rotation moves bits without
    // mixing them. So OR-ing the eight per-byte entries gives the same value as permuting the
    // whole word.
    ByteTables t{};
    for (int k = 0; k < 8; ++k)
        for (int v = 0; v < 256; ++v) {
            const std::uint64_t in = rotateHalves(std::uint64_t(v) << (56 - 8 * k), inRotate);
            t[k][v] = rotateHalves(permute(in, 64, table), outRotate);
        }
    return t;
}

// S-box i followed by P, on the rotated halves: one lookup by the six input
// bits gives the whole contribution to f.
constexpr std::array<std::array<std::uint32_t, 64>, 8> spTables() {
    std::array<std::array<std::uint32_t, 64>, 8> t{};
    for (int i = 0; i < 8; ++i)
        for (int v = 0; v < 64; ++v) {
            // The row is taken from the outer bits of the 6-bit group and the column from the
            // middle four. For v = 33 (100001), the row is 3 and the column is 0.
            const int row = ((v >> 4) & 2) | (v & 1);
            const int col = (v >> 1) & 15;
            // Places S-box i's 4-bit output in its own nibble, S1 at the top, before P scatters
            // it.
            const std::uint64_t s = std::uint64_t(kS[i][row][col]) << (28 - 4 * i);
            // Rotated left by one, so the result can be XORed straight into the rotated half it
            // updates.
            t[i][v] = std::rotl(static_cast<std::uint32_t>(permute(s, 32, kP)), 1);
        }
    return t;
}

// The rounds start from halves rotated left by one, and FP first rotates them back.
constexpr ByteTables kIPTable = byteTables(kIP, 0, 1);
constexpr ByteTables kFPTable = byteTables(kFP, -1, 0);
constexpr auto kSP = spTables();

// The layout above takes E as the groups of R at (32, 1..5), (4..9), ...,
// (28..32, 1); check that it is FIPS 46's E.
constexpr bool expansionMatchesLayout() {
    // Group 0 must be R bits 32, 1 to 5, and group 7 must be bits 28 to 32, 1. The formula gives
    // (31 % 32) + 1 = 32 for the first entry and (64 % 32) + 1 = 1 for the last.
    for (int g = 0; g < 8; ++g)
        for (int j = 0; j < 6; ++j)
            if (kE[6 * g + j] != (4 * g + j + 31) % 32 + 1) return false;
    return true;
}
// Compilation stops if the expansion table and the byte layout f relies on ever disagree.
static_assert(expansionMatchesLayout());

// One lookup per input byte, OR-ed together; the result carries the halves already rotated.
inline std::uint64_t ip(std::uint64_t x) {
    std::uint64_t r = 0;
    for (int k = 0; k < 8; ++k)
        r |= kIPTable[k][(x >> (56 - 8 * k)) & 0xFF];
    return r;
}

inline std::uint64_t fp(std::uint64_t x) {
    std::uint64_t r = 0;
    for (int k = 0; k < 8; ++k)
        r |= kFPTable[k][(x >> (56 - 8 * k)) & 0xFF];
    return r;
}

// With r rotated left by one, the low six bits of its bytes are E groups 2, 4, 6 and 8, and r
// rotated right by four more puts groups 1, 3, 5 and 7 there. k0 and k1 hold the matching subkey
// groups in the same bytes.
inline std::uint32_t f(std::uint32_t r, std::uint32_t k0, std::uint32_t k1) {
    const std::uint32_t a = std::rotr(r, 4) ^ k0;
    const std::uint32_t b = r ^ k1;
    return kSP[0][(a >> 24) & 63] | kSP[2][(a >> 16) & 63] | kSP[4][(a >> 8) & 63] | kSP[6][a & 63] |
           kSP[1][(b >> 24) & 63] | kSP[3][(b >> 16) & 63] | kSP[5][(b >> 8) & 63] | kSP[7][b & 63];
}

// Rounds 1 to 16 with the given key order (forward: 0, 1, 2, ...; backward
// for deciphering).
template <bool Backward>
inline std::uint64_t rounds(std::uint64_t block, const std::array<std::uint32_t, 32>& k) {
    // Two rounds per pass, with no swap in between. Forward, pass i uses subkey pairs 2i and 2i +
    // 2, so the first pass uses round keys 0 and 1. Backward starts at pairs 30 and 28, rounds 16
    // and 15.
    const std::uint64_t x = ip(block);
    std::uint32_t l = static_cast<std::uint32_t>(x >> 32);
    std::uint32_t r = static_cast<std::uint32_t>(x);
    for (int i = 0; i < 16; i += 2) {
        const int a = Backward ? 30 - 2 * i : 2 * i;
        const int b = Backward ? 28 - 2 * i : 2 * i + 2;
        l ^= f(r, k[a], k[a + 1]);
        r ^= f(l, k[b], k[b + 1]);
    }
    // The output block is R16 followed by L16.
    return fp((std::uint64_t{r} << 32) | l);
}

} // namespace

// Whole percentages while a call runs: a new value each time the offset
// reaches the next mark.
class Des::ProgressMarks {
public:
    // The next mark starts at 0 and the last percentage at -1, so the first call always emits.
    ProgressMarks(Des& des, std::size_t total) : m_des(des), m_total(total) {}
    void at(std::size_t offset) {
        if (offset < m_next) return;
        // With total 24 and offsets 0, 8, 16, the emitted values are 0, 33 and 66, with the next
        // marks at offsets 1, 9 and 17.
        m_last = static_cast<int>(offset * 100 / m_total);
        // (total x (Percent + 1) / 100) + 1, rounded half to even.
        const std::size_t num = m_total * (m_last + 1) + 100;
        std::size_t q = num / 100;
        const std::size_t rem = num % 100;
        if (rem > 50 || (rem == 50 && (q & 1))) ++q;
        m_next = q;
        emit m_des.Progress(m_last);
    }
    int last() const { return m_last; }

private:
    Des& m_des;
    std::size_t m_total;
    std::size_t m_next = 0;
    int m_last = -1;
};

Des::Des(QObject* parent) : QObject(parent) {}

Des::~Des() {
    // Leave no key material behind in freed memory.
    volatile std::uint8_t* p = m_keyBytes.data();
    for (std::size_t i = 0; i < m_keyBytes.size(); ++i)
        p[i] = 0;
    volatile std::uint32_t* s = m_subkeys.data();
    for (std::size_t i = 0; i < m_subkeys.size(); ++i)
        s[i] = 0;
    volatile std::uint8_t* v = m_iv.data();
    for (std::size_t i = 0; i < m_iv.size(); ++i)
        v[i] = 0;
}

void Des::Key(const QString& New_Value) {
    const QByteArray ansi = ansi::fromUnicode(New_Value);
    Block bytes{};
    // Only the first 8 bytes of the ANSI text count, and a shorter text leaves zero bytes behind
    // it.
    std::memcpy(bytes.data(), ansi.constData(), std::min<std::size_t>(ansi.size(), 8));
    // Texts with the same key bytes have the same subkeys: nothing to redo.
    if (bytes == m_keyBytes) return;
    m_keyBytes = bytes;

    // PC1 keeps 56 of the 64 bits: C is the top 28 and D the bottom 28.
    const std::uint64_t cd = permute(qFromBigEndian<std::uint64_t>(bytes.data()), 64, kPC1);
    std::uint32_t c = static_cast<std::uint32_t>(cd >> 28);
    std::uint32_t d = static_cast<std::uint32_t>(cd & 0x0FFFFFFF);
    for (int n = 0; n < 16; ++n) {
        for (int s = 0; s < kShifts[n]; ++s) {
            // A 28-bit left rotation; the shifts add up to 28 over the 16 rounds.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        const std::uint64_t k = permute((std::uint64_t{c} << 28) | d, 56, kPC2);
        std::uint32_t even = 0, odd = 0; // groups for S1, S3, S5, S7 and S2, S4, S6, S8
        for (int g = 0; g < 8; ++g) {
            // Group 0 is the top six of PC2's 48 bits. Even groups fill even's bytes from the top
            // (shifts 24, 16, 8, 0), and odd groups fill odd's bytes in the same way.
            const std::uint32_t group = (k >> (42 - 6 * g)) & 63;
            std::uint32_t& w = (g % 2 == 0) ? even : odd;
            w |= group << (24 - 8 * (g / 2));
        }
        m_subkeys[2 * n] = even;
        m_subkeys[2 * n + 1] = odd;
    }
}

void Des::EncipherBlock(std::uint8_t* block) const {
    // The pointer must reach 8 bytes, read as one big-endian block; there is no chaining here.
    qToBigEndian(rounds<false>(qFromBigEndian<std::uint64_t>(block), m_subkeys), block);
}

void Des::DecipherBlock(std::uint8_t* block) const {
    qToBigEndian(rounds<true>(qFromBigEndian<std::uint64_t>(block), m_subkeys), block);
}

void Des::DecryptByte(std::span<std::uint8_t> bytearray, const QString& key) {
    // An empty key text keeps the subkeys already set.
    if (!key.isEmpty()) Key(key);
    std::uint64_t previous = qFromBigEndian<std::uint64_t>(m_iv.data());
    ProgressMarks progress(*this, bytearray.size());
    // Whole blocks only: a trailing part shorter than 8 bytes stays as it is.
    for (std::size_t offset = 0; offset + 8 <= bytearray.size(); offset += 8) {
        progress.at(offset);
        std::uint8_t* p = bytearray.data() + offset;
        const std::uint64_t cipherBlock = qFromBigEndian<std::uint64_t>(p);
        // Each plain block is the deciphered block XORed with the previous cipher block, starting
        // from the initial chaining value. The cipher block is kept before it is overwritten
        // because the buffer is changed in place.
        qToBigEndian(rounds<true>(cipherBlock, m_subkeys) ^ previous, p);
        previous = cipherBlock;
    }
}

void Des::DecryptByte(QByteArray& bytearray, const QString& key) {
    DecryptByte(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytearray.data()), bytearray.size()),
                key);
}

void Des::EncryptByte(QByteArray& bytearray, const QString& key) {
    if (!key.isEmpty()) Key(key);
    const std::size_t n = bytearray.size();
    // The length is rounded up to whole blocks after 12 leading bytes: n = 5 gives total 24.
    const std::size_t total = (n + 12 + 7) / 8 * 8;
    bytearray.resize(total);
    auto* p = reinterpret_cast<std::uint8_t*>(bytearray.data());
    // The areas overlap, so memmove is needed. The layout becomes: bytes 0–7 random, 8–11 the
    // length n little-endian, then the data, then zero fill up to the block boundary.
    std::memmove(p + 12, p, n);
    std::memset(p + 12 + n, 0, total - 12 - n);
    qToLittleEndian(static_cast<std::uint32_t>(n), p + 8);
    auto* random = QRandomGenerator::global();
    // Two random values below 2^31, each written little-endian.
    qToLittleEndian(random->bounded(0x80000000u), p);
    qToLittleEndian(random->bounded(0x80000000u), p + 4);

    ProgressMarks progress(*this, total);
    std::uint64_t previous = 0;
    for (std::size_t offset = 0; offset < total; offset += 8) {
        progress.at(offset);
        // Each plain block is XORed with the previous cipher block before enciphering, and the
        // result replaces it in place.
        previous = rounds<false>(qFromBigEndian<std::uint64_t>(p + offset) ^ previous, m_subkeys);
        qToBigEndian(previous, p + offset);
    }
    // Marks are only checked at block starts, so the last one can stay below 100 (66 when total is
    // 24); this call reports the end.
    if (progress.last() != 100) emit Progress(100);
}

} // namespace qv
