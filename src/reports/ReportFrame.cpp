#include "reports/ReportFrame.h"

#include "core/Format.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

constexpr double kFirstPageLineHeight = 3.8;
constexpr double kRuleEnd = 200;
constexpr double kBandHeight = 4;
constexpr double kLogoX = 180;
constexpr double kLogoSize = 8;
// Between the logo and the separator under the title line.
constexpr double kLogoGap = 0.3;

} // namespace

ReportFrame::ReportFrame(Context context) : m_c(std::move(context)) {}

void ReportFrame::pageSetUp(Page page) {
    ReportPrinter& p = m_c.printer;
    p.setFontSize(page == Page::First ? 12 : 10);
    p.resetScale();
    const bool landscape = p.landscape();
    m_budget = page == Page::First ? (landscape ? 48 : 70) : (landscape ? 46 : 68);
    // No row may fall below the page: where the font's lines are taller
    // than the budgets allow (a short paper, a large font), lines move
    // closer. The first page's budget plus the footer bounds every page.
    const int firstBudget = landscape ? 48 : 70;
    p.setLineAdvanceLimit((p.scaleHeight() - 2) / (firstBudget + 1));
}

void ReportFrame::logo() {
    // At its full 8 x 8 the logo would reach down into the collector line,
    // whose mechanical status ends at the right edge: it keeps to the title
    // line's height, above the separator under it.
    ReportPrinter& p = m_c.printer;
    const double size = std::min(kLogoSize, p.lineAdvance() - kLogoGap);
    p.picture(ReportPrinter::Picture::Logo, kLogoX, 0, size, size);
    if (m_c.letEventsRun) m_c.letEventsRun();
}

void ReportFrame::titleLine(const QString& prefix, const QString& title, const QString& heading) {
    ReportPrinter& p = m_c.printer;
    p.print(prefix + title);
    p.zone();
    p.zone();
    p.zone();
    p.print(heading + QStringLiteral("\r\n"));
}

void ReportFrame::separator() {
    ReportPrinter& p = m_c.printer;
    const double y = p.currentY();
    p.line(0, y, kRuleEnd, y);
    p.setCurrentX(0);
    p.setCurrentY(y + 0.5);
}

void ReportFrame::band() {
    ReportPrinter& p = m_c.printer;
    const double y = p.currentY();
    p.filledBox(0, y, kRuleEnd, y + kBandHeight, kBandColour);
    p.setCurrentX(0);
    p.setCurrentY(y);
}

void ReportFrame::labelLine(int labelId, const QString& value) {
    ReportPrinter& p = m_c.printer;
    p.print(text(labelId));
    p.zone();
    p.printLine(value);
}

void ReportFrame::collectorLine(const QString& collectorRom, int firmwareVer,
                                const QString* mechanicalStatus) {
    ReportPrinter& p = m_c.printer;
    p.print(text(170));
    p.zone();
    p.print(collectorRom.left(16));
    p.print(QStringLiteral(" / SW ver: ") + vb::Format(firmwareVer, QStringLiteral("00; ; ; ;")));
    if (mechanicalStatus && firmwareVer > 40) {
        p.zone();
        p.zone();
        p.zone();
        p.print(*mechanicalStatus);
    }
    p.endLine();
}

void ReportFrame::noteLine(const QString& note) {
    m_c.printer.printLine(text(171) + QStringLiteral("\r\n") + note.left(250));
}

QString ReportFrame::dateTimeText() const {
    const QDateTime now = m_c.now ? m_c.now() : QDateTime::currentDateTime();
    return vb::ShortDate(now.date()) + QLatin1Char(' ') + vb::LongTime(now.time());
}

void ReportFrame::systemClockLine(int labelId) {
    labelLine(labelId, dateTimeText());
}

void ReportFrame::recordsLine(const QString& versionText, bool testingMode, const QString* sortText) {
    ReportPrinter& p = m_c.printer;
    p.print(text(188));
    if (sortText) {
        p.setCurrentX(62);
        p.print(*sortText + QStringLiteral(" szerint"));
    }
    p.setCurrentX(testingMode ? 165 : 170);
    p.printLine(versionText + (testingMode ? QStringLiteral(" /s") : QString()));
}

void ReportFrame::recordsColumnHeads(bool newCollector) {
    ReportPrinter& p = m_c.printer;
    p.print(text(189) + QStringLiteral("    ") + text(190) + QStringLiteral("       ") + text(191) +
            QStringLiteral("        ") + text(192));
    p.setCurrentX(62);
    p.print(text(193));
    p.setCurrentX(105);
    p.print(text(194));
    p.setCurrentX(152);
    p.print(text(newCollector ? 195 : 196));
    p.setCurrentX(177);
    p.printLine(text(197));
}

void ReportFrame::columnHeadBlock() {
    separator();
    if (m_heads) m_heads();
    separator();
}

void ReportFrame::startCounting() {
    m_page = 1;
    m_count = static_cast<int>(std::floor(m_c.printer.currentY() / kFirstPageLineHeight + 2));
}

void ReportFrame::footerStart() {
    ReportPrinter& p = m_c.printer;
    p.picture(ReportPrinter::Picture::Watermark, 60, 100);
    separator();
    p.print(QStringLiteral(">>>  ") + dateTimeText());
}

void ReportFrame::pageBreak() {
    ReportPrinter& p = m_c.printer;
    footerStart();
    p.setCurrentX(170);
    p.printLine(text(198) + vb::Format(m_page, QStringLiteral("00")) + QStringLiteral("."));
    p.endPage();
    if (m_c.letEventsRun) m_c.letEventsRun();
    pageSetUp(Page::Later);
    m_count = 1;
    if (m_separatorAfterBreak) separator();
    p.setCurrentX(0);
    if (m_heads) m_heads();
    separator();
    ++m_page;
}

void ReportFrame::beforeRow() {
    ++m_count;
    // At or above the budget, not only at it: a first-page estimate past
    // the budget (a long note, a landscape page) must break as well.
    if (m_count >= m_budget) pageBreak();
    if (m_count % 2 == 0) band();
}

void ReportFrame::endOfDocument() {
    ReportPrinter& p = m_c.printer;
    footerStart();
    p.setCurrentX(70);
    p.print(text(200));
    p.setCurrentX(170);
    p.printLine(text(199) + vb::Format(m_page, QStringLiteral("00")));
    p.endDocument();
}

} // namespace qv
