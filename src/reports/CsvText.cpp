#include "reports/CsvText.h"

#include "core/Format.h"

namespace qv::csv {
namespace {

QString padded(const QString& text, int width) {
    const QString t = vb::Trim(text);
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v < 0) return text;
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

} // namespace

QString quoted(const QString& field) {
    static const QString special = QStringLiteral(";\"\r\n");
    for (QChar c : field) {
        if (special.contains(c)) {
            QString out = field;
            out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + out + QLatin1Char('"');
        }
    }
    return field;
}

QString storedDateText(const Date_Text& d, const QString& between) {
    return padded(d.Year, 4) + u'-' + padded(d.Month, 2) + u'-' + padded(d.Day, 2) + between + padded(d.Hour, 2) +
           u':' + padded(d.Minute, 2) + u':' + padded(d.Second, 2);
}

QString dateAndTime(const QDateTime& dt) {
    return vb::ShortDate(dt.date()) + u' ' + vb::LongTime(dt.time());
}

} // namespace qv::csv
