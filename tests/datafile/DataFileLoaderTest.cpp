/*
 * Tests the data file loader: page-number arithmetic, checks on length and header, plain and
 * enciphered loading, each refusal with its outcome and fault, the memory-mode check, the header
 * note, image replacement, record unpacking and key parsing. The fixtures build a collector image
 * and write it either plain or enciphered with a test key. checkDataFile takes its buffer by
 * reference and deciphers it in place, so every case checks a copy of its file. Damaged files are
 * made by editing bytes after enciphering. Through sealed, they can also be edited before
 * enciphering, so that the digest still fits the damage.
 */
#include "datafile/DataFileLoader.h"
#include "datafile/DataFileLoaderFixtures.h"

#include "core/Crc.h"
#include "core/MemoryImage.h"
#include "core/RawRecord.h"

#include <functional>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::encipheredFile;
using test::plainFile;
using test::testDataFileKey;

// Views the array's bytes as unsigned without copying. The span is valid only while the array
// lives and is left unchanged.
std::span<const std::uint8_t> bytesOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.data()), static_cast<std::size_t>(a.size())};
}

// Toggles one bit of the byte at the given index, bit 0 unless told otherwise. The index must lie
// inside the array.
void flipBit(QByteArray& a, qsizetype at, int bit = 0) {
    a[at] = static_cast<char>(a[at] ^ (1 << bit));
}

// The page number counts the 256-byte record pages after the header page, rounding halves to even.
// For example, 896 bytes is 3.5 pages, which is 2.5 after the header and rounds to 2. Likewise
// 1152 bytes is 3.5 after the header and rounds to 4, while 784 bytes gives 2.06 and rounds to 2.
TEST(DataFileLoader, PageNumberOfLengthRoundsHalvesToEven) {
    EXPECT_EQ(pageNumberOfLength(896), 2);
    EXPECT_EQ(pageNumberOfLength(1152), 4);
    EXPECT_EQ(pageNumberOfLength(200), 0);
    EXPECT_EQ(pageNumberOfLength(256), 0);
    EXPECT_EQ(pageNumberOfLength(65'792), 256);
    EXPECT_EQ(pageNumberOfLength(65'808), 256); // the digest does not count
    EXPECT_EQ(pageNumberOfLength(3 * 256 + 16), 2);
}

// Every sound file, plain or enciphered, from header only up to 256 record pages, must load with
// 16 records per page numbered from 1 and with the fixture's note. The case names count the header
// page, so "257 pages" means page number 256.
TEST(DataFileLoader, SoundFilesLoadInBothKinds) {
    struct Case {
        const char* name;
        QByteArray file;
        bool enciphered;
        int pages;
    };
    const Case cases[] = {
        {"plain, header only", plainFile(0), false, 0},
        {"plain, 3 pages", plainFile(3), false, 3},
        {"plain, 257 pages", plainFile(256), false, 256},
        {"enciphered, header only", encipheredFile(0), true, 0},
        {"enciphered, 3 pages", encipheredFile(3), true, 3},
        {"enciphered, 257 pages", encipheredFile(256), true, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy is needed because the cases are const and checkDataFile may decipher the bytes in
        // place.
        QByteArray bytes = c.file;
        const DataFileCheck r = checkDataFile(bytes, testDataFileKey());
        ASSERT_EQ(r.outcome, DataFileOutcome::Ok);
        EXPECT_EQ(r.enciphered, c.enciphered);
        EXPECT_EQ(r.pageNumber, c.pages);
        EXPECT_EQ(r.imageLength, static_cast<std::size_t>((c.pages + 1) * 256));
        EXPECT_EQ(r.firstRecord, 1);
        EXPECT_EQ(r.lastRecord, c.pages * 16);
        // Deciphered in place: the image is the plain file's.
        EXPECT_EQ(bytes.left(static_cast<qsizetype>(r.imageLength)), plainFile(c.pages));
        EXPECT_EQ(r.note.characters, QStringLiteral("Night round"));
        EXPECT_TRUE(r.note.good);
    }
}

// Every way a file can be refused, and the outcome the window turns into its message.
TEST(DataFileLoader, DamagedFilesAreRefused) {
    using O = DataFileOutcome;
    using F = DataFileFault;
    const DataFileKey key = testDataFileKey();
    // These are two keys that each differ from the test key in one part: the key text, or the last
    // digit of the chaining value. Each must fail at the digest and not sooner.
    const DataFileKey otherKey =
        parseDataFileKey(QStringLiteral("Qv-Test2"), QStringLiteral("0F1E2D3C4B5A6978"));
    const DataFileKey otherIv = parseDataFileKey(key.key, QStringLiteral("0F1E2D3C4B5A6979"));
    // Returns an edited copy of a file and leaves the argument untouched, so several cases can
    // start from the same fixture.
    auto edited = [](QByteArray a, const std::function<void(QByteArray&)>& f) {
        f(a);
        return a;
    };
    // An enciphered file whose deciphered image is damaged but whose digest fits it.
    auto sealed = [&](const std::function<void(QByteArray&)>& f) {
        // The plain image is edited first and then enciphered, so the digest is computed over the
        // damaged bytes. The check then passes the digest and must find the fault in the image
        // itself.
        return tools::encipheredDataFile(edited(plainFile(2), f), key.key, key.chainingValue);
    };
    struct Case {
        const char* name;
        QByteArray file;
        DataFileKey key;
        O outcome;
        F fault;
    };
    // Size cases are refused from length alone: below 8 bytes, an enciphered file below 24 bytes,
    // or longer than 257 pages, plus a 16-byte digest only when enciphered. Length faults come
    // from a plain length that is not whole pages, a plain file with a digest-sized tail, or an
    // enciphered file cut by a block or missing its digest.
    const Case cases[] = {
        {"empty", QByteArray(), key, O::Empty, F::None},
        {"shorter than magic and page number", plainFile(0).left(7), key, O::SizeOutOfBounds, F::None},
        {"three bytes", QByteArray("\x55\xAA\xAA", 3), key, O::SizeOutOfBounds, F::None},
        {"enciphered, shorter than 24 bytes", encipheredFile(0).left(23), key, O::SizeOutOfBounds, F::None},
        {"plain, 258 pages", plainFile(256) + QByteArray(256, '\0'), key, O::SizeOutOfBounds, F::None},
        {"plain, one byte over 257 pages", plainFile(256) + QByteArray(1, '\0'), key, O::SizeOutOfBounds,
         F::None},
        {"enciphered, one byte over", encipheredFile(256) + QByteArray(1, '\0'), key, O::SizeOutOfBounds,
         F::None},
        {"enciphered, 258 pages", encipheredFile(256) + QByteArray(256, '\0'), key, O::SizeOutOfBounds,
         F::None},
        {"plain, truncated in a record page", plainFile(3).left(3 * 256 + 100), key, O::Damaged, F::Length},
        {"plain, 896 bytes (page number 2 by rounding)", plainFile(3).left(896), key, O::Damaged, F::Length},
        {"plain, 1152 bytes (page number 4 by rounding)", plainFile(4).left(1152), key, O::Damaged,
         F::Length},
        {"plain, 200 bytes (page number 0 by rounding)", plainFile(0).left(200), key, O::Damaged, F::Length},
        {"plain, digest-sized tail", plainFile(2) + QByteArray(16, '\0'), key, O::Damaged, F::Length},
        {"enciphered, truncated by a block", encipheredFile(2).chopped(8), key, O::Damaged, F::Length},
        {"enciphered, digest missing", encipheredFile(2).chopped(16), key, O::Damaged, F::Length},
        {"enciphered, no key set", encipheredFile(2), DataFileKey{}, O::NoKey, F::None},
        {"enciphered, wrong key", encipheredFile(2), otherKey, O::Damaged, F::Digest},
        {"enciphered, wrong chaining value", encipheredFile(2), otherIv, O::Damaged, F::Digest},
        {"enciphered, bit flipped in a record page",
         edited(encipheredFile(2), [](QByteArray& a) { flipBit(a, 600); }), key, O::Damaged, F::Digest},
        {"enciphered, bit flipped in the digest",
         edited(encipheredFile(2), [](QByteArray& a) { flipBit(a, 770, 7); }), key, O::Damaged, F::Digest},
        {"enciphered, bit flipped in the first block",
         edited(encipheredFile(2), [](QByteArray& a) { flipBit(a, 3, 4); }), key, O::Damaged, F::Digest},
        {"enciphered, image without magic", sealed([](QByteArray& a) { a[1] = 0; }), key, O::Damaged,
         F::Magic},
        {"plain, byte 5 not the complement of byte 4",
         edited(plainFile(2), [](QByteArray& a) { flipBit(a, 5); }), key, O::Damaged, F::CheckBytes},
        {"plain, byte 7 not the complement of byte 6",
         edited(plainFile(2), [](QByteArray& a) { flipBit(a, 7, 6); }), key, O::Damaged, F::CheckBytes},
        {"enciphered, wrong check byte", sealed([](QByteArray& a) { a[7] = a[6]; }), key, O::Damaged,
         F::CheckBytes},
        {"plain, header gives 3 pages, file holds 2",
         edited(plainFile(2), [](QByteArray& a) { a[6] = 3, a[7] = static_cast<char>(~3); }), key, O::Damaged,
         F::PageNumber},
        {"plain, header gives 258 pages",
         edited(plainFile(2),
                [](QByteArray& a) {
                    // Bytes 4 and 6 hold the page number's high and low byte, and bytes 5 and 7
                    // hold their complements. Here 1 and 2 give 258 with correct check bytes, so
                    // only the page-number check can refuse the file.
                    a[4] = 1, a[5] = static_cast<char>(~1), a[6] = 2, a[7] = static_cast<char>(~2);
                }),
         key, O::Damaged, F::PageNumber},
        {"enciphered, header gives 1 page, file holds 2",
         sealed([](QByteArray& a) { a[6] = 1, a[7] = static_cast<char>(~1); }), key, O::Damaged,
         F::PageNumber},
    };
    // Each case must be refused with exactly the outcome and the fault it gives, and ok() must be
    // false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.file;
        const DataFileCheck r = checkDataFile(bytes, c.key);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.fault, c.fault);
        EXPECT_FALSE(r.ok());
    }
}

// These files are refused for their length, including one that is not a whole number of cipher
// blocks, or for lack of a key. They must come back unchanged, since deciphering in place is
// reached only after these checks.
TEST(DataFileLoader, OutOfBoundsAndKeylessFilesAreNeitherDecipheredNorTouched) {
    for (QByteArray file : {encipheredFile(256) + QByteArray(8, '\0'), encipheredFile(1).left(16),
                            encipheredFile(1).chopped(3)}) {
        const QByteArray before = file;
        checkDataFile(file, testDataFileKey());
        EXPECT_EQ(file, before);
    }
    QByteArray file = encipheredFile(1);
    const QByteArray before = file;
    EXPECT_EQ(checkDataFile(file, DataFileKey{}).outcome, DataFileOutcome::NoKey);
    EXPECT_EQ(file, before);
}

// lengthOutcome judges a byte count before any byte is read. A count of 0 is Empty, and 8 up to
// 65808 (257 pages and a 16-byte digest) passes. Anything shorter or longer, including sizes past
// 32 bits, is SizeOutOfBounds.
TEST(DataFileLoader, LengthOutcomeBeforeReading) {
    EXPECT_EQ(lengthOutcome(0), DataFileOutcome::Empty);
    EXPECT_EQ(lengthOutcome(7), DataFileOutcome::SizeOutOfBounds);
    EXPECT_EQ(lengthOutcome(8), DataFileOutcome::Ok);
    EXPECT_EQ(lengthOutcome(65'808), DataFileOutcome::Ok);
    EXPECT_EQ(lengthOutcome(65'809), DataFileOutcome::SizeOutOfBounds);
    EXPECT_EQ(lengthOutcome(std::int64_t{1} << 40), DataFileOutcome::SizeOutOfBounds);
}

// For each page number from 0 to 256, bytes 4 and 6 take its high and low byte after the magic,
// and bytes 5 and 7 take their complements. For example, 256 gives 01 FE 00 FF. Breaking one
// complement bit must then give CheckBytes rather than any other fault.
TEST(DataFileLoader, CheckBytesPassEveryPageNumberWithComplements) {
    std::array<std::uint8_t, 256> header{0x55, 0xAA, 0xAA, 0x55};
    for (int p = 0; p <= 256; ++p) {
        header[4] = static_cast<std::uint8_t>(p >> 8);
        header[5] = static_cast<std::uint8_t>(~header[4]);
        header[6] = static_cast<std::uint8_t>(p & 0xFF);
        header[7] = static_cast<std::uint8_t>(~header[6]);
        ASSERT_EQ(checkHeader(header, p), DataFileFault::None) << p;
        header[7] ^= 0x80;
        ASSERT_EQ(checkHeader(header, p), DataFileFault::CheckBytes) << p;
    }
    // A short page reads missing bytes as 0: no magic.
    EXPECT_EQ(checkHeader(std::span<const std::uint8_t>(header).first(3), 0), DataFileFault::Magic);
}

// checkMemoryImage judges an image already in memory from a page count that includes the header
// page. So 5 means page number 4, with records up to 64. Nothing is deciphered, imageLength stays
// 0, and the image must be left as it was.
TEST(DataFileLoader, MemoryModeChecksTheImageInPlace) {
    Memory_Image image;
    replaceImage(image, bytesOf(plainFile(4)));
    const Memory_Image before = image;

    const DataFileCheck ok = checkMemoryImage(image.bytes(), 5);
    EXPECT_EQ(ok.outcome, DataFileOutcome::Ok);
    EXPECT_EQ(ok.pageNumber, 4);
    EXPECT_EQ(ok.lastRecord, 64);
    EXPECT_EQ(ok.imageLength, 0u);
    EXPECT_EQ(ok.note.characters, QStringLiteral("Night round"));

    // A count one short or one over the header's page number is a page-number fault, while 0 and
    // 258 are refused as out of bounds.
    EXPECT_EQ(checkMemoryImage(image.bytes(), 4).fault, DataFileFault::PageNumber);
    EXPECT_EQ(checkMemoryImage(image.bytes(), 6).fault, DataFileFault::PageNumber);
    EXPECT_EQ(checkMemoryImage(image.bytes(), 0).outcome, DataFileOutcome::SizeOutOfBounds);
    EXPECT_EQ(checkMemoryImage(image.bytes(), 258).outcome, DataFileOutcome::SizeOutOfBounds);
    EXPECT_EQ(image, before);

    image.Header_Block()[0] = 0x54; // a download whose header page does not begin with the magic
    EXPECT_EQ(checkMemoryImage(image.bytes(), 5).fault, DataFileFault::Magic);
}

// A header page with the note bytes given; the CRC-8 byte computed right or
// stored as given.
std::array<std::uint8_t, 256> noteHeader(const std::vector<std::uint8_t>& lengthAndChars,
                                         std::optional<std::uint8_t> crc = std::nullopt) {
    // Builds a zeroed header page with the note's length byte at 0x60, the characters after it and
    // the CRC-8 byte straight after them. The CRC starts from the length byte minus one, then
    // takes each character. For {4,'A','b','1'} it runs over 3, 'A', 'b' and '1' and is stored at
    // 0x64. The vector must not be empty.
    std::array<std::uint8_t, 256> h{};
    for (std::size_t i = 0; i < lengthAndChars.size(); ++i)
        h[0x60 + i] = lengthAndChars[i];
    Crc8 c;
    c.Do_CRC8(static_cast<std::uint8_t>(lengthAndChars[0] - 1));
    for (std::size_t i = 1; i < lengthAndChars.size(); ++i)
        c.Do_CRC8(lengthAndChars[i]);
    h[0x60 + lengthAndChars.size()] = crc.value_or(c.acc);
    return h;
}

// The length byte N counts itself, so N - 1 characters follow. Byte 128 shows as the euro sign,
// and 160 to 255 as the Latin-1 characters of the same value. The first refused byte shows as '?',
// reading stops there, and the note is not good.
TEST(DataFileLoader, NoteCharactersAndCrc) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes; // length byte N, then N - 1 characters
        QString shown;
        bool good;
    };
    const Case cases[] = {
        {"plain text", {4, 'A', 'b', '1'}, QStringLiteral("Ab1"), true},
        {"empty note", {1}, QString(), true},
        {"accepted 0, 10, 13",
         {6, 'a', 0, 10, 13, 'z'},
         QStringLiteral("a") + QChar(0) + QStringLiteral("\n\rz"),
         true},
        {"accepted 128 and 160-255", {4, 128, 160, 0xE1}, QStringLiteral("\u20AC\u00A0\u00E1"), true},
        {"ESC refused", {4, 'a', 27, 'b'}, QStringLiteral("a?"), false},
        {"150 refused", {4, 'a', 150, 'b'}, QStringLiteral("a?"), false},
        {"129 refused first", {3, 129, 'b'}, QStringLiteral("?"), false},
        {"31 refused", {2, 31}, QStringLiteral("?"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeaderNote n = readHeaderNote(noteHeader(c.bytes));
        EXPECT_EQ(n.characters, c.shown);
        EXPECT_EQ(n.good, c.good);
    }
    // A wrong CRC byte leaves the note shown but not good.
    const HeaderNote bad = readHeaderNote(noteHeader({4, 'A', 'b', '1'}, 0x00));
    EXPECT_EQ(bad.characters, QStringLiteral("Ab1"));
    EXPECT_FALSE(bad.good);
}

// A length byte above 0x7C is out of range. The note then reads as '?' and the first 16
// characters, and it is not good. Byte 0x60 + i holds 'a' + i mod 26, so those characters are 'b'
// to 'q', 17 in all with the '?'.
TEST(DataFileLoader, NoteLengthOutOfRangeReadsSixteenCharacters) {
    std::array<std::uint8_t, 256> h{};
    h[0x60] = 0x7D; // count 124
    for (int i = 1; i <= 124; ++i)
        h[0x60 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('a' + i % 26);
    const HeaderNote n = readHeaderNote(h);
    ASSERT_EQ(n.characters.size(), 17);
    EXPECT_EQ(n.characters.front(), QLatin1Char('?'));
    EXPECT_EQ(n.characters.mid(1), QStringLiteral("bcdefghijklmnopq"));
    EXPECT_FALSE(n.good);

    // 0x7C is the largest length read as given, and it yields 123 characters. 0xFF is out of range
    // like 0x7D.
    h[0x60] = 0x7C; // count 123: read as it is
    EXPECT_EQ(readHeaderNote(h).characters.size(), 123);
    h[0x60] = 0xFF;
    EXPECT_EQ(readHeaderNote(h).characters.size(), 17);
    // Length byte 0: no character read; the CRC takes 0xFF then byte 0x61.
    std::array<std::uint8_t, 256> zero{};
    EXPECT_TRUE(readHeaderNote(zero).characters.isEmpty());
    zero[0x61] = 0x00;
    // Length byte 0 makes the CRC's first byte 0 - 1, which wraps to 0xFF. The right CRC byte is
    // therefore CRC-8 of 0xFF alone, stored at 0x61 straight after the length byte.
    Crc8 c;
    c.Do_CRC8(0xFF);
    zero[0x61] = c.acc;
    EXPECT_TRUE(readHeaderNote(zero).good);
}

// After a 257-page image, a 2-page one must leave an image equal to a fresh one holding only those
// 512 bytes. So replaceImage clears everything beyond the new data.
TEST(DataFileLoader, ReplaceImageLeavesNothingOfTheEarlierOne) {
    Memory_Image image;
    replaceImage(image, bytesOf(plainFile(256)));
    const QByteArray small = plainFile(1);
    replaceImage(image, bytesOf(small));
    Memory_Image expected;
    expected.store(0, bytesOf(small));
    EXPECT_EQ(image, expected);
}

// unpackRecords copies the first pages * 16 record slots of the image into the table and sets
// every later entry to all 0xAA, whose CRC fails. Filling the table from a 256-page image first
// proves that the 2-page unpack overwrites every entry up to 4096.
TEST(DataFileLoader, UnpackFillsTheLoadedPagesAndLeavesNothingOfAnEarlierCollector) {
    // An earlier, larger image's records, sound ones.
    Raw_Records records;
    Memory_Image earlier;
    replaceImage(earlier, bytesOf(plainFile(256)));
    unpackRecords(records, earlier, 256);
    ASSERT_TRUE(records.record(33)->crcOk());
    ASSERT_TRUE(records.record(4096)->crcOk());

    Raw_Record notRead;
    notRead.bytes.fill(0xAA); // as the program start leaves them
    Memory_Image image;
    replaceImage(image, bytesOf(plainFile(2)));
    unpackRecords(records, image, 2);
    for (int n = 1; n <= 32; ++n) {
        const auto slot = image.record(n);
        ASSERT_TRUE(std::equal(slot.begin(), slot.end(), records.record(n)->bytes.begin())) << n;
    }
    for (int n = 33; n <= 4096; ++n)
        ASSERT_EQ(*records.record(n), notRead) << n;
    EXPECT_FALSE(notRead.crcOk());

    unpackRecords(records, image, 999); // never past the table
    // A negative page count leaves the table at all 0xAA, as record 1 shows, even though the call
    // before it had filled the table.
    unpackRecords(records, image, -1);
    EXPECT_EQ(*records.record(1), notRead);
}

// The key text is kept as given. The chaining value is read as 16 hex digits in either letter
// case, with surrounding spaces ignored, into 8 bytes. "unknown" as chaining value still sets the
// key.
TEST(DataFileLoader, KeyFromSettingsTexts) {
    using Fault = DataFileKey::Fault;
    const DataFileKey k = parseDataFileKey(QStringLiteral("Qv-Test1"), QStringLiteral(" 0f1E2d3C4b5A6978 "));
    EXPECT_EQ(k.key, QStringLiteral("Qv-Test1"));
    EXPECT_EQ(k.chainingValue, (Des::Block{0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78}));
    const DataFileKey noIv = parseDataFileKey(QStringLiteral("Qv-Test1"), QStringLiteral("unknown"));
    EXPECT_TRUE(noIv.isSet());
    EXPECT_EQ(noIv.chainingValue, Des::Block{});
    // A key of another length is the collectors' own: filled up or cut by
    // the cipher, never refused.
    for (const char* other : {"abc", "Qv-Test12"})
        EXPECT_TRUE(parseDataFileKey(QString::fromUtf8(other), QStringLiteral("0011223344556677")).isSet()) << other;
    // Not given is no fault; a chaining value that is not 16 hex digits sets
    // no key at all and says so.
    struct Case {
        const char* key;
        const char* chaining;
        Fault fault;
    };
    // An empty key or an empty chaining value sets no key, with no fault. A chaining value that is
    // too short, holds a non-hex digit or starts with 0x gives Fault::ChainingValue.
    for (const Case c : {Case{"", "0011223344556677", Fault::None}, Case{"unknown", "", Fault::None},
                         Case{"Qv-Test1", "0011", Fault::ChainingValue},
                         Case{"Qv-Test1", "00112233445566XY", Fault::ChainingValue},
                         Case{"Qv-Test1", "0x112233445566778", Fault::ChainingValue}}) {
        const DataFileKey bad = parseDataFileKey(QString::fromUtf8(c.key), QString::fromUtf8(c.chaining));
        EXPECT_FALSE(bad.isSet()) << c.key << " " << c.chaining;
        EXPECT_EQ(bad.fault, c.fault) << c.key << " " << c.chaining;
    }
}

} // namespace
} // namespace qv
