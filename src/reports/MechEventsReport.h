#pragma once

#include "reports/ReportFrame.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace qv {

// The mechanical-events report: the rows chosen in the mechanical-events
// window, on the page frame, in the window's order.
//
//   title 167 / 205 -> collector, note, count lines -> band, "Records >>>"
//   with the total heading and the version -> heading line from row 0
//   -> one line per row (bar cut at 60) -> end line
//
// Everything it prints is copied from the window and the program before the
// first page, so nothing that runs between pages changes the document.
struct MechEventsPrint {
    using Row = std::array<QString, 4>; // number, date, intensity, bar
    Row heading;                        // row 0 of the grid
    std::vector<Row> rows;              // the rows to print, in grid order
    QString collectorRom;
    int firmwareVer = 0;
    QString note;        // the collector note box
    QString versionText; // "<title> ver: <major>.<minor><revision>"
};

class MechEventsReport {
public:
    // The rows First..Last of the grid's selection (both inclusive): all
    // data rows when only the heading row is selected.
    struct Range {
        int first = 1;
        int last = 0;
        int count() const { return last - first + 1; }
    };
    static Range rowRange(int row, int rowSel, int rows);

    // The heading line and a row line as printed.
    static QString headingLine(const MechEventsPrint::Row& heading);
    static QString rowLine(const MechEventsPrint::Row& row);

    // Lays the whole document out on the frame's printer and ends it. Stops
    // drawing once the printer has failed; the caller reports that.
    static void print(ReportFrame& frame, const MechEventsPrint& data);
};

} // namespace qv
