#pragma once

#include "core/TimeConv.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

// How a record's and a register entry's stored texts read as dates, times
// and numbers. Shared by the records grid, the printed reports and the
// CSV exports, so that all of them show one record the same way.
namespace qv {

inline const QString kEmptyDate = QStringLiteral("    -  -     :  :  ");
inline const QString kPropsPattern = QStringLiteral(" 00.0 C°;-00.0 C°;  0.0 C°;    ");

// The date and time the six fields spell (two-digit years in 1930-2029,
// months, days and times past their end roll over); none when a field is
// not a whole number.
std::optional<QDateTime> recordDateTime(const Date_Text& d);
// A date-time as the system writes one (short date, long time, no time at
// midnight); empty when a field is not a whole number.
QString dateTimeText(const Date_Text& d);
// Grid column 1: the record's date, or the empty date pattern without year or hour.
QString recordDateText(const Date_Text& d);
// A number in the temperature format, other texts as they are.
QString propsText(const QString& props);
// The number a properties column sorts by.
QString propsSortKey(const QString& props);
// Standard-time seconds of a record's date and time.
std::int64_t recordSeconds(const Date_Text& d);

} // namespace qv
