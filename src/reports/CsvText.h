#pragma once

#include "core/TimeConv.h"

#include <QString>

namespace qv::csv {

// What the CSV exports share. A line may hold an inner CR LF where the file
// shows a line break or an empty line; the writer adds the final CR LF.
inline const QString kBreak = QStringLiteral("\r\n");

// Language-table texts both files write.
constexpr int kTitleText = 167;        // "- Quorivantel -"
constexpr int kDataFileNameText = 201; // "Data file name :          "
constexpr int kEntlistFileText = 172;  // "Entlist file name :       "
constexpr int kEntlistNumberText = 404;
constexpr int kIdCodeText = 405;
constexpr int kEntlistDateText = 406;
constexpr int kDesignationText = 407;

inline QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}
// Right-aligned in `width`; a longer text stays whole.
inline QString right(const QString& text, int width) {
    return text.rightJustified(width, QLatin1Char(' '), false);
}

// A register text or note as a field: in double quotes, inner quotes doubled,
// when it holds the separator, a quote or a line break, so that it stays one
// field; otherwise unchanged.
QString quoted(const QString& field);

// The six stored texts as they stand, for a date that cannot be built:
// year-month-day, `between`, hour:minute:second. A numeric text is padded to
// its width ("0000" / "00"); any other text stays as it is.
QString storedDateText(const Date_Text& d, const QString& between);

// The system's short date and its time, with one blank between them.
QString dateAndTime(const QDateTime& dt);

} // namespace qv::csv
