#pragma once

#include "core/Texts.h"
#include "register/Entlist_Item.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qv::registerCsv {

// The register as a ";" file:
//   1 title, empty line     2 file being written     3 register file
//   4 save date, empty line  5 column heads           6.. one line per entry
// Lines 1 to 5.
QStringList headerLines(const QString& fileName, const QString& entlistFile, const QDateTime& now,
                        const TextLookup& text);
// Number right-aligned in 15, ID, designation, notes (after four blanks) and
// the entry's date as a date-time value; a date that cannot be built is
// written as its stored texts.
QString entryLine(const Entlist_Item& item);

} // namespace qv::registerCsv
