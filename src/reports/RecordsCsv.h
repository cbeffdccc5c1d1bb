#pragma once

#include "core/CollectorValues.h"
#include "core/EventRecord.h"
#include "core/Texts.h"
#include "register/Entlist_Item.h"
#include "reports/TimeLimitRule.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qv::recordsCsv {

// The records as a ";" file:
//   1-13  header: title, file names, collector, clocks, note, limits, count
//   14-15 "Records >>>" and the column heads (only with records)
//   16..  one line per record
struct Header {
    QString prefix;       // "AF> " for a loaded image
    QString fileName;     // the file being written
    QString entlistFile;
    QString collectorRom; // its first 16 characters are written
    QDateTime now;
    QString loggerDate, loggerTime;   // Text4, Text3
    QString lastSetDate, lastSetTime; // Text8, Text9
    QString note;                     // Text6
    QString mechanicalStatus;         // caption of the mechanical-status menu entry
    int rows = 0;                     // V
};

// Lines 1 to 13.
QStringList headerLines(const Header& h, const CollectorValues& v, bool newCollector, const TextLookup& text);
// Lines 14 and 15.
QStringList recordsHeadLines(bool newCollector, bool newFormat, const TextLookup& text);

// The relative text of one step of the time-limit rule: 14 blanks without a
// time, the first record's mark and 11 blanks, else the limit sign ("*" out
// of limits, a blank within; a blank before every mark of older data) before
// the mark, and the time as hours:MM:SS, hours truncated toward zero and "-0"
// for less than an hour back. No blank becomes "_".
QString relativeText(const TimeLimitStep& step, bool newCollector);

// The line of one record; `entry` is its register entry, null when it has none.
QString recordLine(const Event_Record& e, const Entlist_Item* entry, const QString& relative);

} // namespace qv::recordsCsv
