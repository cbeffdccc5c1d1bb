/*
 * Tests ReportFrame's paging on a RecordedPrinter. runFrame drives one frame through a report's
 * calls in order: page set-up, logo, title line, separator, header lines, startCounting, then
 * beforeRow ahead of every row and endOfDocument at the end. It records which rows landed on which
 * page. The tests compare those counts with per-orientation line budgets, check that an oversized
 * header pushes every row to page two, and inspect the recorded boxes, lines, texts and pictures
 * for bands, footers, the end line and the repeated column heads.
 */
#include "reports/ReportFrame.h"
#include "ReportFixture.h"
#include "reports/RecordedPrinter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using Item = ReportPrinter::Item;

// Each text id renders as "<id>", so an assertion can name the text the frame fetched; id 198, for
// example, prints as "<198>".
QString englishText(int id) {
    return QStringLiteral("<%1>").arg(id);
}

// A report of `rows` rows after `headerLines` header lines; returns the
// row number printed on each page.
struct FrameRun {
    // One inner vector per page, holding that page's row numbers in print order; a page can stay
    // empty when a break comes before its first row.
    std::vector<std::vector<int>> rowsPerPage;
    // The frame's line counter right after startCounting, i.e. its estimate of the lines the
    // header block used.
    int firstCount = 0;
};

// The clock is fixed at 13/12/2026 03:04:05 so footers compare exactly. The head callback captures
// f by reference and is set before any row, so a break inside beforeRow can reprint the heads.
FrameRun runFrame(RecordedPrinter& p, int headerLines, int rows) {
    ReportFrame f({p, englishText, [] { return QDateTime(QDate(2026, 12, 13), QTime(3, 4, 5)); }, {}});
    f.setColumnHeads([&] { f.recordsColumnHeads(true); });
    f.pageSetUp(ReportFrame::Page::First);
    f.logo();
    f.titleLine("AF> ", "- VQ-21 -", "Report");
    p.setFontSize(10);
    f.separator();
    for (int i = 0; i < headerLines; ++i)
        p.printLine(QStringLiteral("header %1").arg(i));
    f.startCounting();
    FrameRun run;
    run.firstCount = f.lineCounter();
    run.rowsPerPage.emplace_back();
    // Holds the page number seen before the previous row; when beforeRow changes pageNumber it has
    // broken the page, so a new bucket opens before the row is recorded.
    int page = 1;
    for (int r = 1; r <= rows; ++r) {
        f.beforeRow();
        if (f.pageNumber() != page) {
            page = f.pageNumber();
            run.rowsPerPage.emplace_back();
        }
        p.printLine(QStringLiteral("row %1").arg(r));
        run.rowsPerPage.back().push_back(r);
    }
    f.endOfDocument();
    return run;
}

// Only a light-grey 0xE0E0E0 box spanning the full 0..200 width, with its top within 1e-6 of y,
// counts as a band; other boxes are ignored.
bool hasBandAt(const ReportPrinter::Page& page, double y) {
    for (const Item& i : page.items)
        if (i.kind == Item::Box && std::abs(i.y - y) < 1e-6 && i.colour == 0xE0E0E0 && i.x == 0 &&
            i.x2 == 200)
            return true;
    return false;
}

// Returns the first text item equal to the argument, or nullptr; the pointer refers into
// page.items and lives as long as the page.
const Item* textItem(const ReportPrinter::Page& page, const QString& text) {
    for (const Item& i : page.items)
        if (i.kind == Item::Text && i.text == text) return &i;
    return nullptr;
}

TEST(ReportFrame, BreaksFromTheEstimateInBothOrientations) {
    for (bool landscape : {false, true}) {
        RecordedPrinter p(RecordedPrinter::a4(landscape));
        const FrameRun run = runFrame(p, 5, 200);
        // First and later page budgets are 70 and 68 lines in portrait, 48 and 46 in landscape.
        // Page 1 holds L1 - firstCount - 1 rows, so a firstCount of 10 would give 59 portrait
        // rows; later pages hold L - 1, i.e. 67 portrait.
        const int L1 = landscape ? 48 : 70, L = landscape ? 46 : 68;
        ASSERT_GE(run.rowsPerPage.size(), 3u);
        EXPECT_EQ(int(run.rowsPerPage[0].size()), L1 - run.firstCount - 1) << landscape;
        EXPECT_EQ(int(run.rowsPerPage[1].size()), L - 1) << landscape;
        // Every bucket, the last one included, must match exactly one recorded page.
        EXPECT_EQ(int(p.pages().size()), int(run.rowsPerPage.size()));
        // The estimate is Int(y / 3.8 + 2) after the header block.
        EXPECT_GT(run.firstCount, 2);
    }
}

TEST(ReportFrame, AnEstimateAtOrAboveTheBudgetBreaksBeforeTheFirstRow) {
    RecordedPrinter p(RecordedPrinter::a4(true));
    // Sixty header lines lift the estimate to at least 48, the landscape first-page budget, so the
    // first beforeRow breaks at once and page 1 keeps no rows.
    const FrameRun run = runFrame(p, 60, 3); // a header far taller than the landscape budget
    EXPECT_GE(run.firstCount, 48);
    ASSERT_EQ(run.rowsPerPage.size(), 2u);
    EXPECT_TRUE(run.rowsPerPage[0].empty());
    EXPECT_EQ(run.rowsPerPage[1], (std::vector<int>{1, 2, 3}));
}

using ReportFrameTexts = test::BritishLocale;

TEST_F(ReportFrameTexts, BandsOnEvenCountsFootersAndTheEndLine) {
    RecordedPrinter p;
    // On the default paper, 70 rows after 5 header lines overflow page 1 onto exactly one more
    // page.
    const FrameRun run = runFrame(p, 5, 70);
    ASSERT_EQ(p.pages().size(), 2u);
    const auto& first = p.pages()[0];
    const auto& second = p.pages()[1];
    // Row r on page 1 has C = firstCount + r.
    for (int r : run.rowsPerPage[0]) {
        const Item* row = textItem(first, QStringLiteral("row %1").arg(r));
        ASSERT_TRUE(row);
        // A row is banded exactly when its running count firstCount + r is even.
        EXPECT_EQ(hasBandAt(first, row->y), (run.firstCount + r) % 2 == 0) << r;
    }
    // The first row of a later page has C = 1: no band; the next one has.
    const int r1 = run.rowsPerPage[1].front();
    const Item* a = textItem(second, QStringLiteral("row %1").arg(r1));
    const Item* b = textItem(second, QStringLiteral("row %1").arg(r1 + 1));
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(hasBandAt(second, a->y));
    EXPECT_TRUE(hasBandAt(second, b->y));

    const QStringList l1 = first.lines(), l2 = second.lines();
    EXPECT_EQ(l1.first(), "AF> - VQ-21 - Report");
    // Page 1 ends with its page footer; the last page ends with the end line, built from texts 200
    // and 199 and the page count 02.
    EXPECT_EQ(l1.last(), ">>>  13/12/2026 03:04:05 <198>01.");
    EXPECT_EQ(l2.last(), ">>>  13/12/2026 03:04:05 <200> <199>02");
    // After a break the heads follow the set-up directly, a separator below them.
    EXPECT_TRUE(l2.first().startsWith("<189>    <190>"));
    const Item* head = textItem(second, "<197>");
    ASSERT_TRUE(head);
    // Text 197 sits at x 177 on the 200-unit-wide scale.
    EXPECT_EQ(head->x, 177);
    int linesAbove = 0, linesBelow = 0;
    for (const Item& i : second.items)
        if (i.kind == Item::Line && i.y < a->y) (i.y < head->y ? linesAbove : linesBelow)++;
    EXPECT_EQ(linesAbove, 0);
    EXPECT_EQ(linesBelow, 1);
    // Logo on the first page only, the watermark on every page.
    auto count = [](const ReportPrinter::Page& pg, ReportPrinter::Picture w) {
        int n = 0;
        for (const Item& i : pg.items)
            n += i.kind == Item::Image && i.picture == w;
        return n;
    };
    EXPECT_EQ(count(first, ReportPrinter::Picture::Logo), 1);
    EXPECT_EQ(count(second, ReportPrinter::Picture::Logo), 0);
    EXPECT_EQ(count(first, ReportPrinter::Picture::Watermark), 1);
    EXPECT_EQ(count(second, ReportPrinter::Picture::Watermark), 1);
    // endOfDocument closed the document on the printer.
    EXPECT_TRUE(p.ended());
}

} // namespace
} // namespace qv
