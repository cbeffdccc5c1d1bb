#pragma once

#include "reports/ReportRun.h"

#include <QString>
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
// Everything it prints is copied from the window and the program once the
// printer is chosen, so nothing that runs between pages changes the document.
struct MechEventsReportData {
    using Row = std::array<QString, 4>; // number, date, intensity, bar
    ReportHeader header;                // Collector_ROM, Firmware_Ver, note, versionText
    Row heading;                        // row 0 of the grid
    std::vector<Row> rows;              // the rows to print, in grid order

    // The heading line and a row line as printed.
    static QString headingLine(const Row& heading);
    static QString rowLine(const Row& row);
};

// Lays the document out on a fresh document of the chosen printer (the
// printer dialog has been answered) and ends it; a printer that fails stops
// it with the general error box.
ReportOutcome printMechEventsReport(const MechEventsReportData& data, const ReportEnvironment& env);

} // namespace qv
