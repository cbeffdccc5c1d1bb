// The settings records the service window writes, and the small rules of its
// commands, as pure functions.
#include "service/SettingsPages.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "core/TimeConv.h"
#include "support/LoggingBeginTexts.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(SettingsPages, StandbyBlockBytesAndItsDescendingCrc) {
    const std::int64_t begin = 0x12345678;
    const StandbyBlock b = Standby_Block(100, begin);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(b[2], 0x64);
    EXPECT_EQ(b[3], 0x00);
    EXPECT_EQ((std::vector<std::uint8_t>{b[4], b[5], b[6], b[7]}),
              (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
    // Bytes 7 down to 0 fed to the CRC-8 leave 0; ascending they do not.
    for (const StandbyBlock& block : {b, Standby_Block(60000, 0), Standby_Block(1, 0x7FFFFFFF)}) {
        Crc8 down;
        for (int k = 7; k >= 0; --k)
            down.Do_CRC8(block[static_cast<std::size_t>(k)]);
        EXPECT_EQ(down.acc, 0);
    }
    EXPECT_NE(crc8(b), 0);
    // Only the low 16 bits of the standby time reach the block.
    EXPECT_EQ(Standby_Block(0x12345, 0)[2], 0x45);
    EXPECT_EQ(Standby_Block(0x12345, 0)[3], 0x23);
}

TEST(SettingsPages, LimitsPageRowsAreFourCharactersPaddedWithBlanks) {
    LimitBoxes boxes;
    boxes.Box_Max_ = {QStringLiteral("120"), QString(), QStringLiteral("60"), QStringLiteral("12345")};
    boxes.Box_Min_ = {QStringLiteral("5"), QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("9999")};
    const LimitsPage page = Limits_Page(boxes);
    const std::vector<std::uint8_t> row0(page.begin(), page.begin() + 8);
    EXPECT_EQ(row0, (std::vector<std::uint8_t>{0x31, 0x32, 0x30, 0x20, 0x35, 0x20, 0x20, 0x20}));
    const std::vector<std::uint8_t> row1(page.begin() + 8, page.begin() + 16);
    EXPECT_EQ(row1, (std::vector<std::uint8_t>{0x20, 0x20, 0x20, 0x20, 'x', 0x20, 0x20, 0x20}));
    EXPECT_EQ(page[16], '6');
    EXPECT_EQ(page[17], '0');
    EXPECT_EQ(page[18], 0x20);
    const std::vector<std::uint8_t> row3(page.begin() + 24, page.end());
    EXPECT_EQ(row3, (std::vector<std::uint8_t>{'1', '2', '3', '4', '9', '9', '9', '9'}));
}

TEST(SettingsPages, CheckPageByVersionAndItsAscendingCrc) {
    LimitBoxes boxes;
    boxes.Box_Max_[0] = QStringLiteral("120");
    boxes.Box_Min_[0] = QStringLiteral("5");
    const LimitsPage page = Limits_Page(boxes);
    struct Case {
        int version;
        std::size_t checkBytes, commandBytes;
    };
    for (const Case c : {Case{39, 17, 49}, Case{40, 1, 33}, Case{0, 17, 49}, Case{99, 1, 33}}) {
        const auto check = Limits_Check_Page(page, c.version);
        ASSERT_EQ(check.size(), c.checkBytes) << c.version;
        const auto data = limitsCommandData(page, c.version);
        ASSERT_EQ(data.size(), c.commandBytes) << c.version;
        // Page and check page in ascending order, once, leave the CRC-8 at 0.
        EXPECT_EQ(crc8(data), 0) << c.version;
        if (c.checkBytes == 17) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(check.data()), 16),
                      QByteArray("percpercpercperc"));
        }
    }
}

TEST(SettingsPages, StandbyValueRoundsHalfToEven) {
    const std::pair<const char*, std::int64_t> rows[] = {{"100", 100}, {"2.5", 2}, {"3.5", 4}, {"", 0},
                                                          {"abc", 0},  {"12x", 12}, {" 7 ", 7}};
    for (auto [text, v] : rows)
        EXPECT_EQ(standbySeconds(QString::fromUtf8(text)), v) << text;
}

// The writer sends what an editor could give, and the collector's own value
// back as it came; nothing else.
TEST(SettingsPages, StandbySentIsWhatAnEditorGivesOrTheCollectorsOwn) {
    struct Row {
        const char* text;
        std::int32_t mode;
        std::optional<QString> asRead;
        bool sent;
    };
    const Row rows[] = {
        {"0", 0, std::nullopt, true},          // a fresh collector's minimum and value
        {"0", 0, QStringLiteral("0"), true},
        {"0", 1, std::nullopt, false},         // below every editor's minimum
        {"0", 1, QStringLiteral("0"), true},   // but the collector's own
        {"1", 100, std::nullopt, true},        // the key's lowest
        {"3", 100, std::nullopt, true},        // certification off
        {"60000", 0, std::nullopt, true},
        {"60000", 100, std::nullopt, true},    // the key's highest
        {"60001", 100, std::nullopt, false},
        {"60001", 0, std::nullopt, false},
        {"65535", 0, QStringLiteral("65535"), true},
        {"65535", 0, QStringLiteral("100"), false},
        {"", 0, std::nullopt, false},          // unreadable
        {"", 0, QString(), false},
        {"abc", 0, std::nullopt, false},
        {"12x", 0, std::nullopt, false},
        {"-1", 0, std::nullopt, false},
        {"2.5", 0, std::nullopt, false},
        {"99999999999999999999", 0, std::nullopt, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(standbySendable(QString::fromUtf8(r.text), r.mode, r.asRead), r.sent)
            << r.text << " mode " << r.mode << " as read " << r.asRead.value_or(QStringLiteral("-")).toStdString();
}

TEST(SettingsPages, LoggingBeginReadsTheFormTheWindowWrites) {
    const QDateTime at(QDate(2026, 3, 7), QTime(13, 5, 9));
    for (const char* locale : {"en_US", "hu_HU", "de_DE", "nl_NL"}) {
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        const QString shown = loggingBeginText(at);
        ASSERT_EQ(loggingBegin(shown), at) << locale << " " << shown.toStdString();
        EXPECT_EQ(loggingBegin(QStringLiteral("  ") + shown + QStringLiteral(" ")), at) << locale;
        // A date alone is the start of that day.
        EXPECT_EQ(loggingBegin(vb::ShortDate(at.date())), QDateTime(at.date(), QTime(0, 0))) << locale;
        EXPECT_EQ(loggingBeginSeconds(shown), DateTime_To_Seconds(at.date(), at.time())) << locale;
    }
    QLocale::setDefault(QLocale(QLatin1String("en_US")));
    for (const char* bad : {"", "tomorrow", "13:05:09", "2026-02-30", "3/7/2026 25:00:00"})
        EXPECT_FALSE(loggingBegin(QString::fromUtf8(bad))) << bad;
    QLocale::setDefault(QLocale::c());
}

// Every form a user meets or types keeps its time of day, also where the
// date is written year first (an ISO date reader would take the date and
// drop the rest).
TEST(SettingsPages, LoggingBeginKeepsTheTimeOfDayWhateverTheDateForm) {
    for (const LoggingBeginText& r : kLoggingBeginTexts) {
        QLocale::setDefault(QLocale(QLatin1String(r.locale)));
        EXPECT_EQ(loggingBeginSeconds(QString::fromUtf8(r.text)), r.seconds) << r.locale << " " << r.text;
    }
    // The window writes what it reads back, to the second.
    for (const char* locale : {"sv_SE", "en_GB"}) {
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        const QDateTime at(QDate(2024, 7, 1), QTime(12, 0, 0));
        EXPECT_EQ(loggingBegin(loggingBeginText(at)), at)
            << locale << " " << loggingBeginText(at).toStdString();
    }
    // A date with anything but a time after it is no logging begin.
    QLocale::setDefault(QLocale(QLatin1String("sv_SE")));
    for (const char* bad : {"2024-07-01T12:00:00", "2024-07-01 noon", "2024-07-01 25:00:00", "2024-07-01x"})
        EXPECT_FALSE(loggingBegin(QString::fromUtf8(bad))) << bad;
    QLocale::setDefault(QLocale::c());
}

TEST(SettingsPages, CertificationRepairAndTimeCorrectionRules) {
    struct Cert {
        int version;
        std::int32_t mode;
        std::int16_t request;
        const char* standby;
    };
    for (const Cert c : {Cert{68, 0, 3, "100"}, Cert{68, 500, 3, "100"}, Cert{69, 99, 3, "100"},
                         Cert{69, 100, 4, "3"}, Cert{90, 150, 4, "3"}}) {
        const CertificationChoice choice = certificationChoice(c.version, c.mode);
        EXPECT_EQ(choice.request, c.request) << c.version << "/" << c.mode;
        EXPECT_EQ(choice.standby, QLatin1String(c.standby)) << c.version << "/" << c.mode;
    }
    EXPECT_EQ(repairClamp(3600), 3600);
    EXPECT_EQ(repairData(3600), (std::array<std::uint8_t, 4>{0x10, 0x0E, 0, 0}));
    for (std::int32_t v : {70000, 60000, -5})
        EXPECT_EQ(repairData(repairClamp(v)), (std::array<std::uint8_t, 4>{0x64, 0, 0, 0})) << v;
    EXPECT_EQ(repairClamp(59999), 59999);

    const std::pair<int, const char*> entries[] = {
        {0, "+ 0"}, {1, "+ 1"}, {127, "+ 127"}, {128, "- 1"}, {130, "- 3"}, {255, "- 128"}};
    for (auto [i, text] : entries)
        EXPECT_EQ(timeCorrectionEntry(i), QLatin1String(text)) << i;
}

} // namespace
} // namespace qv::test
