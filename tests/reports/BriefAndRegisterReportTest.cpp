/*
 * Tests the brief report printed from grid rows and the register report printed from a
 * RegisterState. Both use ReportsFixture, which supplies the scripted printer dialog, the recorded
 * printer pages and env(); the two aliases only give each group its own test names. The cases
 * cover selection ranges, the layout of each line, headings after a page break, cancelling,
 * refusing an empty register, and keeping items inside the page for each paper size and
 * orientation.
 */
#include "ReportsFixture.h"

#include "core/Colours.h"

#include "register/RegisterState.h"
#include "reports/BriefReport.h"
#include "reports/RegisterReport.h"
#include <QRegularExpression>

namespace qv {
namespace {

using BriefReport = test::ReportsFixture;
using RegisterReport = test::ReportsFixture;

// Eight cells as one grid row holds them, with only the first cell varying; colour decides whether
// the printed line ends in " *".
BriefReportData::Row gridRow(int n, std::uint32_t colour) {
    BriefReportData::Row r;
    r.cells = {QString::number(n),
               "13/12/2026 01:00:00",
               "______0:12:34",
               "Checkpoint",
               "Gate",
               "",
               " 21.5 C°",
               "notes"};
    r.colour = colour;
    return r;
}

// row and rowSel may come in either order and give first..last. When both are 0 the range is
// 1..rowCount − 1, so 40 rows give 1..39.
TEST_F(BriefReport, RangeFromTheSelection) {
    struct Case {
        int row, rowSel, rowCount, first, last;
    };
    for (const Case& c :
         {Case{12, 5, 40, 5, 12}, Case{5, 12, 40, 5, 12}, Case{7, 7, 40, 7, 7}, Case{0, 0, 40, 1, 39}}) {
        const auto r = BriefReportData::range(c.row, c.rowSel, c.rowCount);
        EXPECT_EQ(r.first, c.first) << c.row << "," << c.rowSel;
        EXPECT_EQ(r.last, c.last) << c.row << "," << c.rowSel;
    }
}

TEST_F(BriefReport, PrintsTheRowsAsTheGridShowsThemAndMarksColouredRows) {
    BriefReportData d;
    d.header.New_Collector = true;
    d.header.Image_Loaded = true; // no "AF> " on the brief report
    d.header.Collector_ROM = "0123456789ABCDEF";
    d.header.Firmware_Ver = 55;
    d.header.mechanicalStatus = "never printed here";
    d.header.versionText = "VQ-21/TV ver: 0.10";
    d.sortHeading = "Date";
    d.firstRow = 5;
    // Rows 5 to 12 take these colours in order: the two LightRed rows and the Magenta row are
    // marked, the others are not.
    const std::uint32_t colours[] = {Colour::LightRed,
                                     Colour::Magenta,
                                     Colour::LightCyan,
                                     Colour::WindowBackground,
                                     Colour::LightYellow,
                                     Colour::LightRed,
                                     0,
                                     0};
    for (int n = 5; n <= 12; ++n)
        d.rows.push_back(gridRow(n, colours[n - 5]));
    // Index 7 is row 12; its first cell is not a number, so it is printed as given and does not
    // start with "00".
    d.rows[7].cells[0] = "x7"; // not a number: printed as it is

    dialogs.answerPrinter(true);
    ASSERT_EQ(printBriefReport(d, env()), ReportOutcome::Printed);
    const QStringList lines = allLines();
    EXPECT_EQ(lines.value(0), "- VQ-21 - Brief from Records");
    EXPECT_EQ(lines.value(1), "Data Collector ID :        0123456789ABCDEF / SW ver: 55");
    // Eight rows are counted, shown as three digits.
    EXPECT_TRUE(lines.contains("Printed records number :   008"));
    EXPECT_TRUE(lines.contains(">> Rest time :             0000.0 0030.0 [*P: ]"));
    EXPECT_EQ(linesStartingWith("Records >>>").value(0), "Records >>> Date szerint VQ-21/TV ver: 0.10");
    const QStringList rows = linesStartingWith("00");
    // Seven rather than eight, because row 12 starts with "x7".
    ASSERT_EQ(rows.size(), 7);
    // The number is padded to four digits, the elapsed-time cell moves to the end after " | ", and
    // " *" follows for a marked colour.
    EXPECT_EQ(rows[0],
              "0005  13/12/2026 01:00:00  Checkpoint            Gate                           notes "
              "   21.5 C° | ______0:12:34 *");
    EXPECT_TRUE(rows[1].endsWith(" *"));  // shock colour
    EXPECT_FALSE(rows[2].endsWith(" *")); // round colour
    EXPECT_FALSE(rows[3].endsWith(" *"));
    EXPECT_TRUE(rows[5].endsWith(" *"));
    EXPECT_EQ(linesStartingWith("x7  ").size(), 1);
    EXPECT_TRUE(lines.last().endsWith("Pages number: 01"));
}

// 100 rows need two pages. On the second page the separator line has a smaller y than the column
// heads, so it lies above them.
TEST_F(BriefReport, ColumnHeadsAfterABreakHaveASeparatorAbove) {
    BriefReportData d;
    d.header.New_Collector = true;
    for (int n = 1; n <= 100; ++n)
        d.rows.push_back(gridRow(n, 0));
    dialogs.answerPrinter(true);
    ASSERT_EQ(printBriefReport(d, env()), ReportOutcome::Printed);
    ASSERT_EQ(printer->pages().size(), 2u);
    const auto& second = printer->pages()[1];
    double headY = -1, firstLineY = 1e9;
    for (const auto& i : second.items) {
        if (i.kind == ReportPrinter::Item::Text && i.text.startsWith(" Nr.")) headY = i.y;
        if (i.kind == ReportPrinter::Item::Line) firstLineY = std::min(firstLineY, i.y);
    }
    EXPECT_LT(firstLineY, headY);
    // The rows go on where the first page stopped.
    const QStringList firstRows = printer->pages()[0].lines().filter(QRegularExpression("^\\d{4}  "));
    // The first line of page two after the heading continues the numbering one past the last row
    // of page one.
    EXPECT_EQ(second.lines().value(1).left(4).toInt(), firstRows.last().left(4).toInt() + 1);
}

// Declining the printer dialog creates no printer and shows no message.
TEST_F(BriefReport, CancelPrintsNothing) {
    dialogs.answerPrinter(false);
    EXPECT_EQ(printBriefReport(BriefReportData{}, env()), ReportOutcome::Cancelled);
    EXPECT_FALSE(printer);
    EXPECT_TRUE(dialogs.messages().empty());
}

// count entries, all with the same ID and date and with numbered designations; the fixed path
// appears in the heading line.
RegisterState registerOf(int count) {
    RegisterState reg;
    reg.Entlist_File = "/home/guard/lajstrom.dat";
    reg.Entlist_Count = count;
    for (int i = 1; i <= count; ++i) {
        Entlist_Item& e = reg.Entlist[std::size_t(i)];
        e.Number = std::int16_t(i);
        e.ID = "0123456789ABCDEF";
        e.Designation = "Gate " + QString::number(i);
        e.Notes = "notes";
        e.Date = Date_Text{"2026", "12", "01", "08", "30", "00"};
    }
    return reg;
}

// 10000 entries force page breaks. A deleted entry still prints with its mark, and damaged date
// fields are printed as they stand, joined by '-'. Notes and designations at full length print
// unshortened.
TEST_F(RegisterReport, EveryEntryWithItsNumberDateAndTexts) {
    RegisterState reg = registerOf(10000);
    reg.Entlist[3].ID = kDeletedMark + "         ";
    reg.Entlist[5].Date = Date_Text{"20x6", "1 ", "  ", "08", "30", "00"}; // damaged date fields
    reg.Entlist[9].Notes = QString(30, 'N');
    reg.Entlist[10].Designation = QString(16, 'D');
    dialogs.answerPrinter(true);
    ASSERT_EQ(printRegisterReport(RegisterReportData::from(reg), env()), ReportOutcome::Printed);
    const QStringList lines = allLines();
    EXPECT_EQ(lines.value(0), "- Quorivantel - Report from entlisted codes");
    EXPECT_EQ(lines.value(1), "Entlist file name :        /home/guard/lajstrom.dat");
    EXPECT_EQ(lines.value(2), "Print date:                13/12/2026 03:04:05");
    EXPECT_EQ(lines.value(3), "E. nr:     E. Date:     E.Time: ID code:         Designation: Notes:     ");
    EXPECT_EQ(
        linesStartingWith("  0007").value(0),
        "  0007     01/12/2026 08:30:00 0123456789ABCDEF           Gate 7                            notes");
    EXPECT_TRUE(linesStartingWith("  0003").value(0).contains(kDeletedMark)); // deleted entries print too
    // The damaged pieces "20x6", "1 " and "  " come out as "20x6-1 -  " in place of a formatted
    // date.
    EXPECT_TRUE(linesStartingWith("  0005").value(0).startsWith("  0005     20x6-1 -   08:30:00"));
    EXPECT_TRUE(linesStartingWith("  0009").value(0).endsWith("  " + QString(30, 'N')));
    EXPECT_TRUE(linesStartingWith("  0010").value(0).contains(" " + QString(16, 'D') + " "));
    EXPECT_EQ(linesStartingWith("  10000").size(), 1);
    // Entry numbers of four or five digits after two blanks: exactly one line per entry.
    EXPECT_EQ(lines.filter(QRegularExpression("^  \\d{4,5}     ")).size(), 10000);
    EXPECT_TRUE(lines.last().contains("*** End of document ***"));
    // After a break the heads follow the set-up directly, without a separator above.
    const auto& second = printer->pages()[1];
    double headY = -1, firstLineY = 1e9;
    for (const auto& i : second.items) {
        if (i.kind == ReportPrinter::Item::Text && i.text.startsWith("E. nr:")) headY = i.y;
        if (i.kind == ReportPrinter::Item::Line) firstLineY = std::min(firstLineY, i.y);
    }
    EXPECT_GT(firstLineY, headY);
    EXPECT_EQ(eventRuns, int(printer->pages().size()) + 1); // after the dialog, the logo and each page end
}

// An empty register is refused with one message titled "- Quorivantel -" before any printer
// dialog, so a plain Ok is queued rather than a printer answer.
TEST_F(RegisterReport, EmptyRegisterGives707WithoutADialog) {
    dialogs.answer(MsgResult::Ok);
    EXPECT_EQ(printRegisterReport(RegisterReportData::from(registerOf(0)), env()), ReportOutcome::Refused);
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"No valid datarow!"});
    EXPECT_EQ(dialogs.calls()[0].title, "- Quorivantel -");
    EXPECT_FALSE(printer);
}

TEST_F(RegisterReport, EveryItemInsideThePage) {
    const RegisterState reg = registerOf(200);
    for (const auto& p : {RecordedPrinter::a4(false), RecordedPrinter::a4(true),
                          RecordedPrinter::letter(false), RecordedPrinter::letter(true)}) {
        // Set before printing, so that this run lays out on this paper and orientation.
        paper = p;
        dialogs.answerPrinter(true);
        ASSERT_EQ(printRegisterReport(RegisterReportData::from(reg), env()), ReportOutcome::Printed);
        expectInsidePages(p.landscape ? "landscape" : "portrait");
    }
}

} // namespace
} // namespace qv
