/*
 * Checks Md5 against the RFC 1321 vectors and against OpenSSL's MD5 as an oracle. It covers text
 * digested as Windows-1250 bytes, data fed in one, two or three MD5Update calls across 64-byte
 * block edges, a length shorter than the buffer, and files on disk. It also pins down how the four
 * result words are exposed as signed numbers, and how LongLeftRotate changes both of its arguments
 * in place. Incremental tests always call MD5Init, then MD5Update, then MD5Final before reading
 * GetValues or digest.
 */
#include "datafile/Md5.h"
#include "datafile/OpensslOracle.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Uppercase hex of the 16 digest bytes in stored order, the form GetValues is compared against.
QString hexOf(const std::array<std::uint8_t, 16>& d) {
    return QByteArray(reinterpret_cast<const char*>(d.data()), d.size()).toHex().toUpper();
}

// Bytes vary with position (i*13+7, wrapping at 256), so a dropped, doubled or misplaced byte
// changes the digest.
Bytes pattern(std::size_t n) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + 7);
    return v;
}

TEST(Md5, TestSuiteOfRfc1321) {
    // RFC 1321, appendix A.5.
    const std::pair<const char*, const char*> suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // Each call must start a fresh digest, since every result is compared with a vector computed
    // on its own.
    Md5 md5; // one instance, reused
    for (const auto& [text, digest] : suite)
        EXPECT_EQ(md5.DigestStrToHexStr(text), digest) << text;
}

TEST(Md5, TextIsDigestedAsAnsiBytes) {
    Md5 md5;
    // 'Ž' is the single byte 0x8E in Windows-1250.
    EXPECT_EQ(md5.DigestStrToHexStr(QStringLiteral("Ž")), "F1663ABA9FFAE5338B6382A24B2E5377");
    EXPECT_EQ(md5.DigestStrToHexStr(QStringLiteral("Žluťoučký kůň")), "BE2AB53B58E7F556F25B5261F2C3BD66");
}

TEST(Md5, BlockBoundariesFedInPieces) {
    // 55 and 56 straddle the point where the padding byte and the 8-byte length stop fitting in
    // the last block (55+1+8 = 64), and 119/120 do the same one block later. 64 and 128 end
    // exactly on a block, and 257*256 = 65792 is a long many-block input.
    for (std::size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 257u * 256u}) {
        const Bytes data = pattern(n);
        const QString expected = hexOf(test::opensslMd5(data));

        Md5 whole;
        whole.MD5Init();
        whole.MD5Update(data);
        whole.MD5Final();
        EXPECT_EQ(whole.GetValues(), expected) << n;

        // Every split into two calls, and three calls at odd boundaries.
        if (n > 300) continue;
        for (std::size_t cut = 0; cut <= n; ++cut) {
            Md5 two;
            two.MD5Init();
            two.MD5Update(std::span(data).first(cut));
            two.MD5Update(std::span(data).subspan(cut));
            two.MD5Final();
            ASSERT_EQ(two.GetValues(), expected) << n << " cut at " << cut;
        }
        for (std::size_t a = 1; a < n; a += 3)
            for (std::size_t b = a; b <= n; b += 5) {
                Md5 three;
                three.MD5Init();
                three.MD5Update(std::span(data).first(a));
                three.MD5Update(std::span(data).subspan(a, b - a));
                // b can equal n, so this last call may get an empty span.
                three.MD5Update(b - a + 1000,
                                std::span(data).subspan(b)); // a length beyond the buffer feeds all of it
                three.MD5Final();
                ASSERT_EQ(three.GetValues(), expected) << n << " cut at " << a << ", " << b;
            }
    }
}

TEST(Md5, UpdateFeedsOnlyTheGivenLength) {
    // How a data file's image is digested: everything but its last 16 bytes.
    Bytes buffer = pattern(1024 + 16);
    Md5 md5;
    md5.MD5Init();
    // Only 1024 of the 1040 bytes are digested: the length argument, not the span size, sets how
    // much is fed.
    md5.MD5Update(buffer.size() - 16, buffer);
    md5.MD5Final();
    EXPECT_EQ(md5.digest(), test::opensslMd5(Bytes(buffer.begin(), buffer.end() - 16)));
}

TEST(Md5, RegistersAreTheDigestWordsAsSignedNumbers) {
    Md5 md5;
    md5.DigestStrToHexStr("abc"); // 90 01 50 98 | 3C D2 4F B0 | D6 96 3F 7D | 28 E1 7F 72
    // RegisterA returns a number, while the others return decimal text. The first word read
    // little-endian is 0x98500190 = 2555380112, which as a signed 32-bit value is 2555380112 -
    // 2^32 = -1739587184.
    EXPECT_EQ(md5.RegisterA(), -1739587184);
    EXPECT_EQ(md5.RegisterB(), "-1336946116");
    EXPECT_EQ(md5.RegisterC(), "2101319382");
    EXPECT_EQ(md5.RegisterD(), "1920983336");

    // What the loader compares: the words, little-endian, as stored after the image.
    const auto d = md5.digest();
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(d.data()), md5.RegisterA());
    EXPECT_EQ(QString::number(qFromLittleEndian<std::int32_t>(d.data() + 4)), md5.RegisterB());
    EXPECT_EQ(QString::number(qFromLittleEndian<std::int32_t>(d.data() + 8)), md5.RegisterC());
    EXPECT_EQ(QString::number(qFromLittleEndian<std::int32_t>(d.data() + 12)), md5.RegisterD());
}

TEST(Md5, LongLeftRotate) {
    struct Case {
        std::int32_t value, bits, rotated, bitsAfter;
    };
    const Case cases[] = {
        {std::int32_t(0x80000001), 1, 3, 1},
        {std::int32_t(0x80000001), 33, 3, 1}, // modulo 32
        {0x12345678, 0, 0x12345678, 0},
        {0x12345678, 32, 0x12345678, 0},
        {0x12345678, 4, 0x23456781, 4},
        {0x12345678, -1, 0x12345678, -1}, // a negative remainder rotates nothing
        {0x12345678, -33, 0x12345678, -1},
    };
    for (Case c : cases) {
        std::int32_t value = c.value, bits = c.bits;
        // Both arguments are taken by reference: value ends rotated, and bits ends as its C++
        // remainder modulo 32, which keeps its sign, so -33 becomes -1. 0x80000001 rotated by 1
        // carries the top bit round and gives 3.
        EXPECT_EQ(Md5::LongLeftRotate(value, bits), c.rotated) << c.value << " by " << c.bits;
        EXPECT_EQ(value, c.rotated);
        EXPECT_EQ(bits, c.bitsAfter);
    }
}

TEST(Md5, DigestOfAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Md5 md5;

    const QString missing = dir.filePath("missing.vqf");
    // A missing file yields an empty string, and the attempt does not create the file.
    EXPECT_EQ(md5.DigestFileToHexStr(missing), QString());
    EXPECT_FALSE(QFile::exists(missing));

    for (int n : {0, 64, 128, 70000}) {
        const QString name = dir.filePath(QString("f%1.bin").arg(n));
        QByteArray content(n, 0);
        for (int i = 0; i < n; ++i)
            content[i] = static_cast<char>('A' + i % 26);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // The contents are ASCII letters, so Latin-1 text read back as Windows-1250 bytes equals
        // the file bytes. 70000 = 1093*64 + 48 also ends in the middle of a block.
        EXPECT_EQ(md5.DigestFileToHexStr(name), md5.DigestStrToHexStr(QString::fromLatin1(content))) << n;
    }
}

} // namespace
} // namespace qv
