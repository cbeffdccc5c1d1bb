/*
 * Prints the brief report. After the user picks a printer, ReportFrame writes the first page's
 * heading block, and each selected grid row becomes one printed line with fixed column positions.
 * The printer's failure state is checked after the heading and before each row, and report::finish
 * ends the run at the first failure.
 */
#include "reports/BriefReport.h"

#include "core/Colours.h"
#include "core/Format.h"
#include "reports/ReportFrame.h"

namespace qv {

using report::rightAligned;

BriefReportData::Range BriefReportData::range(int row, int rowSel, int rowCount) {
    // Both 0 means no selection, so all data rows 1..rowCount-1 are used, row 0 being the heading.
    // Otherwise the two ends are put in order: row 7 with rowSel 3 gives 3..7.
    if (row == 0 && rowSel == 0) return {1, rowCount - 1};
    return {std::min(row, rowSel), std::max(row, rowSel)};
}

ReportOutcome printBriefReport(const BriefReportData& d, const ReportEnvironment& env) {
    const ReportHeader& h = d.header;
    if (!env.dialogs.choosePrinter()) return ReportOutcome::Cancelled;
    if (env.letEventsRun) env.letEventsRun();

    ReportPrinter& p = env.openPrinter();
    ReportFrame frame({p, env.text, env.now, env.letEventsRun});
    frame.setColumnHeads([&] { frame.recordsColumnHeads(h.New_Collector); });
    frame.setSeparatorAboveHeadsAfterBreak(true);

    frame.pageSetUp(ReportFrame::Page::First);
    frame.logo();
    frame.titleLine(QString(), env.text(report::titleTextId(h)), env.text(204));
    frame.separator();
    p.setFontSize(10);
    frame.collectorLine(h.Collector_ROM, h.Firmware_Ver, nullptr);
    frame.noteLine(h.note);
    // Label 180 is followed by the number of rows as three digits; 42 rows print 042.
    frame.labelLine(180, vb::Format(double(d.rows.size()), QStringLiteral("000")));
    report::limitTable(frame, h.limits);
    frame.band();
    frame.recordsLine(h.versionText, h.Testing_Mode, &d.sortHeading);
    frame.columnHeadBlock();
    frame.startCounting();
    if (p.failed()) return report::finish(env, p);

    for (const BriefReportData::Row& row : d.rows) {
        frame.beforeRow();
        if (p.failed()) return report::finish(env, p);
        const QString& number = row.cells[0];
        // A numeric first cell is padded to four digits, so 12 prints 0012; any other value is
        // printed as it stands. Cells print in the order 0, 1, 3, 4, 7, 6, then 2 after a bar.
        p.print((vb::IsNumeric(number) ? vb::Format(vb::Val(number), QStringLiteral("0000")) : number) +
                QStringLiteral("  ") + row.cells[1] + QStringLiteral("  ") + rightAligned(row.cells[3], 10));
        p.setCurrentX(62);
        p.print(rightAligned(row.cells[4], 16));
        p.setCurrentX(105);
        p.print(rightAligned(row.cells[7], 31));
        p.setCurrentX(152);
        p.print(rightAligned(row.cells[6], 10));
        p.setCurrentX(177);
        // Rows with a LightRed or Magenta background get the " *" mark.
        const bool marked = row.colour == Colour::LightRed || row.colour == Colour::Magenta;
        p.printLine(QStringLiteral("|") + rightAligned(row.cells[2], 14) +
                    (marked ? QStringLiteral(" *") : QString()));
    }
    frame.endOfDocument();
    return report::finish(env, p);
}

} // namespace qv
