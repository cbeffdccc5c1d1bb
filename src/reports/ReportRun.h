#pragma once

#include "core/Texts.h"
#include "core/TimeLimitEvaluation.h"
#include "platform/Dialogs.h"
#include "reports/ReportPrinter.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace qv {

class ReportFrame;

// What a printed report needs of the program while it runs. The window
// gives Qt dialogs and a QPrinter-backed printer; tests give scripted
// dialogs and a RecordedPrinter.
struct ReportEnvironment {
    Dialogs& dialogs;
    TextLookup text;
    std::function<QDateTime()> now;
    std::function<void()> letEventsRun;
    // A fresh document on the printer chosen in the printer dialog.
    std::function<ReportPrinter&()> openPrinter;
    // Title of the general error box (the program's project name).
    QString errorTitle;
};

enum class ReportOutcome {
    Printed,   // the document was handed to the printer
    Cancelled, // the printer dialog was cancelled: nothing printed, nothing said
    Refused,   // an input check or an empty table stopped it, with its message or none
    Failed,    // the document could not be begun or written: the general error box was shown
};

// The header values every report prints, copied when the report starts so
// that ticks or a read-out while pages are printed cannot mix two data sets.
struct ReportHeader {
    bool New_Collector = false;
    bool Mode_High = false;
    bool Image_Loaded = false;
    bool Testing_Mode = false;
    QString Collector_ROM;
    int Firmware_Ver = 0;
    QString mechanicalStatus; // caption of the mechanical-status menu entry
    QString note;             // Text6
    QString Entlist_File;
    QString loggerDate, loggerTime;   // Text4, Text3
    QString lastSetDate, lastSetTime; // Text8, Text9
    QString versionText;              // "VQ-21/TV ver: 0.10"
    TimeLimits limits;
};

namespace report {

// Text 167, 168 or 169 by collector model.
int titleTextId(const ReportHeader& h);
// Padded with blanks on the left to n characters; a longer text whole.
QString rightAligned(const QString& text, int n);
// The limit table on its band: heads and the three limit lines.
void limitTable(ReportFrame& frame, const TimeLimits& limits);
// The general error box: ">>>  482 !", CR, ">>> Printer error".
void printerErrorBox(const ReportEnvironment& env);
// Closes the run of a failed or finished document: the error box when the
// printer failed (the document is abandoned), else Printed.
ReportOutcome finish(const ReportEnvironment& env, ReportPrinter& printer);

} // namespace report
} // namespace qv
