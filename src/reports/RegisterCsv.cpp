/*
 * Builds the text lines of the register's ";"-separated export. headerLines gives the fixed lines
 * that come before the entries, and entryLine gives one line for each entry. Both functions only
 * format strings and keep no state.
 */
#include "reports/RegisterCsv.h"

#include "core/Format.h"
#include "core/RecordTexts.h"
#include "reports/CsvText.h"

namespace qv::registerCsv {
namespace {

using namespace csv;
constexpr int kSaveDate = 211;
constexpr int kNotes = 408;

} // namespace

QStringList headerLines(const QString& fileName, const QString& entlistFile, const QDateTime& now,
                        const TextLookup& text) {
    return {
        text(kTitleText) + csv::kBreak,
        text(kDataFileNameText) + u';' + fileName,
        text(kEntlistFileText) + u';' + entlistFile,
        text(kSaveDate) + u';' + csv::dateAndTime(now) + csv::kBreak,
        text(kEntlistNumberText) + u';' + blanks(2) + text(kIdCodeText) + QStringLiteral("   ;") + blanks(2) +
            text(kDesignationText) + QStringLiteral("    ;") + blanks(2) + text(kNotes) + blanks(21) + u';' +
            blanks(2) + text(kEntlistDateText) + blanks(6) + u';',
    };
}

QString entryLine(const Entlist_Item& item) {
    const auto dt = recordDateTime(item.Date);
    // When recordDateTime cannot build a value from the entry's stored date, csv::storedDateText
    // writes the stored texts instead, so a damaged date does not stop the export.
    const QString date = dt ? vb::GeneralDate(*dt) : csv::storedDateText(item.Date, blanks(2));
    // The number is right-aligned in 15 characters. Designation and notes go through csv::quoted,
    // but the ID is written as it is.
    return csv::right(QString::number(item.Number), 15) + u';' + blanks(2) + item.ID + u';' +
           csv::quoted(blanks(2) + item.Designation) + u';' + csv::quoted(blanks(4) + item.Notes) + u';' +
           blanks(2) + date + blanks(2) + u';';
}

} // namespace qv::registerCsv
