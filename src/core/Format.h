#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>

// The number and date formatting of the original Basic-style runtime, built
// once so that no window re-invents it. Names follow the runtime's.
namespace qv::vb {

// Format(value, pattern): number patterns with up to four ';'-separated
// sections (positive; negative; zero; null), digit placeholders '0' and '#',
// '.' decimal point, ',' thousands, '%' percent, literal text and quoted or
// backslash-escaped literals kept. Rounds half away from zero as the
// runtime's Format does, on the value's 15-digit decimal form. The section is
// chosen by the unrounded value; an empty section falls back to the first
// (with a '-' in front for a negative value). A NaN stands for the runtime's
// Null and gets the fourth section. '.' and ',' print as the locale's decimal
// and group separators (the default QLocale unless one is given).
QString Format(double value, const QString& pattern);
QString Format(double value, const QString& pattern, const QLocale& locale);

// The digits Format writes for a magnitude (>= 0) with `decimals` decimal
// places, as one whole number: 23.46 with one place gives 235. Rounded half
// away from zero on the 15-digit decimal form, exactly as Format rounds.
std::int64_t RoundedDigits(double magnitude, int decimals);

// Val: skips blanks, tabs and line feeds anywhere, reads the longest number
// at the start ('.' decimal point, exponent E or D, &H / &O prefixes), 0 when
// none. &H/&O values of up to 4 digits are 16-bit, longer ones 32-bit, signed.
double Val(const QString& text);

// Round half to even (banker's rounding), as the runtime's CInt/CLng/Round.
// With digits > 0 the tie is judged on the value's 15-digit decimal form.
double RoundHalfEven(double value, int digits = 0);
// 32-bit result; values out of range are clamped, NaN gives 0.
std::int64_t CLng(double value);

// Int rounds down, Fix rounds toward zero (clamped to 64 bits, NaN gives 0).
std::int64_t Int(double value);
std::int64_t Fix(double value);

// Str: '.' decimal point, a leading blank when not negative, no "0" before
// the point (" .5"). CStr: the system's default conversion of a number to
// text (locale decimal separator, up to 15 significant digits).
QString Str(double value);
QString CStr(double value);
// Hex: upper-case hexadecimal without leading zeros; negatives as 32-bit
// two's complement.
QString Hex(std::int64_t value);

// The general date form: short date, then a blank and the long time unless
// the time is midnight; the time alone when the date part is empty (1899-12-30).
QString GeneralDate(const QDateTime& dt);
// The same of a date and a time of day as they are, with no time zone to
// consult (empty when either is invalid).
QString GeneralDate(const QDate& d, const QTime& t);
// The system's short-date and long-time forms (from the default QLocale, so
// tests fix them with QLocale::setDefault). The short date always shows a
// four-digit year and the long time no time zone, as the desktop's own do.
QString ShortDate(const QDate& d);
QString LongTime(const QTime& t);

// General dates of many date-and-time values in the default locale's forms,
// the forms looked up once: a read-out writes thousands. Gives what
// GeneralDate(QDate(y, mo, d), QTime(h, mi, s)) gives.
class GeneralDateWriter {
public:
    GeneralDateWriter();
    ~GeneralDateWriter();
    GeneralDateWriter(const GeneralDateWriter&) = delete;
    GeneralDateWriter& operator=(const GeneralDateWriter&) = delete;
    QString operator()(int year, int month, int day, int hour, int minute, int second) const;

private:
    struct Forms;
    const Forms* m_forms;
};

// The value of one hex digit (either case), -1 for any other character.
int HexDigitValue(QChar c);

// Trim: blanks only at both ends (tabs and other white space stay).
QString Trim(const QString& text);

// Like: '?' one character, '*' any run, '#' one digit, [charlist] and
// [!charlist] with ranges such as [a-z]; case-sensitive.
bool Like(const QString& text, const QString& pattern);

// IsNumeric as the runtime answers it for a text (blanks around allowed,
// one sign, one decimal point '.' or ',', optional exponent, &H/&O forms;
// not empty).
bool IsNumeric(const QString& text);

} // namespace qv::vb
