#include "core/RecordTexts.h"

#include "core/Format.h"

namespace qv {
namespace {

// A date field as a whole number (blanks around it allowed); blank or other
// text fails. Read in place: every record has six of them.
std::optional<int> field(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].isSpace())
        ++b;
    while (e > b && text[e - 1].isSpace())
        --e;
    bool negative = false;
    if (b < e && (text[b] == QLatin1Char('-') || text[b] == QLatin1Char('+')))
        negative = text[b++] == QLatin1Char('-');
    if (b == e || e - b > 9) return std::nullopt;
    int v = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    return negative ? -v : v;
}

// Year, month and day the way a date is built from numbers: two-digit years
// in the window 1930-2029, months and days past their end roll over.
QDate dateSerial(int y, int m, int d) {
    if (y >= 0 && y < 30)
        y += 2000;
    else if (y >= 30 && y < 100)
        y += 1900;
    const QDate exact(y, m, d);
    if (exact.isValid()) return exact;
    return QDate(y, 1, 1).addMonths(m - 1).addDays(d - 1);
}

void replaceFirstComma(QString& s) {
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0) s[comma] = QLatin1Char('.');
}

} // namespace

std::optional<QDateTime> recordDateTime(const Date_Text& t) {
    const auto y = field(t.Year), mo = field(t.Month), d = field(t.Day);
    const auto h = field(t.Hour), mi = field(t.Minute), s = field(t.Second);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    const QDate date = dateSerial(*y, *mo, *d);
    if (!date.isValid()) return std::nullopt;
    // The stored texts are wall-clock time already: built without a zone
    // (UTC), no local summer-time rule moves a time in the hour the machine's
    // clock skips, and no zone files are read for every record.
    const QTime exact(*h, *mi, *s);
    if (exact.isValid()) return QDateTime(date, exact, Qt::UTC);
    return QDateTime(date, QTime(0, 0), Qt::UTC)
        .addSecs(std::int64_t{*h} * 3600 + std::int64_t{*mi} * 60 + *s);
}

QString dateTimeText(const Date_Text& d) {
    const auto dt = recordDateTime(d);
    return dt ? vb::GeneralDate(*dt) : QString();
}

QString recordDateText(const Date_Text& d) {
    if (d.Year.trimmed().isEmpty() || d.Hour.trimmed().isEmpty()) return kEmptyDate;
    return dateTimeText(d);
}

QString propsText(const QString& props) {
    if (!vb::IsNumeric(props)) return props;
    QString number = props;
    replaceFirstComma(number);
    return vb::Format(vb::Val(number), kPropsPattern);
}

QString propsSortKey(const QString& p) {
    const qsizetype semi = p.indexOf(QLatin1Char(';'), 1);
    if (semi >= 1) {
        // The value after "; " (the second part of a temperature-and-voltage text).
        QString rest = p.mid(semi + 2);
        replaceFirstComma(rest);
        return vb::CStr(vb::Val(rest) * 100);
    }
    if (p.startsWith(QLatin1Char(';'))) {
        const qsizetype colon = p.indexOf(QLatin1Char(':'), 1);
        return vb::CStr(400 + vb::Val(colon >= 0 ? p.mid(colon + 1) : p));
    }
    if (!p.isEmpty()) {
        QString rest = p.mid(1);
        replaceFirstComma(rest);
        return vb::CStr(vb::Val(rest));
    }
    return QStringLiteral("0");
}

std::int64_t recordSeconds(const Date_Text& d) {
    const auto y = field(d.Year), mo = field(d.Month), day = field(d.Day);
    const auto h = field(d.Hour), mi = field(d.Minute), s = field(d.Second);
    const QDate date = dateSerial(y.value_or(0), mo.value_or(1), day.value_or(1));
    const QTime time(h.value_or(0), mi.value_or(0), s.value_or(0));
    return DateTime_To_Seconds(date, time.isValid() ? time : QTime(0, 0));
}

} // namespace qv
