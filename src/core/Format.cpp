/*
 * Formats and parses numbers, dates and times through decimal digit strings rather than binary
 * arithmetic. decimal15 turns a double into its 15 significant digits, and roundDecimal rounds
 * them with either tie rule. Format splits a pattern into ';' sections, tokenizes and analyses
 * each one once per thread, then fills that section's placeholders. Val and IsNumeric read
 * decimal, &H and &O text. Dates and times follow the default locale's short-date and long-time
 * forms, with a direct writer for purely numeric forms. Three per-thread caches are kept:
 * formatted texts, emptied on a locale change; analysed patterns, emptied at 256; and the date
 * forms.
 */
#include "core/Format.h"

#include <QHash>
#include <QList>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::vb {
namespace {

// A non-negative value as decimal digits: integer part without leading zeros
// ("" for zero) and the fraction digits, from its 15 significant digits.
struct DecimalText {
    std::string intDigits;
    std::string fracDigits;
};

// Needs a non-negative v. For 123.45, scientific text "1.23450000000000e+02" gives mantissa
// "123450000000000" and exponent 2, so intDigits is "123" and fracDigits is "450000000000".
DecimalText decimal15(double v) {
    DecimalText out;
    if (v == 0) return out;
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 14);
    const std::string s(buf.data(), res.ptr);
    const auto e = s.find('e');
    std::string mant = s.substr(0, 1) + s.substr(2, e - 2); // 15 digits
    const int exp = std::stoi(s.substr(e + 1));
    if (exp >= 0) {
        // Large exponents pad the 15 digits with zeros. For 1e20 the 21 integer digits leave no
        // fraction.
        if (static_cast<int>(mant.size()) < exp + 1) mant.append(exp + 1 - mant.size(), '0');
        out.intDigits = mant.substr(0, exp + 1);
        out.fracDigits = mant.substr(exp + 1);
    } else {
        // For 0.05 the exponent is -2, so one zero goes in front: "0500000000000000".
        out.fracDigits = std::string(-exp - 1, '0') + mant;
    }
    return out;
}

// Adds one unit in the last place of a digit string; returns the carry-out.
bool incrementDigits(std::string& digits) {
    // "199" becomes "200" and returns false. "99" becomes "00" and returns true, so the caller
    // must add the leading '1'.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

enum class Tie { AwayFromZero, ToEven };

// Cuts the fraction to n digits with the given tie rule.
void roundDecimal(DecimalText& d, int n, Tie tie) {
    // With n digits or fewer there is nothing to round; the fraction is only padded to n.
    if (static_cast<int>(d.fracDigits.size()) <= n) {
        d.fracDigits.append(n - d.fracDigits.size(), '0');
        return;
    }
    const char next = d.fracDigits[n];
    const bool restNonZero = d.fracDigits.find_first_not_of('0', n + 1) != std::string::npos;
    std::string all = d.intDigits + d.fracDigits.substr(0, n);
    // Example: 2.345 to n=2 rounds up to 2.35 away from zero. With ToEven it stays 2.34, because
    // the next digit is exactly 5, the rest is zero and the last kept digit 4 is even.
    bool up = next > '5' || (next == '5' && (tie == Tie::AwayFromZero || restNonZero));
    if (next == '5' && !up) {
        const char last = all.empty() ? '0' : all.back();
        up = (last - '0') % 2 == 1;
    }
    // A carry out of every digit adds a '1'. For 99.96 to one place, "999" becomes "1000", giving
    // 100 and fraction "0".
    if (up && incrementDigits(all)) all.insert(all.begin(), '1');
    const std::size_t intLen = all.size() - n;
    d.intDigits = all.substr(0, intLen);
    d.fracDigits = all.substr(intLen);
    // Leading zeros are stripped, so a result below 1 leaves intDigits empty. For 0.004 to two
    // places the result is "" and "00".
    const auto firstNonZero = d.intDigits.find_first_not_of('0');
    d.intDigits = firstNonZero == std::string::npos ? std::string() : d.intDigits.substr(firstNonZero);
}

// One section of a number pattern, split into tokens.
struct Token {
    enum Kind { Zero, Hash, Point, Comma, Percent, Literal } kind;
    QString text; // for literals
};

// Only the first '.' is the decimal point; later ones become literals. A backslash takes the next
// character literally, but a trailing backslash is a literal itself. Quoted text is one literal,
// and an unclosed quote runs to the end of the section.
QList<Token> tokenize(const QString& section) {
    QList<Token> out;
    bool pointSeen = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'0') {
            out.append(Token{Token::Zero, {}});
        } else if (c == u'#') {
            out.append(Token{Token::Hash, {}});
        } else if (c == u'.' && !pointSeen) {
            pointSeen = true;
            out.append(Token{Token::Point, {}});
        } else if (c == u',') {
            out.append(Token{Token::Comma, {}});
        } else if (c == u'%') {
            out.append(Token{Token::Percent, {}});
        } else if (c == u'\\' && i + 1 < section.size()) {
            out.append(Token{Token::Literal, QString(section[++i])});
        } else if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            out.append(Token{Token::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else {
            out.append(Token{Token::Literal, QString(c)});
        }
    }
    return out;
}

bool isDigit(const Token& t) {
    return t.kind == Token::Zero || t.kind == Token::Hash;
}

// A section's tokens and what the formatting needs of them, worked out once
// per pattern.
struct Section {
    QList<Token> tokens;
    // Index of the point token, or the token count when there is none. Placeholders before it are
    // integer places.
    qsizetype intEnd = 0;
    QList<qsizetype> intPlaces;
    QList<qsizetype> fracPlaces;
    bool grouping = false;
    // Each comma that has an integer placeholder before it and none after it, within the integer
    // part, divides the value by 1000.
    int scaleThousands = 0;
    double scale = 1;
};

Section analyse(const QString& section) {
    Section a;
    a.tokens = tokenize(section);
    const QList<Token>& tokens = a.tokens;
    qsizetype point = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == Token::Point) point = i;
    a.intEnd = point < 0 ? tokens.size() : point;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (isDigit(t)) (i < a.intEnd ? a.intPlaces : a.fracPlaces).append(i);
        if (t.kind == Token::Percent) a.scale *= 100;
        // A comma with digit placeholders on both sides switches grouping on, as in "#,##0". A
        // comma after the last integer placeholder scales instead, so "0," shows 12000 as 12. A
        // comma before any placeholder does neither.
        if (t.kind == Token::Comma && i < a.intEnd) {
            bool digitAfter = false;
            for (qsizetype j = i + 1; j < a.intEnd; ++j)
                digitAfter = digitAfter || isDigit(tokens[j]);
            if (digitAfter && !a.intPlaces.isEmpty())
                a.grouping = true;
            else if (!digitAfter && !a.intPlaces.isEmpty())
                ++a.scaleThousands;
        }
    }
    return a;
}

// The magnitude must be non-negative; callers add the sign or pick a negative section.
QString formatSection(double magnitude, const Section& a, const QLocale& locale) {
    const QList<Token>& tokens = a.tokens;
    const qsizetype intEnd = a.intEnd;
    const QList<qsizetype>& intPlaces = a.intPlaces;
    const QList<qsizetype>& fracPlaces = a.fracPlaces;
    const bool grouping = a.grouping;
    const int scaleThousands = a.scaleThousands;
    const double scale = a.scale;
    double v = magnitude * scale;
    for (int i = 0; i < scaleThousands; ++i)
        v /= 1000;

    DecimalText d = decimal15(v);
    roundDecimal(d, static_cast<int>(fracPlaces.size()), Tie::AwayFromZero);

    // Integer digits per placeholder, filled from the right; the leftmost
    // placeholder also takes every digit that has no place of its own.
    QList<QString> intOut(tokens.size());
    // Example "#,##0.00" with 1234.5: the first '0' leaves one required digit, so "1234" becomes
    // "1,234" (with the locale's separator) in the first placeholder, and the later placeholders
    // stay empty. The result is "1,234.50". For 0.5 the empty integer digits are padded to "0".
    if (grouping) {
        qsizetype minDigits = 0;
        for (qsizetype k = 0; k < intPlaces.size(); ++k) {
            if (tokens[intPlaces[k]].kind == Token::Zero) {
                minDigits = intPlaces.size() - k;
                break;
            }
        }
        QString digits = QString::fromStdString(d.intDigits);
        if (digits.size() < minDigits) digits.prepend(QString(minDigits - digits.size(), u'0'));
        QString grouped;
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) grouped += locale.groupSeparator();
            grouped += digits[i];
        }
        if (!intPlaces.isEmpty()) intOut[intPlaces.first()] = grouped;
    } else {
        const qsizetype n = static_cast<qsizetype>(d.intDigits.size());
        const qsizetype k = intPlaces.size();
        for (qsizetype p = 0; p < k; ++p) {
            // Placeholders line up with digits from the right. With "00" and 12345, the first
            // place takes "123" plus '4' and the second takes '5'. With "#0" and 5, the '#' finds
            // no digit and stays empty.
            const qsizetype idx = n - (k - p);
            QString s;
            if (p == 0 && idx > 0) s = QString::fromStdString(d.intDigits.substr(0, idx));
            if (idx >= 0)
                s += QChar(d.intDigits[idx]);
            else if (tokens[intPlaces[p]].kind == Token::Zero)
                s += u'0';
            intOut[intPlaces[p]] = s;
        }
    }

    // Fraction digits; a '#' shows nothing when it and all later digits are 0.
    QList<QString> fracOut(tokens.size());
    for (qsizetype p = 0; p < fracPlaces.size(); ++p) {
        const char digit = d.fracDigits[p];
        // The search starts at p, so for "0.##" and 1.5 the '5' shows and the trailing '0' is
        // dropped, giving "1.5".
        const bool laterNonZero = d.fracDigits.find_first_not_of('0', p) != std::string::npos;
        if (tokens[fracPlaces[p]].kind == Token::Zero || laterNonZero) fracOut[fracPlaces[p]] = QChar(digit);
    }

    QString out;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case Token::Zero:
        case Token::Hash:
            out += i < intEnd ? intOut[i] : fracOut[i];
            break;
        case Token::Point:
            // With no integer placeholders, the integer digits are written before the point: ".00"
            // shows 12.3 as "12.30".
            if (intPlaces.isEmpty()) out += QString::fromStdString(d.intDigits);
            out += locale.decimalPoint();
            break;
        case Token::Comma:
            // A comma in the integer part writes nothing itself, since grouping or scaling has
            // already used it. In the fraction it writes a separator.
            if (i >= intEnd) out += locale.groupSeparator();
            break;
        case Token::Percent:
            out += u'%';
            break;
        case Token::Literal:
            out += t.text;
            break;
        }
    }
    return out;
}

// Splits at ';' outside quotes. A backslash pair is copied whole, so "\;" stays inside its
// section. There is always at least one section, even for an empty pattern.
QList<QString> splitSections(const QString& pattern) {
    QList<QString> out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"') quoted = !quoted;
        if (c == u'\\' && !quoted && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
            continue;
        }
        if (c == u';' && !quoted) {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.append(cur);
    return out;
}

std::int64_t clampToInt64(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = -9223372036854775808.0;
    if (v < lo) return std::numeric_limits<std::int64_t>::min();
    // -lo is exactly 2^63, so any value at or above it takes the maximum, and NaN gives 0.
    if (v >= -lo) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
}

// Shortest text of up to 15 significant digits, '.' point, no exponent for
// ordinary magnitudes.
std::string plainDigits(double v) {
    std::array<char, 64> buf{};
    const double a = std::fabs(v);
    std::to_chars_result res;
    // Scientific form only for magnitudes at or above 1e15 or below 1e-15. For 1.5e20,
    // "1.50000000000000e+20" becomes "1.5E+20".
    if (a != 0 && (a >= 1e15 || a < 1e-15)) {
        res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 14);
        std::string s(buf.data(), res.ptr);
        const auto e = s.find('e');
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        // Trailing zeros go, then a bare point. For 1e-20 the mantissa becomes "1" and the text is
        // "1E-20". The exponent keeps at least two digits.
        while (mant.find('.') != std::string::npos && (mant.back() == '0' || mant.back() == '.'))
            mant.pop_back();
        const char sign = exp[0];
        exp = exp.substr(1);
        while (exp.size() > 2 && exp[0] == '0')
            exp.erase(0, 1);
        return mant + "E" + sign + exp;
    }
    // Ordinary values drop trailing zeros: 0.25 gives "0.25" and -3 gives "-3".
    DecimalText d = decimal15(a);
    std::string frac = d.fracDigits;
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    std::string s = d.intDigits.empty() ? "0" : d.intDigits;
    if (!frac.empty()) s += "." + frac;
    return (v < 0 ? "-" : "") + s;
}

// Matching is case-sensitive and must use up the whole text. '?' matches any one character, '#'
// one ASCII digit, and '*' any run. '[...]' is a character list with '!' for negation and 'a-z'
// ranges. Like("A12", "A#?") is true.
bool likeAt(const QString& text, qsizetype ti, const QString& pat, qsizetype pi) {
    while (pi < pat.size()) {
        const QChar p = pat[pi];
        if (p == u'*') {
            while (pi < pat.size() && pat[pi] == u'*')
                ++pi;
            if (pi == pat.size()) return true;
            // Each split point after the '*' is tried in turn, including the empty rest.
            for (qsizetype k = ti; k <= text.size(); ++k)
                if (likeAt(text, k, pat, pi)) return true;
            return false;
        }
        if (p == u'[') {
            const qsizetype close = pat.indexOf(u']', pi + 1);
            if (close < 0) return false; // unclosed list: the runtime reports a bad pattern
            if (close == pi + 1) {       // "[]" matches the empty text
                pi = close + 1;
                continue;
            }
            if (ti >= text.size()) return false;
            qsizetype i = pi + 1;
            const bool negate = pat[i] == u'!';
            if (negate) ++i;
            bool found = false;
            const QChar c = text[ti];
            for (; i < close; ++i) {
                if (i + 2 < close && pat[i + 1] == u'-') {
                    found = found || (c >= pat[i] && c <= pat[i + 2]);
                    i += 2;
                } else {
                    found = found || c == pat[i];
                }
            }
            // A list match fails when membership equals negation, that is, found in a '!' list or
            // absent from a plain one.
            if (found == negate) return false;
            ++ti;
            pi = close + 1;
            continue;
        }
        if (ti >= text.size()) return false;
        const QChar c = text[ti];
        if (p == u'?' || (p == u'#' && c >= u'0' && c <= u'9') || (p != u'#' && p == c)) {
            ++ti;
            ++pi;
            continue;
        }
        return false;
    }
    return ti == text.size();
}

// Val drops these characters anywhere in the text, so "1 2" reads as 12.
bool isSkippedBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Reads a &H / &O number from s at i (just past the '&'); -1 digits when none.
double radixValue(const QString& s, qsizetype i, qsizetype* digits) {
    const QChar kind = s[i].toUpper();
    const int base = kind == u'H' ? 16 : 8;
    std::uint64_t acc = 0;
    qsizetype n = 0;
    for (qsizetype j = i + 1; j < s.size(); ++j, ++n) {
        const int dv = HexDigitValue(s[j]);
        if (dv < 0 || dv >= base) break;
        acc = (acc * base + static_cast<unsigned>(dv)) & 0xFFFFFFFFu;
    }
    *digits = n;
    if (n == 0) return 0;
    // Up to four hex digits, or six octal digits worth at most 0xFFFF, read as a signed 16-bit
    // value: &HFFFF and &O177777 are both -1. &H10000 reads as 65536.
    const bool shortForm = base == 16 ? n <= 4 : n <= 6 && acc <= 0xFFFF;
    if (shortForm) return static_cast<std::int16_t>(acc & 0xFFFF);
    return static_cast<std::int32_t>(acc);
}

// Length of the decimal number at the start of s (sign, digits, point,
// exponent); 0 when there is none. Fills the text for from_chars.
qsizetype decimalPrefix(const QString& s, std::string* out, bool* negative) {
    qsizetype i = 0;
    *negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) *negative = s[i++] == u'-';
    std::string num;
    auto digitsFrom = [&](qsizetype& k) {
        const std::size_t before = num.size();
        while (k < s.size() && s[k] >= u'0' && s[k] <= u'9')
            num += static_cast<char>(s[k++].unicode());
        return num.size() > before;
    };
    bool anyDigit = digitsFrom(i);
    if (i < s.size() && s[i] == u'.') {
        num += '.';
        ++i;
        anyDigit = digitsFrom(i) || anyDigit;
    }
    if (!anyDigit) return 0;
    // 'D' is taken as an exponent mark like 'E'. If no exponent digits follow, the length stops
    // before the mark.
    if (i < s.size() && QString("EeDd").contains(s[i])) {
        qsizetype j = i + 1;
        const std::size_t mark = num.size();
        num += 'e';
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) num += static_cast<char>(s[j++].unicode());
        if (digitsFrom(j))
            i = j;
        else
            num.resize(mark); // "1e" reads as 1
    }
    // from_chars needs a digit before the point, so ".5" becomes "0.5".
    if (num.front() == '.') num.insert(num.begin(), '0');
    *out = num;
    return i;
}

} // namespace

namespace {

// The texts of values already formatted, per pattern, for the default
// locale: a read-out formats the same few values (a byte's temperature, a
// voltage, a count) thousands of times. Direct-mapped; a clash just
// formats again. Emptied when the default locale changes.
class TextMemo {
public:
    // One table per use and thread, made on its first use: in the thread's
    // static storage it would be set up for every thread the program or Qt
    // starts, and a table is 64 KiB.
    enum class Use { Format, CStr };
    // Each Use value gives its own instantiation, so Format and CStr have separate tables on each
    // thread.
    template <Use> static TextMemo& ofThisThread() {
        thread_local std::unique_ptr<TextMemo> memo;
        if (!memo) memo = std::make_unique<TextMemo>();
        return *memo;
    }

    template <typename Make> QString get(double value, const QString& pattern, Make make) {
        const QLocale locale;
        // The default locale is compared on every call. Any change wipes all entries, since their
        // texts carry the old separators.
        if (!(locale == m_locale)) {
            m_locale = locale;
            for (Entry& e : m_entries)
                e = Entry{};
        }
        const auto bits = std::bit_cast<std::uint64_t>(value);
        // The value's bits are spread by a 64-bit multiply and shift, then mixed with the pattern
        // hash, modulo 1024 slots.
        const std::size_t slot =
            static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 40 ^ qHash(pattern)) % kSlots;
        Entry& e = m_entries[slot];
        // A hit needs identical bits, so 0.0 and -0.0 take separate entries.
        if (e.used && e.bits == bits && e.pattern == pattern) return e.text;
        e = Entry{true, bits, pattern, make(locale)};
        return e.text;
    }

private:
    static constexpr std::size_t kSlots = 1024;
    struct Entry {
        bool used = false;
        std::uint64_t bits = 0;
        QString pattern;
        QString text;
    };
    QLocale m_locale;
    std::array<Entry, kSlots> m_entries{};
};

} // namespace

std::int64_t RoundedDigits(double magnitude, int decimals) {
    DecimalText d = decimal15(std::fabs(magnitude));
    roundDecimal(d, decimals, Tie::AwayFromZero);
    std::int64_t v = 0;
    for (char c : d.intDigits)
        v = v * 10 + (c - '0');
    for (char c : d.fracDigits)
        v = v * 10 + (c - '0');
    return v;
}

// Keyed on the default locale, which the three-argument form then receives.
QString Format(double value, const QString& pattern) {
    return TextMemo::ofThisThread<TextMemo::Use::Format>().get(
        value, pattern, [&](const QLocale& locale) { return Format(value, pattern, locale); });
}

namespace {

struct Pattern {
    QList<Section> sections;
};

// Windows format the same few patterns over and over: each is split and
// analysed once (per thread), the cache emptied should it ever grow large.
const Pattern& parsedPattern(const QString& pattern) {
    thread_local QHash<QString, Pattern> cache;
    auto it = cache.constFind(pattern);
    if (it != cache.cend()) return *it;
    // A full cache is emptied before the insert, so a reference returned earlier should be used
    // before looking up another pattern on this thread.
    if (cache.size() >= 256) cache.clear();
    Pattern p;
    for (const QString& section : splitSections(pattern))
        p.sections.append(analyse(section));
    return *cache.insert(pattern, std::move(p));
}

} // namespace

// One section formats every value, with '-' added for negatives. With more sections, positives use
// the first, negatives the second (or the first with '-' when the second is empty), and zero the
// third if it is non-empty. "0.0;(0.0)" shows -2.5 as "(2.5)". -0.0 counts as zero.
QString Format(double value, const QString& pattern, const QLocale& locale) {
    const QList<Section>& sections = parsedPattern(pattern).sections;
    // NaN and infinities take the fourth section formatted at 0, or the empty text.
    if (!std::isfinite(value))
        return sections.size() >= 4 ? formatSection(0, sections[3], locale) : QString();
    if (sections.size() == 1 || value > 0) {
        const QString body = formatSection(std::fabs(value), sections[0], locale);
        return value < 0 ? QStringLiteral("-") + body : body;
    }
    if (value < 0) {
        if (sections[1].tokens.isEmpty())
            return QStringLiteral("-") + formatSection(-value, sections[0], locale);
        return formatSection(-value, sections[1], locale);
    }
    if (sections.size() >= 3 && !sections[2].tokens.isEmpty()) return formatSection(0, sections[2], locale);
    return formatSection(0, sections[0], locale);
}

double Val(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isSkippedBlank(c)) s += c;
    // &H and &O text goes to radixValue with the leading '&' skipped; the digit count is not used.
    if (s.size() >= 2 && s[0] == u'&' && (s[1].toUpper() == u'H' || s[1].toUpper() == u'O')) {
        qsizetype digits = 0;
        return radixValue(s, 1, &digits);
    }
    std::string num;
    bool negative = false;
    // Only the leading number counts: "12abc" reads 12 and "abc" reads 0.
    if (decimalPrefix(s, &num, &negative) == 0) return 0;
    double v = 0;
    const auto res = std::from_chars(num.data(), num.data() + num.size(), v);
    // "1e400" reads as the largest finite double and "1e-400" as 0.
    if (res.ec == std::errc::result_out_of_range) {
        // Tiny magnitudes read as 0; huge ones as the largest finite value.
        const bool huge = num.find("e-") == std::string::npos;
        v = huge ? std::numeric_limits<double>::max() : 0.0;
    }
    return negative ? -v : v;
}

// A digits value of 0 or below rounds to a whole number. Otherwise the value's 15 decimal digits
// are rounded, so 2.345 to 2 places gives 2.34 and 2.355 gives 2.36.
double RoundHalfEven(double value, int digits) {
    if (!std::isfinite(value)) return value;
    if (digits <= 0) return std::nearbyint(value); // default FE_TONEAREST: ties to even
    DecimalText d = decimal15(std::fabs(value));
    roundDecimal(d, digits, Tie::ToEven);
    const std::string s = (d.intDigits.empty() ? "0" : d.intDigits) + "." + d.fracDigits;
    double r = 0;
    std::from_chars(s.data(), s.data() + s.size(), r);
    return value < 0 ? -r : r;
}

// Ties go to even (2.5 gives 2, 3.5 gives 4), results are clamped to the 32-bit range, and NaN
// gives 0.
std::int64_t CLng(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    if (r < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(r);
}

// Int rounds down and Fix toward zero: -2.5 gives -3 from Int and -2 from Fix.
std::int64_t Int(double value) {
    return clampToInt64(std::floor(value));
}

std::int64_t Fix(double value) {
    return clampToInt64(std::trunc(value));
}

QString Str(double value) {
    std::string s = plainDigits(value);
    // The zero before the point is dropped: 0.5 gives " .5" and -0.25 gives "-.25".
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    // Non-negative values get a leading space where a sign would stand.
    return (value < 0 ? QString() : QStringLiteral(" ")) + QString::fromStdString(s);
}

// No leading space, and the decimal point is the locale's. The empty pattern keeps these entries
// apart from Format's.
QString CStr(double value) {
    return TextMemo::ofThisThread<TextMemo::Use::CStr>().get(value, QString(), [&](const QLocale& locale) {
        QString s = QString::fromStdString(plainDigits(value));
        return s.replace(u'.', locale.decimalPoint());
    });
}

QString Hex(std::int64_t value) {
    // Negatives within 32 bits show as 32-bit two's complement, so -1 gives "FFFFFFFF". Smaller
    // values show all 64 bits.
    const std::uint64_t u = value < 0 && value >= std::numeric_limits<std::int32_t>::min()
                                ? static_cast<std::uint32_t>(value)
                                : static_cast<std::uint64_t>(value);
    return QString::number(u, 16).toUpper();
}

namespace {

// The short-date and long-time forms of the default locale, worked out again
// only when the default locale changes.
// A date or time form made only of numeric fields (d, dd, M, MM, yy, yyyy or
// H, HH, h, hh, m, mm, s, ss) and literal text is written without the
// locale's format parser, which costs more than the writing itself.
struct NumericPart {
    char16_t field = 0; // 0: literal
    int width = 0;
    QString literal;
};
using NumericForm = std::optional<std::vector<NumericPart>>;

// Returns no form, so callers fall back to the locale's own writer, when a letter outside fields,
// a quote or a non-printable character appears. It does the same for a run of the wrong length:
// 'y' must be 2 or 4 long, the others 1 or 2. "dd.MM.yyyy" becomes d2, ".", M2, ".", y4.
NumericForm compileNumeric(const QString& fmt, std::u16string_view fields) {
    std::vector<NumericPart> parts;
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        if (c.isLetter() || c == u'\'' || !c.isPrint()) {
            if (fields.find(c.unicode()) == std::u16string_view::npos) return std::nullopt;
            qsizetype j = i;
            while (j < fmt.size() && fmt[j] == c)
                ++j;
            const int n = static_cast<int>(j - i);
            if (c == u'y' ? n != 2 && n != 4 : n > 2) return std::nullopt;
            parts.push_back({c.unicode(), n, {}});
            i = j;
        } else {
            if (parts.empty() || parts.back().field != 0) parts.push_back({});
            parts.back().literal += c;
            ++i;
        }
    }
    return parts;
}

void appendNumber(QString& out, int v, int width) {
    // Digits written in place: a read-out writes six numbers a row.
    char digits[12];
    int n = 0;
    unsigned u = v < 0 ? 0U - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    // Width 2 adds one leading zero below 10, so 7 gives "07". For a two-digit year, 2005 % 100
    // gives "05".
    if (v < 10 && width >= 2) out += u'0';
    if (v < 0) out += u'-';
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

struct DateForms {
    QLocale locale;
    QString shortDate;
    QString longTime;
    NumericForm numericDate;
    NumericForm numericTime;
};

// Kept per thread and rebuilt only when the default locale differs from the one it was built for.
const DateForms& dateForms() {
    thread_local std::optional<DateForms> forms;
    const QLocale now;
    if (forms && forms->locale == now) return *forms;
    QString date = now.dateFormat(QLocale::ShortFormat);
    // A lone two-digit year becomes four digits, as desktop short dates show.
    if (!date.contains(QLatin1String("yyyy"))) date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // The long time of the desktop has no time-zone name; drop Qt's 't' runs.
    const QString fmt = now.timeFormat(QLocale::LongFormat);
    QString time;
    bool quoted = false;
    for (QChar c : fmt) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        time += c;
    }
    time = time.trimmed();
    // The direct writer emits ASCII digits, so a locale with other digits always goes through the
    // locale's own writer.
    const bool asciiDigits = now.zeroDigit() == QStringLiteral("0");
    forms = DateForms{now, date, time, asciiDigits ? compileNumeric(date, u"dMy") : std::nullopt,
                      asciiDigits ? compileNumeric(time, u"Hhms") : std::nullopt};
    return *forms;
}

} // namespace

namespace {

void writeDate(QString& out, const std::vector<NumericPart>& form, int year, int month, int day) {
    for (const NumericPart& p : form) {
        switch (p.field) {
        case 0:
            out += p.literal;
            break;
        case u'd':
            appendNumber(out, day, p.width);
            break;
        case u'M':
            appendNumber(out, month, p.width);
            break;
        default: // y
            appendNumber(out, p.width == 2 ? year % 100 : year, p.width);
            break;
        }
    }
}

void writeTime(QString& out, const std::vector<NumericPart>& form, int hour, int minute, int second) {
    for (const NumericPart& p : form) {
        switch (p.field) {
        case 0:
            out += p.literal;
            break;
        case u'm':
            appendNumber(out, minute, p.width);
            break;
        case u's':
            appendNumber(out, second, p.width);
            break;
        default: // H, h: no AM/PM in the form, so 0 to 23
            appendNumber(out, hour, p.width);
            break;
        }
    }
}

} // namespace

QString ShortDate(const QDate& d) {
    const DateForms& f = dateForms();
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day); // one calendar conversion, not one per field
    // The direct writer is used only for valid dates with four-digit years; other dates go to the
    // locale's writer.
    if (!f.numericDate || !d.isValid() || year < 1000 || year > 9999)
        return f.locale.toString(d, f.shortDate);
    QString out;
    out.reserve(12);
    writeDate(out, *f.numericDate, year, month, day);
    return out;
}

QString LongTime(const QTime& t) {
    const DateForms& f = dateForms();
    if (!f.numericTime || !t.isValid()) return f.locale.toString(t, f.longTime);
    QString out;
    out.reserve(10);
    writeTime(out, *f.numericTime, t.hour(), t.minute(), t.second());
    return out;
}

struct GeneralDateWriter::Forms : DateForms {};

// The forms are copied at construction, so the writer keeps them even if the default locale
// changes later.
GeneralDateWriter::GeneralDateWriter() : m_forms(new Forms{dateForms()}) {}

GeneralDateWriter::~GeneralDateWriter() {
    delete m_forms;
}

QString GeneralDateWriter::operator()(int year, int month, int day, int hour, int minute, int second) const {
    const bool plainDate =
        m_forms->numericDate && year >= 1000 && year <= 9999 && QDate::isValid(year, month, day);
    const bool plainTime = m_forms->numericTime && QTime::isValid(hour, minute, second);
    // Invalid fields, non-numeric forms and the date that GeneralDate writes as a time alone all
    // go through GeneralDate.
    if (!plainDate || !plainTime || (year == 1899 && month == 12 && day == 30))
        return GeneralDate(QDate(year, month, day), QTime(hour, minute, second));
    QString out;
    out.reserve(24);
    writeDate(out, *m_forms->numericDate, year, month, day);
    // Midnight writes the date alone, as GeneralDate does.
    if (hour == 0 && minute == 0 && second == 0) return out;
    out += u' ';
    writeTime(out, *m_forms->numericTime, hour, minute, second);
    return out;
}

QString GeneralDate(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    return GeneralDate(dt.date(), dt.time());
}

QString GeneralDate(const QDate& d, const QTime& t) {
    if (!d.isValid() || !t.isValid()) return {};
    // This day writes only the time, and midnight on any other day writes only the date.
    if (d == QDate(1899, 12, 30)) return LongTime(t);
    if (t == QTime(0, 0)) return ShortDate(d);
    return ShortDate(d) + u' ' + LongTime(t);
}

bool Like(const QString& text, const QString& pattern) {
    return likeAt(text, 0, pattern, 0);
}

bool IsNumeric(const QString& text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return false;
    // Every character after the prefix must be a digit of the base: "&H1F" is numeric and "&H1G"
    // is not.
    if (s.size() >= 2 && s[0] == u'&' && (s[1].toUpper() == u'H' || s[1].toUpper() == u'O')) {
        qsizetype digits = 0;
        radixValue(s, 1, &digits);
        return digits > 0 && digits == s.size() - 2;
    }
    QString t = s;
    // One comma is read as the decimal point when there is no '.' and no second comma: "1,5"
    // passes and "1,234.5" fails.
    const qsizetype comma = t.indexOf(u',');
    if (comma >= 0) {
        if (t.contains(u'.') || t.indexOf(u',', comma + 1) >= 0) return false;
        t[comma] = u'.';
    }
    std::string num;
    bool negative = false;
    // The whole trimmed text must be the number, so "12a" fails even though Val reads it as 12.
    const qsizetype used = decimalPrefix(t, &num, &negative);
    return used > 0 && used == t.size();
}

// Only spaces are removed; tabs and line breaks stay.
QString Trim(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

// Any other character gives -1, which radixValue treats as the end of the digits.
int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

} // namespace qv::vb
