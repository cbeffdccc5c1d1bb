#pragma once

#include "reports/ReportRun.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

// The brief report: the rows selected in the records grid, printed as the
// grid shows them; a row painted with the limit or the shock colour gets
// " *" after its relative time.
struct BriefReportData {
    struct Row {
        std::array<QString, 8> cells; // grid columns 0..7
        std::uint32_t colour = 0;     // the row's background
    };
    ReportHeader header;
    QString sortHeading; // grid cell (0, Sort_Column)
    int firstRow = 1;    // grid rows firstRow..firstRow + rows.size() - 1
    std::vector<Row> rows;

    // The rows from the grid's current row R and selection end S: every
    // data row when both are 0, else the rows between them.
    struct Range {
        int first = 1, last = 0;
    };
    static Range range(int row, int rowSel, int rowCount);
};

ReportOutcome printBriefReport(const BriefReportData& data, const ReportEnvironment& env);

} // namespace qv
