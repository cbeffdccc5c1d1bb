#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

namespace qv {

// One date and time as six zero-padded digit texts, the shape the collector's
// records, the register file and the header's dates share. Kept as text
// because register files may hold damaged fields that must round-trip.
struct Date_Text {
    QString Year = QStringLiteral("1970"); // 4 characters
    QString Month = QStringLiteral("01");
    QString Day = QStringLiteral("01");
    QString Hour = QStringLiteral("00");
    QString Minute = QStringLiteral("00");
    QString Second = QStringLiteral("00");

    bool operator==(const Date_Text&) const = default;
    // Calendar date and clock time; invalid when a field does not parse.
    QDate date() const;
    QTime time() const;
    QDateTime dateTime() const { return QDateTime(date(), time()); }
    static Date_Text fromDateTime(const QDateTime& dt);
};

// The collector counts seconds since 1970-01-01 00:00:00 of local standard
// time (no zone, never summer time). The program shows wall-clock time by the
// European rule below, computed here and never taken from the machine's zone.

// A count as the collector stores it, in four bytes: at most 0x7FFFFFFF, so a
// stored value above it (top byte over 0x7F) reads as 0x7FFFFFFF, the latest
// time the collector's clock can hold.
constexpr std::int32_t collectorSeconds(std::uint32_t stored) {
    return stored > 0x7FFF'FFFFU ? 0x7FFF'FFFF : static_cast<std::int32_t>(stored);
}

// A wall-clock date and time as numbers: what Date_Text spells.
struct WallTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const WallTime&) const = default;
};
Date_Text toDateText(const WallTime& t);

// Count to wall-clock time. Negative counts (a damaged header) are taken as 0.
Date_Text Seconds_To_DateTime(std::int32_t secs);
WallTime Seconds_To_WallTime(std::int32_t secs);
// Wall-clock date and time to count; dates past 2038-01-19 03:14:07 give 0x7FFFFFFF.
std::int32_t DateTime_To_Seconds(const QDate& d, const QTime& t);
// From the last Sunday of March 02:00 (inclusive) to the last Sunday of
// October 01:00 (exclusive), in the time base of the argument.
bool Is_Summer_Time(const QDate& d, int hour);
// DateTime_To_Seconds of a wall-clock time given as numbers.
std::int32_t DateTime_To_Seconds(const WallTime& t);
inline bool Is_Summer_Time(const QDateTime& dt) {
    return Is_Summer_Time(dt.date(), dt.time().hour());
}

} // namespace qv
