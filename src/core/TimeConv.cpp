#include "core/TimeConv.h"

#include <array>
#include <limits>

namespace qv {
namespace {

constexpr int kCumulativeDays[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Two-digit fields are shared texts: a read-out converts six of them for
// each of up to 4096 records.
QString two(std::int64_t v) {
    static const auto table = [] {
        std::array<QString, 100> t;
        for (int i = 0; i < 100; ++i)
            t[static_cast<std::size_t>(i)] = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        return t;
    }();
    if (v >= 0 && v < 100) return table[static_cast<std::size_t>(v)];
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Four-digit years, shared texts for the years a collector's clock can hold.
QString year(std::int64_t y) {
    static const auto table = [] {
        std::array<QString, 132> t;
        for (int i = 0; i < 132; ++i)
            t[static_cast<std::size_t>(i)] = QString::number(1968 + i);
        return t;
    }();
    if (y >= 1968 && y < 1968 + 132) return table[static_cast<std::size_t>(y - 1968)];
    return y < 2000 ? QStringLiteral("19") + two(y - 1900) : QStringLiteral("20") + two(y - 2000);
}

WallTime convert(std::int64_t s) {
    WallTime out;
    out.second = static_cast<int>(s % 60);
    std::int64_t m = s / 60;
    out.minute = static_cast<int>(m % 60);
    std::int64_t h = m / 60;
    out.hour = static_cast<int>(h % 24);
    const std::int64_t d = h / 24;
    const std::int64_t t = (d + 731) * 4;
    const std::int64_t y = t / 1461; // years since 1968
    const std::int64_t doy = (t % 1461) / 4;
    const bool leap = y % 4 == 0;
    auto firstDay = [&](int mon) { return kCumulativeDays[mon] + ((leap && mon > 2) ? 1 : 0); };
    int mon = static_cast<int>((doy + 1) / 30.0 + 1);
    if (doy < firstDay(mon)) --mon;
    out.day = static_cast<int>(doy - firstDay(mon) + 1);
    out.month = mon;
    out.year = static_cast<int>(1968 + y);
    return out;
}

} // namespace

QDate Date_Text::date() const {
    return QDate(Year.toInt(), Month.toInt(), Day.toInt());
}

QTime Date_Text::time() const {
    return QTime(Hour.toInt(), Minute.toInt(), Second.toInt());
}

Date_Text Date_Text::fromDateTime(const QDateTime& dt) {
    Date_Text r;
    const QDate d = dt.date();
    const QTime t = dt.time();
    r.Year = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    r.Month = two(d.month());
    r.Day = two(d.day());
    r.Hour = two(t.hour());
    r.Minute = two(t.minute());
    r.Second = two(t.second());
    return r;
}

Date_Text toDateText(const WallTime& t) {
    Date_Text r;
    r.Year = year(t.year);
    r.Month = two(t.month);
    r.Day = two(t.day);
    r.Hour = two(t.hour);
    r.Minute = two(t.minute);
    r.Second = two(t.second);
    return r;
}

WallTime Seconds_To_WallTime(std::int32_t secs) {
    const std::int64_t s = secs < 0 ? 0 : secs;
    const WallTime t = convert(s);
    if (Is_Summer_Time(QDate(t.year, t.month, t.day), t.hour)) return convert(s + 3600);
    return t;
}

Date_Text Seconds_To_DateTime(std::int32_t secs) {
    return toDateText(Seconds_To_WallTime(secs));
}

std::int32_t DateTime_To_Seconds(const QDate& d, const QTime& t) {
    const std::int64_t days = QDate(1970, 1, 1).daysTo(d);
    const std::int64_t secs = t.isValid() ? QTime(0, 0).secsTo(t) : 0;
    std::int64_t n = days * 86400 + secs;
    if (Is_Summer_Time(d, t.isValid() ? t.hour() : 0)) n -= 3600;
    if (n > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (n < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(n);
}

std::int32_t DateTime_To_Seconds(const WallTime& t) {
    return DateTime_To_Seconds(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

bool Is_Summer_Time(const QDate& d, int hour) {
    if (!d.isValid()) return false;
    const int month = d.month();
    if (month < 3 || month > 10) return false;
    if (month > 3 && month < 10) return true;
    const int w = d.dayOfWeek() % 7; // Sunday = 0
    const int day = d.day();
    if (month == 3) {
        if (day < w + 25) return false;
        if (w > 0) return true;
        return hour >= 2;
    }
    if (day < w + 25) return true;
    if (w > 0) return false;
    return hour == 0;
}

} // namespace qv
