#include "reports/MechEventsReport.h"

#include "core/Format.h"

namespace qv {
namespace {

constexpr int kTitle = 167;      // "- Quorivantel -"
constexpr int kHeading = 205;    // "Report from mechanical events    "
constexpr int kCount = 180;      // "Printed records number :  "
constexpr int kRecords = 188;    // "Records >>>"
constexpr int kMechStatus = 161; // "Mechanical status:  "
constexpr double kVersionX = 170;
constexpr int kBarCharacters = 60;

// A record number in four digit places after two blanks; a text that is not
// a number as it is.
QString numberText(const QString& text) {
    if (!vb::IsNumeric(text)) return text;
    return vb::Format(text.trimmed().toDouble(), QStringLiteral("  0000"));
}

} // namespace

MechEventsReport::Range MechEventsReport::rowRange(int row, int rowSel, int rows) {
    if (row == 0 && rowSel == 0) return {1, rows - 1};
    return {std::min(row, rowSel), std::max(row, rowSel)};
}

QString MechEventsReport::headingLine(const MechEventsPrint::Row& h) {
    return numberText(h[0]) + QString(8, QLatin1Char(' ')) + h[1] + QString(33, QLatin1Char(' ')) + h[2];
}

QString MechEventsReport::rowLine(const MechEventsPrint::Row& r) {
    return numberText(r[0]) + QString(15, QLatin1Char(' ')) + r[1] + QString(11, QLatin1Char(' ')) + r[2] +
           QString(10, QLatin1Char(' ')) + r[3].left(kBarCharacters);
}

void MechEventsReport::print(ReportFrame& frame, const MechEventsPrint& data) {
    ReportPrinter& p = frame.printer();
    frame.pageSetUp(ReportFrame::Page::First);
    frame.logo();
    frame.titleLine(QString(), frame.text(kTitle), frame.text(kHeading));
    frame.separator();
    p.setFontSize(10);

    // The collector line ends after the version, whatever the version.
    frame.collectorLine(data.collectorRom, data.firmwareVer, nullptr);
    frame.noteLine(data.note);
    frame.labelLine(kCount, vb::Format(static_cast<double>(data.rows.size()), QStringLiteral("000")));

    frame.band();
    p.print(frame.text(kRecords) + frame.text(kMechStatus) + data.heading[3]);
    p.setCurrentX(kVersionX);
    p.printLine(data.versionText);

    frame.setColumnHeads([&p, &data] { p.printLine(headingLine(data.heading)); });
    frame.columnHeadBlock();
    // The estimate is taken after the heads here.
    frame.startCounting();
    for (const MechEventsPrint::Row& row : data.rows) {
        if (p.failed()) return;
        frame.beforeRow();
        p.printLine(rowLine(row));
    }
    frame.endOfDocument();
}

} // namespace qv
