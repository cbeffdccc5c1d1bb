/*
 * Checks conversion between a 32-bit seconds count and shown wall time under a summer-time rule.
 * The count is standard time, and from the last Sunday of March at standard hour 2 until the last
 * Sunday of October at standard hour 1 the shown time is one hour later. Seconds_To_DateTime
 * yields text fields, Is_Summer_Time decides by date and standard hour, and DateTime_To_Seconds
 * goes back, subtracting the hour in summer. The helper plain computes expected counts with no
 * summer correction.
 */
#include "core/TimeConv.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

QString text(const Date_Text& d) {
    return d.Year + "-" + d.Month + "-" + d.Day + " " + d.Hour + ":" + d.Minute + ":" + d.Second;
}

// Standard-time count of a wall date, without any summer correction.
std::int32_t plain(int y, int mo, int d, int h, int mi, int s) {
    // Days since 1970-01-01 times 86400 plus the time of day; for example 2024-03-31 01:00:00
    // gives 19813 × 86400 + 3600 = 1711846800.
    return static_cast<std::int32_t>(QDate(1970, 1, 1).daysTo(QDate(y, mo, d)) * 86400 + h * 3600 + mi * 60 + s);
}

TEST(TimeConv, SecondsToDateTimeWorkedValues) {
    // 1000000000 falls in September, so its shown hour is one later than the standard count gives;
    // a negative count shows the epoch itself.
    const struct {
        std::int32_t secs;
        const char* shown;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {1000000000, "2001-09-09 02:46:40"},
        {2147483647, "2038-01-19 03:14:07"},
        {plain(2024, 3, 31, 1, 59, 59), "2024-03-31 01:59:59"},
        {plain(2024, 3, 31, 2, 0, 0), "2024-03-31 03:00:00"},
        {plain(2024, 10, 27, 0, 59, 59), "2024-10-27 01:59:59"},
        {plain(2024, 10, 27, 1, 0, 0), "2024-10-27 01:00:00"},
        // Months ending on a Sunday: 2015-03-29 and 2020-03-29 are last Sundays;
        // 2016-10-30 and 2022-10-30 too; 2021-10-31 is a Sunday on the 31st.
        {plain(2015, 3, 29, 1, 59, 59), "2015-03-29 01:59:59"},
        {plain(2015, 3, 29, 2, 0, 0), "2015-03-29 03:00:00"},
        {plain(2021, 10, 31, 0, 59, 59), "2021-10-31 01:59:59"},
        {plain(2021, 10, 31, 1, 0, 0), "2021-10-31 01:00:00"},
        {plain(2026, 3, 29, 2, 0, 0), "2026-03-29 03:00:00"},
        {plain(2026, 3, 31, 12, 0, 0), "2026-03-31 13:00:00"},
        {-5, "1970-01-01 00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(Seconds_To_DateTime(c.secs)), c.shown) << c.secs;
}

TEST(TimeConv, EveryLeapDayAndYearEnd) {
    for (int y = 1970; y <= 2037; ++y) {
        const QDate dec31(y, 12, 31);
        EXPECT_EQ(text(Seconds_To_DateTime(plain(y, 12, 31, 12, 0, 0))), dec31.toString("yyyy-MM-dd") + " 12:00:00");
        if (QDate::isLeapYear(y)) {
            EXPECT_EQ(text(Seconds_To_DateTime(plain(y, 2, 29, 0, 0, 0))), QString("%1-02-29 00:00:00").arg(y));
            EXPECT_EQ(text(Seconds_To_DateTime(plain(y, 3, 1, 0, 0, 0))), QString("%1-03-01 00:00:00").arg(y));
        }
    }
    // Every day of a leap and a common year, at noon in winter time.
    for (int y : {2023, 2024}) {
        for (QDate d(y, 1, 1); d.year() == y; d = d.addDays(1)) {
            // At 00:30 standard time the summer hour moves the shown time to 01:30 at most, so the
            // shown date always equals the written date.
            const Date_Text t = Seconds_To_DateTime(plain(y, d.month(), d.day(), 0, 30, 0));
            EXPECT_EQ(t.date(), d) << d.toString().toStdString();
        }
    }
}

TEST(TimeConv, SummerTimeSwitchInstants) {
    // Hour is the standard-time hour: on the October switch day hour 0 is still summer and hour 1
    // is not.
    const struct {
        QDate date;
        int hour;
        bool summer;
    } cases[] = {
        {QDate(2024, 3, 31), 1, false}, {QDate(2024, 3, 31), 2, true},  {QDate(2024, 3, 30), 23, false},
        {QDate(2024, 10, 27), 0, true}, {QDate(2024, 10, 27), 1, false}, {QDate(2024, 10, 26), 23, true},
        // March and October ending on a Sunday.
        {QDate(2019, 3, 31), 1, false}, {QDate(2019, 3, 31), 2, true},  {QDate(2019, 3, 30), 12, false},
        {QDate(2021, 10, 31), 0, true}, {QDate(2021, 10, 31), 1, false}, {QDate(2021, 10, 30), 12, true},
        // The 25th as the last Sunday.
        {QDate(2029, 3, 25), 1, false}, {QDate(2029, 3, 25), 2, true},  {QDate(2026, 10, 25), 0, true},
        {QDate(2026, 10, 25), 1, false},
        {QDate(2024, 4, 1), 0, true},   {QDate(2024, 9, 30), 23, true}, {QDate(2024, 11, 1), 0, false},
        {QDate(2024, 2, 29), 12, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_Summer_Time(c.date, c.hour), c.summer) << c.date.toString().toStdString() << " " << c.hour;
}

TEST(TimeConv, DateTimeToSeconds) {
    EXPECT_EQ(DateTime_To_Seconds(QDate(1970, 1, 1), QTime(0, 0)), 0);
    EXPECT_EQ(DateTime_To_Seconds(QDate(2024, 7, 1), QTime(12, 0)), plain(2024, 7, 1, 12, 0, 0) - 3600);
    EXPECT_EQ(DateTime_To_Seconds(QDate(2024, 3, 31), QTime(1, 59, 59)), plain(2024, 3, 31, 1, 59, 59));
    EXPECT_EQ(DateTime_To_Seconds(QDate(2024, 3, 31), QTime(3, 0, 0)), plain(2024, 3, 31, 2, 0, 0));
    EXPECT_EQ(DateTime_To_Seconds(QDate(2024, 10, 27), QTime(0, 59, 59)), plain(2024, 10, 27, 0, 59, 59) - 3600);
    EXPECT_EQ(DateTime_To_Seconds(QDate(2024, 10, 27), QTime(1, 0, 0)), plain(2024, 10, 27, 1, 0, 0));
    // 2040 lies past the 32-bit range, so the result is clamped to 2147483647.
    EXPECT_EQ(DateTime_To_Seconds(QDate(2040, 1, 1), QTime(0, 0)), 2147483647);
    // Round trip through the shown time, away from the ambiguous October hour.
    for (std::int32_t s : {0, 86399, 1000000000, 1711846800, 1720000000, 2000000000}) {
        const Date_Text t = Seconds_To_DateTime(s);
        EXPECT_EQ(DateTime_To_Seconds(t.date(), t.time()), s) << s;
    }
}

} // namespace
} // namespace qv
