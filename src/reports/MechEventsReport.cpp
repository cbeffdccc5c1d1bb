#include "reports/MechEventsReport.h"

#include "core/Format.h"
#include "reports/ReportFrame.h"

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
    return vb::IsNumeric(text) ? vb::Format(vb::Val(text), QStringLiteral("  0000")) : text;
}

} // namespace

QString MechEventsReportData::headingLine(const Row& h) {
    return numberText(h[0]) + QString(8, QLatin1Char(' ')) + h[1] + QString(33, QLatin1Char(' ')) + h[2];
}

QString MechEventsReportData::rowLine(const Row& r) {
    return numberText(r[0]) + QString(15, QLatin1Char(' ')) + r[1] + QString(11, QLatin1Char(' ')) + r[2] +
           QString(10, QLatin1Char(' ')) + r[3].left(kBarCharacters);
}

ReportOutcome printMechEventsReport(const MechEventsReportData& d, const ReportEnvironment& env) {
    const ReportHeader& h = d.header;
    ReportPrinter& p = env.openPrinter();
    ReportFrame frame({p, env.text, env.now, env.letEventsRun});
    frame.setColumnHeads([&p, &d] { p.printLine(MechEventsReportData::headingLine(d.heading)); });

    frame.pageSetUp(ReportFrame::Page::First);
    frame.logo();
    frame.titleLine(QString(), env.text(kTitle), env.text(kHeading));
    frame.separator();
    p.setFontSize(10);
    // The collector line ends after the version, whatever the version.
    frame.collectorLine(h.Collector_ROM, h.Firmware_Ver, nullptr);
    frame.noteLine(h.note);
    frame.labelLine(kCount, vb::Format(double(d.rows.size()), QStringLiteral("000")));

    frame.band();
    p.print(env.text(kRecords) + env.text(kMechStatus) + d.heading[3]);
    p.setCurrentX(kVersionX);
    p.printLine(h.versionText);
    frame.columnHeadBlock();
    // The estimate is taken after the heads here.
    frame.startCounting();
    if (p.failed()) return report::finish(env, p);

    for (const MechEventsReportData::Row& row : d.rows) {
        frame.beforeRow();
        if (p.failed()) return report::finish(env, p);
        p.printLine(MechEventsReportData::rowLine(row));
    }
    frame.endOfDocument();
    return report::finish(env, p);
}

} // namespace qv
