/*
 * Tests RecordedPrinter's ReportPrinter behaviour: how print, zone, printLine and endLine place
 * text items in x and y, the line advance and its limit, the state after ending, abandoning or an
 * injected failure, the scale given by orientation, and clipping and wrapping at the right edge.
 * Each block builds a fresh printer and reads back the page items and their joined lines.
 */
#include "reports/RecordedPrinter.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Item = ReportPrinter::Item;

TEST(ReportPrinter, PrintsItemsByContinuationZoneAndLineEnd) {
    RecordedPrinter p;
    p.resetScale();
    p.setFontSize(10);
    const double z = p.zoneWidth();
    ASSERT_GT(z, 0);
    p.print("ab");
    p.print("cd");
    // zone moves x to the next zone boundary: after "abcd", still inside zone 0, the next item
    // starts at z.
    p.zone();
    p.print("e");
    p.zone();
    // "e" starts at z, so x is inside zone 1; the first zone goes to 2z and the second to 3z, each
    // moving to the next boundary beyond the current x.
    p.zone();
    p.printLine("f");
    // A CR LF inside the text acts as a line end, so "g" and "h" land on successive lines at x 0.
    p.print("g\r\nh");
    p.endLine();

    const auto& items = p.pages().at(0).items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].x, 0);
    EXPECT_DOUBLE_EQ(items[1].x, items[0].x2); // direct continuation
    EXPECT_DOUBLE_EQ(items[2].x, z);           // the next zone
    EXPECT_DOUBLE_EQ(items[3].x, 3 * z);       // two zones on from inside zone 1
    const double a = p.lineAdvance();
    EXPECT_DOUBLE_EQ(items[4].y, a); // after the line end
    EXPECT_EQ(items[4].x, 0);
    EXPECT_DOUBLE_EQ(items[5].y, 2 * a); // the CR LF inside the text
    EXPECT_EQ(items[5].x, 0);
    EXPECT_DOUBLE_EQ(p.currentY(), 3 * a);
    // lines() joins the items of one line with a single blank.
    EXPECT_EQ(p.pages()[0].lines(), (QStringList{"abcd e f", "g", "h"}));

    // 10-point lines are 3.91 mm; on A4's printable 277 mm a unit is 0.97 mm.
    EXPECT_NEAR(a * 277.0 / 285.0, 3.91, 0.01);
    // The 10-point advance is about 4.02 units (3.91 * 285 / 277); a 3.5 limit lies below it, so
    // the advance becomes 3.5.
    p.setLineAdvanceLimit(3.5);
    EXPECT_DOUBLE_EQ(p.lineAdvance(), 3.5);
}

TEST(ReportPrinter, PagesAbandonAndFailure) {
    {
        RecordedPrinter p;
        p.printLine("one");
        p.endPage();
        p.printLine("two");
        p.endDocument();
        EXPECT_TRUE(p.ended());
        ASSERT_EQ(p.pages().size(), 2u);
        EXPECT_EQ(p.pages()[1].lines(), QStringList{"two"});
        // After endDocument, output is dropped and page 2 keeps its single item.
        p.printLine("late"); // ignored after the end
        EXPECT_EQ(p.pages()[1].items.size(), 1u);
    }
    {
        RecordedPrinter p;
        p.printLine("title");
        // Abandoning discards the pages already recorded, and later printing records nothing.
        p.abandon();
        EXPECT_TRUE(p.abandoned());
        EXPECT_TRUE(p.pages().empty());
        p.printLine("more");
        EXPECT_TRUE(p.pages().empty());
    }
    {
        RecordedPrinter p;
        // A document that fails to begin records no page for the later printLine.
        p.failToBegin();
        p.printLine("x");
        EXPECT_TRUE(p.failed());
        EXPECT_TRUE(p.pages().empty());
    }
    {
        RecordedPrinter p;
        // The first endPage fails, which leaves the printer in its failed state.
        p.failAtPageEnd(1);
        p.printLine("x");
        p.endPage();
        EXPECT_TRUE(p.failed());
    }
}

TEST(ReportPrinter, OrientationGivesTheScale) {
    // Paper size does not enter the scale: portrait is 200 by 285 units and landscape swaps it to
    // 285 by 200, whether on A4 or letter.
    RecordedPrinter portrait(RecordedPrinter::a4(false)), landscape(RecordedPrinter::letter(true));
    EXPECT_EQ(portrait.scaleWidth(), 200);
    EXPECT_EQ(portrait.scaleHeight(), 285);
    EXPECT_TRUE(landscape.landscape());
    EXPECT_EQ(landscape.scaleWidth(), 285);
    EXPECT_EQ(landscape.scaleHeight(), 200);
    // Arguments are x, y, width and height: 180, 0, 8, 8 give a right edge of 188 and a bottom of
    // 8.
    landscape.picture(ReportPrinter::Picture::Logo, 180, 0, 8, 8);
    const Item& logo = landscape.pages()[0].items[0];
    EXPECT_EQ(logo.x2, 188);
    EXPECT_EQ(logo.y2, 8);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(ReportPrinter, NothingRunsPastTheRightEdge) {
    RecordedPrinter p;
    // At x 190 only 10 units remain; the wide field is shifted left so that it ends at 200 rather
    // than past it.
    p.setCurrentX(190);
    p.print("a field too wide for its column");
    const auto& field = p.pages()[0].items[0];
    EXPECT_DOUBLE_EQ(field.x2, 200);
    EXPECT_LT(field.x, 190);
    p.endLine();
    const QString words = QString("word ").repeated(80);
    // Eighty "word " make 400 characters, far wider than a line; the text is split into several
    // items, each starting at x 0 and ending by 200.
    p.printLine(words);
    const auto& items = p.pages()[0].items;
    ASSERT_GT(items.size(), 2u);
    QString joined;
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_LE(items[i].x2, 200);
        EXPECT_EQ(items[i].x, 0);
        joined += items[i].text;
    }
    EXPECT_EQ(joined, words); // broken after blanks, nothing lost
    EXPECT_TRUE(items[1].text.endsWith(' '));
}

} // namespace
} // namespace qv
