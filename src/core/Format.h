#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

// The number and date formatting of the original Basic-style runtime, built
// once so that no window re-invents it. Names follow the runtime's.
namespace qv::vb {

// Format(value, pattern): number patterns with up to four ';'-separated
// sections (positive; negative; zero; null), digit placeholders '0' and '#',
// '.' decimal point, ',' thousands, literal text and quoted literals kept.
// Rounds half away from zero as the runtime's Format does.
QString Format(double value, const QString& pattern);

// Val: skips blanks, tabs and line feeds anywhere, reads the longest number
// at the start ('.' decimal point, exponent, &H / &O prefixes), 0 when none.
double Val(const QString& text);

// Round half to even (banker's rounding), as the runtime's CInt/CLng/Round.
double RoundHalfEven(double value, int digits = 0);
std::int64_t CLng(double value);

// Int rounds down, Fix rounds toward zero.
std::int64_t Int(double value);
std::int64_t Fix(double value);

// The general date form: short date, then a blank and the long time unless
// the time is midnight; the time alone when the date part is empty (1899-12-30).
QString GeneralDate(const QDateTime& dt);
// The system's short-date and long-time forms (from the default QLocale, so
// tests fix them with QLocale::setDefault).
QString ShortDate(const QDate& d);
QString LongTime(const QTime& t);

// Like: '?' one character, '*' any run, '#' one digit, [charlist] and [!charlist].
bool Like(const QString& text, const QString& pattern);

// IsNumeric as the runtime answers it for a text (blanks around allowed,
// one sign, one decimal point, optional exponent; not empty).
bool IsNumeric(const QString& text);

} // namespace qv::vb
