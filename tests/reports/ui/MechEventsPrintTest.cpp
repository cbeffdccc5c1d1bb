// The mechanical-events report as the window prints it, on a recorded printer.
#include "MechSchockFixture.h"

#include "core/Format.h"

#include <QRegularExpression>

namespace qv::test {
namespace {

using Item = ReportPrinter::Item;

// n shocks numbered 10, 20, ... with rising intensities from `intensity`.
MechShocks numberedShocks(int n, int intensity = 20) {
    MechShocks s;
    for (int i = 1; i <= n; ++i) {
        // Intensities rise by one per row from the start and are capped at 255; the default start
        // of 20 gives 20..27 for eight rows.
        const int v = std::min(255, intensity + i - 1);
        // Row numbers are 10 * i. The minute field is i % 60, zero-padded, so long runs repeat
        // minutes. The bar is v / 4 '>' characters, and rows above 10 are magenta.
        s.rows.push_back({QString::number(10 * i),
                          QStringLiteral("13/11/2026 05:%1:00").arg(i % 60, 2, 10, QChar('0')),
                          vb::Format(v, QStringLiteral("00")), QString(v / 4, QLatin1Char('>')),
                          v > 10 ? Colour::Magenta : Colour::WindowText});
        // The total is the sum of the intensities shown.
        s.Shock_Total += v;
    }
    return s;
}

class MechReport : public MechSchockWindowTest {
public:
    void show(const MechShocks& s) {
        // The total is set before showShocks fills the grid, and processEvents lets the shown
        // window lay itself out.
        total = s.Shock_Total;
        w->showShocks(s);
        w->show();
        QApplication::processEvents();
    }
    void print() {
        // Scripts an accepted printer dialog before the click; scriptDone checks that every
        // scripted answer was used.
        dialogs.answerPrinter(true);
        w->cmd_print_Click();
        EXPECT_TRUE(dialogs.scriptDone());
    }
    // Every text printed, page by page.
    std::vector<QStringList> texts() const {
        std::vector<QStringList> pages;
        for (const ReportPrinter::Page& p : printer->pages()) {
            pages.emplace_back();
            for (const Item& i : p.items)
                if (i.kind == Item::Text) pages.back() << i.text;
        }
        return pages;
    }
    // A row line begins with its record number: two blanks and four digits.
    static bool isRowLine(const QString& t) {
        // Static, so the pattern is compiled once for all calls.
        static const QRegularExpression re(QStringLiteral("^  \\d{4} "));
        return re.match(t).hasMatch();
    }
    // The record numbers of the row lines, in print order over all pages.
    QStringList printedNumbers() const {
        QStringList n;
        for (const QStringList& page : texts())
            for (const QString& t : page)
                if (isRowLine(t)) n << t.mid(2, 4);
        return n;
    }
    QString countLine() const {
        // Only the first page's lines are searched; no matching line gives an empty string.
        for (const QString& l : printer->pages().front().lines())
            if (l.startsWith(QStringLiteral("Printed records number"))) return l;
        return {};
    }
};

TEST_F(MechReport, TheDocumentInFullForAFewRows) {
    show(sixShocks());
    // Form_Activate writes the total heading, which the report's status line shows as 0337.
    w->Form_Activate(); // the total heading as the window's set-up writes it
    g->setRow(2);
    // Grid rows 2..3 are record numbers 8 and 12 of sixShocks, so two rows print and the count
    // reads 002.
    g->setRowSel(3);
    print();
    ASSERT_TRUE(printer);
    EXPECT_TRUE(printer->ended());
    ASSERT_EQ(printer->pages().size(), 1u);
    const QStringList lines = printer->pages().front().lines();
    // Record 12's intensity of 255 makes a bar of 63 characters, printed as 60.
    const QStringList expected{
        "- Quorivantel - Report from mechanical events",
        "Data Collector ID : 6A000000215A1784 / SW ver: 90",
        "Data Collector note :",
        "Night shift",
        "Printed records number : 002",
        "Records >>>Mechanical status: > 0337 VQ-21/TV ver: 0.10",
        "Number: Date: Intensity:",
        "  0008               12/11/2026 23:40:00           03          ",
        "  0012               13/11/2026 01:05:00           255          " + QString(60, QLatin1Char('>')),
        ">>> 13/12/2026 03:04:05 *** End of document *** Pages number: 01",
    };
    // Blanks inside a text are kept; between items the lines show one.
    ASSERT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].simplified(), expected[i].simplified()) << i;
    const QStringList t = texts().front();
    EXPECT_TRUE(t.contains(QStringLiteral("Records >>>Mechanical status:  >     0337")));
    EXPECT_TRUE(
        t.contains(QStringLiteral("Number:        Date:") + QString(33, ' ') + QStringLiteral("Intensity:")));
    EXPECT_TRUE(t.contains(QStringLiteral("  0008") + QString(15, ' ') +
                           QStringLiteral("12/11/2026 23:40:00") + QString(11, ' ') + QStringLiteral("03") +
                           QString(10, ' ')));
}

TEST_F(MechReport, RowsSelectedUpwardsPrintDownwardsWithTheirCount) {
    show(numberedShocks(8));
    g->setRow(7);
    // The selection runs from row 7 up to row 4, grid rows holding records 40..70, yet they print
    // in ascending grid order.
    g->setRowSel(4);
    // The printer dialog belongs over this window; afterwards boxes go back to the main window.
    QObject* ownerWhilePrinting = nullptr;
    // prepare runs when the report creates its printer, so it sees the owner window while the
    // print is under way.
    prepare = [&](RecordedPrinter&) { ownerWhilePrinting = dialogs.ownerWindow(); };
    print();
    EXPECT_EQ(ownerWhilePrinting, w.get());
    EXPECT_EQ(dialogs.ownerWindow(), &mainWindow);
    EXPECT_EQ(printedNumbers(), QStringList({"0040", "0050", "0060", "0070"}));
    EXPECT_TRUE(countLine().endsWith(QStringLiteral("004"))) << countLine().toStdString();
}

TEST_F(MechReport, OnlyTheHeadingSelectedPrintsEveryRowInTheGridsOrder) {
    show(sixShocks());
    // Sorted by intensity: the strongest shock first.
    doubleClick(head(), headerPoint(2));
    // Row and RowSel both at 0 mean only the heading is selected, which prints every row.
    ASSERT_EQ(g->Row(), 0);
    ASSERT_EQ(g->RowSel(), 0);
    print();
    EXPECT_EQ(printedNumbers(), QStringList({"0012", "0031", "0003", "0027", "0020", "0008"}));
    EXPECT_TRUE(countLine().endsWith(QStringLiteral("006")));
}

TEST_F(MechReport, BarsAreCutAtSixtyCharacters) {
    MechShocks s;
    // Bars of 240/4 = 60, 244/4 = 61 and 255/4 = 63 characters all print as 60.
    for (int v : {240, 244, 255})
        s.rows.push_back({QString::number(v), QStringLiteral("13/11/2026 05:00:00"), QString::number(v),
                          QString(v / 4, QLatin1Char('>')), Colour::Magenta});
    show(s);
    print();
    QStringList bars;
    const QStringList printed = texts().front();
    for (const QString& t : printed)
        if (isRowLine(t)) bars << t.mid(t.lastIndexOf(QLatin1Char(' ')) + 1);
    EXPECT_EQ(bars, QStringList(3, QString(60, QLatin1Char('>'))));
}

TEST_F(MechReport, LaterPagesBeginWithTheHeadingLineAndOneSeparator) {
    show(numberedShocks(150));
    print();
    ASSERT_GE(printer->pages().size(), 3u);
    EXPECT_EQ(printedNumbers().size(), 150);
    const QString heading =
        QStringLiteral("Number:        Date:") + QString(33, ' ') + QStringLiteral("Intensity:");
    // Every page after the first starts with the heading text, then exactly one line item, with no
    // second line after it.
    for (std::size_t p = 1; p < printer->pages().size(); ++p) {
        const auto& items = printer->pages()[p].items;
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items[0].kind, Item::Text) << p;
        EXPECT_EQ(items[0].text, heading) << p;
        EXPECT_EQ(items[1].kind, Item::Line) << p;
        EXPECT_NE(items[2].kind, Item::Line) << p;
    }
    // The first page's footer counts it; the last page's end line counts them all.
    EXPECT_TRUE(printer->pages()[0].lines().last().endsWith(QStringLiteral("Page num.: 01.")));
    EXPECT_TRUE(printer->pages().back().lines().last().endsWith(
        QStringLiteral("Pages number: ") +
        vb::Format(double(printer->pages().size()), QStringLiteral("00"))));
}

TEST_F(MechReport, TheCollectorLineEndsAfterTheVersionAboveForty) {
    // The header callback reads firmware when the print runs, so setting it beforehand changes the
    // collector line.
    firmware = 41;
    show(sixShocks());
    print();
    const QStringList lines = printer->pages().front().lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" / SW ver: 41"))) << lines[1].toStdString();
}

TEST_F(MechReport, AnEmptyGridPrintsTheHeadAndTheEndLine) {
    // No shocks are shown, so the grid holds only its heading and the count reads 000.
    w->show();
    print();
    ASSERT_EQ(printer->pages().size(), 1u);
    EXPECT_TRUE(printedNumbers().isEmpty());
    EXPECT_TRUE(countLine().endsWith(QStringLiteral("000")));
    const QStringList lines = printer->pages().front().lines();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("*** End of document ***")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Pages number: 01")));
}

// Whatever runs while pages print (a new round, a sort), the document is the
// rows chosen when printing began.
TEST_F(MechReport, AResetOrASortBetweenPagesChangesNothingPrinted) {
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "sort");
        show(numberedShocks(150));
        QStringList expected;
        for (int i = 1; i <= 150; ++i)
            expected << vb::Format(10.0 * i, QStringLiteral("0000"));
        // eventsRun fires whenever the report lets events run; it waits until a second page
        // exists, then resets the window or sorts by intensity in the middle of the document.
        eventsRun = [this, reset] {
            if (!printer || printer->pages().size() < 2) return;
            if (reset) {
                total = 0;
                w->Frm_Init();
            } else {
                doubleClick(head(), headerPoint(2));
            }
        };
        print();
        eventsRun = nullptr;
        // Frm_Init leaves only the heading row, while the sort keeps all 151 rows.
        ASSERT_EQ(g->Rows(), reset ? 1 : 151); // it did happen
        EXPECT_EQ(printedNumbers(), expected);
        EXPECT_TRUE(countLine().endsWith(QStringLiteral("150")));
        EXPECT_TRUE(printer->ended());
    }
}

TEST_F(MechReport, CancellingThePrinterDialogPrintsNothingAndSaysNothing) {
    show(sixShocks());
    // With the dialog declined, the printer factory is never called, so printer stays null.
    dialogs.answerPrinter(false);
    w->cmd_print_Click();
    EXPECT_FALSE(printer);
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(MechReport, ADocumentThatCannotBeBegunOrWrittenIsReportedOnceAndDropped) {
    for (bool atBegin : {true, false}) {
        SCOPED_TRACE(atBegin ? "begin" : "page end");
        dialogs.clear();
        show(numberedShocks(150));
        // The failure comes either at begin or at the first page end of a 150-row document.
        prepare = [atBegin](RecordedPrinter& p) {
            if (atBegin)
                p.failToBegin();
            else
                p.failAtPageEnd(1);
        };
        // The error box is answered automatically, so the run finishes without a scripted reply.
        dialogs.autoOk(true);
        print();
        // Exactly two dialog calls show that the failure is reported once.
        ASSERT_EQ(dialogs.calls().size(), 2u); // the printer dialog, then the box
        const auto& box = dialogs.calls()[1];
        EXPECT_EQ(box.text, QStringLiteral(">>>  482 !\r>>> Printer error"));
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.title, QStringLiteral("Vq_21TV"));
        // A failed document is abandoned, never ended.
        EXPECT_TRUE(printer->abandoned());
        EXPECT_FALSE(printer->ended());
        // Nothing drawn after the failure.
        EXPECT_LE(printer->pages().size(), 1u);
    }
}

} // namespace
} // namespace qv::test
