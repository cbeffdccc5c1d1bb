#include "RegisterFixtures.h"
#include "platform/AnsiCodec.h"
#include "register/Entlist_Item.h"
#include "register/Entlisting.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qv::test {
namespace {

TEST(EntlistItem, CheckTextHoldsEveryFieldAtItsFullLength) {
    Entlist_Item e = entry(7, romId(1, 1), QStringLiteral("Kapu"), QStringLiteral("x"));
    const QString t = Entlist_Crc_Text(e);
    EXPECT_EQ(t.size(), 79);
    EXPECT_EQ(t, QStringLiteral("007") + e.ID + QStringLiteral("20240305140709") +
                     QStringLiteral("Kapu            ") + QStringLiteral("x").leftJustified(30));
    e.Number = 1234;
    EXPECT_EQ(Entlist_Crc_Text(e).size(), 80);
    EXPECT_EQ(format000(5), QStringLiteral("005"));
    EXPECT_EQ(format000(1234), QStringLiteral("1234"));
    EXPECT_EQ(format000(-5), QStringLiteral("-005"));
}

TEST(EntlistItem, ChecksumIsOverTheCodePageBytes) {
    // "ő" is 0xF5 in Windows-1250: the checksum must see that byte, not UTF-8 or Latin-1.
    Entlist_Item e = entry(1, romId(1, 1), QStringLiteral("ő"));
    QByteArray bytes = QByteArray("001") + e.ID.toLatin1() + "20240305140709" + QByteArray("\xF5") +
                       QByteArray(15, ' ') + QByteArray("els\xF5 emelet").leftJustified(30, ' ');
    EXPECT_EQ(entryCrc(e),
              crc8(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size())));
}

TEST(EntlistItem, RecordLayout) {
    const Entlist_Item e =
        entry(258, QStringLiteral("A200000001B81C02"), QStringLiteral("Tűz"), QStringLiteral("ű"));
    const QByteArray r = encodeRecord(e);
    ASSERT_EQ(r.size(), 80);
    EXPECT_EQ(r.left(2), QByteArray("\x02\x01", 2));
    EXPECT_EQ(r.mid(2, 16), QByteArray("A200000001B81C02"));
    EXPECT_EQ(r.mid(18, 16), QByteArray("T\xFBz").leftJustified(16, ' '));
    EXPECT_EQ(r.mid(34, 30), QByteArray("\xFB").leftJustified(30, ' '));
    EXPECT_EQ(r.mid(64, 14), QByteArray("20240305140709"));
    EXPECT_EQ(static_cast<std::uint8_t>(r[78]), e.Crc & 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(r[79]), e.Crc >> 8);
    EXPECT_EQ(decodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(r.constData()), 80)), e);
}

TEST(EntlistItem, AnyRecordDecodesAndEncodesToTheSameBytes) {
    QByteArray r(80, '\0');
    for (int k = 0; k < 80; ++k)
        r[k] = static_cast<char>(k * 37 + 128);
    const auto item = decodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(r.constData()), 80));
    EXPECT_EQ(encodeRecord(item), r);
}

// The start check tells a sound entry from its record's bytes: the same
// checksum as the decoded entry's check text, whatever the bytes (code-page
// holes, negative numbers, blanks and letters in the date).
TEST(EntlistItem, RecordChecksumEqualsTheDecodedEntrys) {
    std::vector<std::array<std::uint8_t, Entlist_Item::kRecordSize>> records;
    std::array<std::uint8_t, Entlist_Item::kRecordSize> r{};
    for (int seed = 0; seed < 64; ++seed) {
        for (std::size_t k = 0; k < r.size(); ++k)
            r[k] = static_cast<std::uint8_t>((seed * 97 + k * 31 + (k * k) % 13) & 0xFF);
        records.push_back(r);
    }
    r.fill(0x81); // bytes the code page leaves undefined
    records.push_back(r);
    r.fill(' ');
    r[0] = 0x00;
    r[1] = 0x80; // -32768
    records.push_back(r);
    const QByteArray sound = encodeRecord(entry(7, QStringLiteral("2D00000012345601")));
    records.emplace_back();
    std::copy(sound.begin(), sound.end(), records.back().begin());
    for (const auto& rec : records) {
        const Entlist_Item e = decodeRecord(rec);
        EXPECT_EQ(recordCrc(rec), entryCrc(e)) << e.Number;
    }
    // Entries as windows fill them (short, long, characters the code page
    // lacks): the checksum is that of the check text's bytes.
    Entlist_Item e = entry(-12, QStringLiteral("2D000000123456"), QStringLiteral("Főkapu \u20AC \u4E2D"),
                           QString(40, QLatin1Char('x')));
    e.Date.Month = QStringLiteral("7");
    e.Date.Year = QStringLiteral("202612");
    const QByteArray text = ansi::fromUnicode(Entlist_Crc_Text(e));
    EXPECT_EQ(entryCrc(e), crc8(std::span(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                          static_cast<std::size_t>(text.size()))));
}

TEST(EntlistItem, IdChecksum) {
    EXPECT_TRUE(idChecksumHolds(QStringLiteral("A200000001B81C02"))); // the 1-Wire reference ROM
    EXPECT_TRUE(idChecksumHolds(QStringLiteral("a200000001b81c02")));
    EXPECT_FALSE(idChecksumHolds(QStringLiteral("A300000001B81C02")));
    EXPECT_FALSE(idChecksumHolds(QStringLiteral("0123456789ABCDEF")));
    EXPECT_TRUE(idChecksumHolds(romId(0x01, 0x123456)));
    // No digits read as zero, and the CRC-8 of seven zero bytes is zero.
    EXPECT_TRUE(idChecksumHolds(QString(16, QLatin1Char(' '))));
}

TEST(EntlistItem, DeletedMarksOfEveryLanguage) {
    for (const char* id : {"Törölve         ", "Zmazané:        ", "Sters           ", "Verwijderd      "})
        EXPECT_TRUE(isDeletedId(QString::fromUtf8(id))) << id;
    EXPECT_FALSE(isDeletedId(QStringLiteral("A200000001B81C02")));
    EXPECT_FALSE(isDeletedId(QStringLiteral("Torolve")));
    // Whatever the language table holds as text 409 is recognised.
    const auto& table = LanguageTable::builtIn();
    for (int base = 0; base <= 4000; base += 1000) {
        if (table.has(base + 409)) {
            EXPECT_TRUE(isDeletedId(table.text(base + 409))) << base;
        }
    }
}

TEST(EntlistItem, FixedTextPadsCutsAndKeepsOnlyWhatTheFileCanHold) {
    EXPECT_EQ(fixedText(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    EXPECT_EQ(fixedText(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(fixedText(QStringLiteral("ő€"), 2), QStringLiteral("ő€"));
    EXPECT_EQ(fixedText(QStringLiteral("中"), 2), QStringLiteral("? "));
}

} // namespace
} // namespace qv::test
