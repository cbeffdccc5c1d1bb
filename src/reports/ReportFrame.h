#pragma once

#include "core/Texts.h"
#include "reports/ReportPrinter.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace qv {

// The page frame every printed report follows: page set-up, logo, title
// line, header lines, separator lines, shaded bands, column heads, the line
// budget with its page break and footer, the watermark and the end line.
// Each report keeps its own texts and calls the pieces in its own order:
//
//   pageSetUp(First)  logo()  titleLine(...)  setFontSize(10)  separator()
//   header lines (labelLine, noteLine, ...)   band() + recordsLine(...)
//   columnHeadBlock()  startCounting()        for each row: beforeRow(); row
//   endOfDocument()
//
// Positions are the printer's page units (200 x 285 portrait, 285 x 200
// landscape). The line counter C starts at Int(y / 3.8 + 2) and the page
// breaks when it reaches the budget L (70/48 on the first page, 68/46
// later, portrait/landscape); a row with an even C stands on a band.
class ReportFrame {
public:
    struct Context {
        ReportPrinter& printer;
        TextLookup text;
        std::function<QDateTime()> now;     // the date and time the footers show
        std::function<void()> letEventsRun; // pending window events, once
    };
    enum class Page { First, Later };

    // x of the column heads and row fields.
    static constexpr double kColumnX[] = {0, 62, 105, 152, 177};
    static constexpr std::uint32_t kBandColour = 0xE0E0E0;

    explicit ReportFrame(Context context);

    ReportPrinter& printer() { return m_c.printer; }
    QString text(int id) const { return m_c.text ? m_c.text(id) : QString(); }

    // Font size 12 (first page) or 10, the page's scale and budget.
    void pageSetUp(Page page);
    int budget() const { return m_budget; }
    // The logo at (180, 0), 8 x 8 or the title line's height when that is
    // less (font 12 as set up), then pending events.
    void logo();
    // prefix + title, three zones, heading, then CR LF (font 12 as set up).
    void titleLine(const QString& prefix, const QString& title, const QString& heading);
    // Black from x 0 to 200 at y; then x 0, y + 0.5.
    void separator();
    // A band from (0, y) to (200, y + 4); the position stays on its top at x 0.
    void band();

    // Header lines.
    // label , value (end)
    void labelLine(int labelId, const QString& value);
    // text 170 , ROM ; " / SW ver: " + version [, , , mechanical status] (end).
    void collectorLine(const QString& collectorRom, int firmwareVer, const QString* mechanicalStatus);
    // text 171, CR LF and the first 250 characters of the note (end).
    void noteLine(const QString& note);
    // text 173 , today's date ; the time (end).
    void systemClockLine(int labelId = 173);
    // "Records >>>" [at x 62 the sort text] then the version at x 170
    // (165 and " /s" when testing) (end).
    void recordsLine(const QString& versionText, bool testingMode, const QString* sortText = nullptr);

    // The records' column heads: " Nr." ... "|Relative Time:" (end).
    void recordsColumnHeads(bool newCollector);
    // Separator, the heads, separator.
    void columnHeadBlock();
    // What the heads are (default: nothing); set once by the report.
    void setColumnHeads(std::function<void()> heads) { m_heads = std::move(heads); }
    // After a page break: a separator above the heads as well (the brief report).
    void setSeparatorAboveHeadsAfterBreak(bool on) { m_separatorAfterBreak = on; }

    // Page counter 1, line counter from the current position.
    void startCounting();
    // For each row before it is printed: count, break the page when the
    // counter reaches the budget, band on even counts.
    void beforeRow();
    int pageNumber() const { return m_page; }
    int lineCounter() const { return m_count; }

    // Watermark, separator, the end line; then the document is handed over.
    void endOfDocument();

    // date + " " + time of now().
    QString dateTimeText() const;

private:
    void footerStart();
    void pageBreak();

    Context m_c;
    std::function<void()> m_heads;
    bool m_separatorAfterBreak = false;
    int m_budget = 70;
    int m_page = 1;
    int m_count = 0;
};

} // namespace qv
