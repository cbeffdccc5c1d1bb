/*
 * Tests the mechanical-events window through its grid: the set-up's placement, headings, widths
 * and total heading; decoded shocks replacing the rows; how mouse and Space selections drive the
 * caption, the print button and its tooltip; how double-clicking a heading re-sorts the rows and
 * marks that heading; and how the close box only hides while Frm_Init empties everything. Each
 * check reads state back after driving the window by events or by calling its handlers directly.
 */
#include "MechSchockFixture.h"

namespace qv::test {
namespace {

TEST_F(MechSchockWindowTest, ItsSetUpPlacesTheWindowAndWritesHeadingsTotalAndWidths) {
    EXPECT_FALSE(w->isVisible()); // created hidden
    // The window sits 2250 by 800 twips right of and below the main window's frame corner,
    // converted to pixels.
    EXPECT_EQ(w->pos(),
              mainWindow.frameGeometry().topLeft() + QPoint(g->twipsToPixels(2250), g->twipsToPixels(800)));
    EXPECT_EQ(w->size(), QSize(g->twipsToPixels(5295), g->twipsToPixels(2325))); // its client area
    // The grid is inset 45 twips at left and top: its width 5250 is 5295 minus 45, and its height
    // 2265 leaves 60 twips below it.
    EXPECT_EQ(g->geometry(), QRect(g->twipsToPixels(45), g->twipsToPixels(45), g->twipsToPixels(5250),
                                   g->twipsToPixels(2265)));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mechanical events"));
    EXPECT_EQ(g->Cols(), 4);
    EXPECT_EQ(g->Rows(), 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(g->ColWidth(c), (std::array{800, 2000, 1200, 1200})[std::size_t(c)]) << c;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(g->ColAlignment(c), FlexGrid::CenterCenter) << c;
    EXPECT_EQ(g->ColAlignment(3), FlexGrid::General);
    EXPECT_EQ(g->BackColor(), 0x0080FFFFu); // light yellow cells
    // With one row, only the heading, column 0 holds no data rows.
    EXPECT_EQ(column(0), QStringList());
    EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral("Number:"));
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("Date:"));
    EXPECT_EQ(g->TextMatrix(0, 2), QStringLiteral("Intensity:"));
    // With nothing decoded the total heading shows five blanks before the zero-padded total 0000.
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral(">     0000"));
    // Heading 0 marked means the rows stand in number order.
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    EXPECT_FALSE(w->cmd_print->isVisible());
}

TEST_F(MechSchockWindowTest, TheDecodersRowsReplaceThoseShownAndTheTotalHeadingFollowsWhoWroteIt) {
    const MechShocks six = sixShocks();
    // The fixture's total is set to the decoder's so the window's own total heading shows the same
    // figure.
    total = six.Shock_Total;
    w->showShocks(six);
    EXPECT_EQ(column(0), QStringList({"3", "8", "12", "20", "27", "31"}));
    EXPECT_EQ(g->TextMatrix(2, 2), QStringLiteral("03"));
    // The heading text depends on who wrote it last: the decoder puts six blanks before the
    // digits.
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral(">      0337")); // the decoder's six blanks
    g->setRow(3);
    g->setCol(3);
    // Colours come per row from the decoded data: row 3's bar cell is magenta while row 4's keeps
    // the window text colour.
    EXPECT_EQ(g->CellForeColor(), Colour::Magenta);
    g->setRow(4);
    EXPECT_EQ(g->CellForeColor(), Colour::WindowText);
    // Shown, the window becomes the active one: its set-up runs.
    w->showModeless();
    // Processing events lets the activation happen, and its set-up rewrites the total heading with
    // five blanks.
    QApplication::processEvents();
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral(">     0337")); // the set-up's five

    // A second decode shows only its own rows: rows and total agree.
    MechShocks one;
    // A row with number 5, date, intensity 44, an 11-character bar and a magenta colour.
    one.rows.push_back({"5", "13/11/2026 02:00:00", "44", QString(11, QLatin1Char('>')), Colour::Magenta});
    one.Shock_Total = 44;
    total = 44;
    w->showShocks(one);
    // None of the six earlier rows survive the second decode.
    EXPECT_EQ(column(0), QStringList({"5"}));
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral(">      0044"));
    g->setRow(1);
    g->setCol(3);
    EXPECT_EQ(g->CellForeColor(), Colour::Magenta);
}

struct SelectionCase {
    const char* name;
    bool rows; // the six shocks, or an empty grid
    std::function<void(MechSchockWindowTest&)> act;
    int selected; // 0: nothing selected, the caption alone and no button
};

class SelectionTest : public MechSchockWindowTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, CaptionTooltipAndPrintButton) {
    const SelectionCase& c = GetParam();
    // Without rows the window is only shown, so every action meets a grid holding just the
    // heading.
    if (c.rows)
        fill();
    else
        w->show();
    c.act(*this);
    // Lets the selection-change handling finish before caption and button are read.
    QApplication::processEvents();
    if (c.selected == 0) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Mechanical events"));
        EXPECT_EQ(w->cmd_print->toolTip(), QString());
        EXPECT_FALSE(w->cmd_print->isVisible());
        return;
    }
    // The same count feeds both the caption and the tooltip.
    const QString n = QString::number(c.selected);
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Mechanical events   >>") + n + QStringLiteral(" line selected"));
    EXPECT_EQ(w->cmd_print->toolTip(), n + QStringLiteral(" line printing"));
    EXPECT_TRUE(w->cmd_print->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    MechSchockWindow, SelectionTest,
    ::testing::Values(SelectionCase{"FiveUpToThree", true,
                                    [](MechSchockWindowTest& t) {
                                        // The anchor stays at row 5 and the selection reaches row
                                        // 3: rows 3 to 5, three lines.
                                        t.drag(t.body(), t.cellPoint(5), t.cellPoint(3));
                                        EXPECT_EQ(t.g->Row(), 5);
                                        EXPECT_EQ(t.g->RowSel(), 3);
                                    },
                                    3},
                      SelectionCase{"DraggedFromTheHeadingRow", true,
                                    [](MechSchockWindowTest& t) {
                                        // A drag begun on the headings selects whole rows, columns
                                        // 0 to 3, from the first data row down to the pointer's
                                        // row 4.
                                        t.drag(t.head(), t.headerPoint(2), t.cellPoint(4, 2));
                                        // Whole data rows from the first.
                                        EXPECT_EQ(t.g->Row(), 1);
                                        EXPECT_EQ(t.g->RowSel(), 4);
                                        EXPECT_EQ(t.g->Col(), 0);
                                        EXPECT_EQ(t.g->ColSel(), 3);
                                    },
                                    4},
                      SelectionCase{"RightButtonOnADataRow", true,
                                    [](MechSchockWindowTest& t) {
                                        // The right button selects all six data rows, whichever
                                        // row it falls on.
                                        t.click(t.body(), t.cellPoint(2), Qt::RightButton);
                                        EXPECT_EQ(t.g->Row(), 1);
                                        EXPECT_EQ(t.g->RowSel(), 6);
                                    },
                                    6},
                      SelectionCase{"RightButtonOnTheHeading", true,
                                    [](MechSchockWindowTest& t) {
                                        // A right click on the headings selects nothing.
                                        t.click(t.head(), t.headerPoint(1), Qt::RightButton);
                                    },
                                    0},
                      SelectionCase{"OneRowClicked", true,
                                    [](MechSchockWindowTest& t) { t.click(t.body(), t.cellPoint(4)); }, 1},
                      SelectionCase{"SpaceBeforeAnyPressBelowTheHeading", true,
                                    [](MechSchockWindowTest& t) {
                                        // Without an earlier press on a data row, Space selects
                                        // nothing.
                                        t.click(t.head(), t.headerPoint(1));
                                        t.space();
                                    },
                                    0},
                      SelectionCase{"SpaceAfterAPressBelowTheHeading", true,
                                    [](MechSchockWindowTest& t) {
                                        // After a press on a data row, Space selects all six rows.
                                        t.click(t.body(), t.cellPoint(2));
                                        t.space();
                                    },
                                    6},
                      SelectionCase{"HeadingClickAfterASelection", true,
                                    [](MechSchockWindowTest& t) {
                                        t.drag(t.body(), t.cellPoint(2), t.cellPoint(4));
                                        // A heading click drops the selection made by the drag.
                                        t.click(t.head(), t.headerPoint(0));
                                    },
                                    0},
                      SelectionCase{"EmptyGrid", false,
                                    [](MechSchockWindowTest& t) {
                                        // On an empty grid none of these presses, clicks or keys
                                        // produce a selection.
                                        t.click(t.head(), t.headerPoint(0));
                                        t.click(t.body(), QPoint(10, 10));
                                        t.click(t.body(), QPoint(10, 10), Qt::RightButton);
                                        t.space();
                                    },
                                    0}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

struct DoubleClickCase {
    const char* name;
    std::function<void(MechSchockWindowTest&)> act;
    QStringList order;            // column 0 afterwards
    std::vector<int> highlighted; // headings marked afterwards
};

class DoubleClickTest : public MechSchockWindowTest, public ::testing::WithParamInterface<DoubleClickCase> {};

// Column 0 expected after sorting by number, by date and by intensity, from the six rows fill
// loads.
const QStringList kByNumber{"3", "8", "12", "20", "27", "31"};
const QStringList kByDate{"20", "31", "8", "12", "27", "3"};
const QStringList kByIntensity{"12", "31", "3", "27", "20", "8"};

TEST_P(DoubleClickTest, OrderAndHighlight) {
    const DoubleClickCase& c = GetParam();
    fill();
    c.act(*this);
    EXPECT_EQ(column(0), c.order);
    EXPECT_EQ(highlighted(), c.highlighted);
    // A re-sort puts the selection back on the heading row; number order is skipped since the
    // data-row case leaves one line selected.
    if (c.order != kByNumber) {
        // The selection is back on the heading row.
        EXPECT_EQ(g->Row(), 0);
        EXPECT_EQ(g->RowSel(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MechSchockWindow, DoubleClickTest,
    ::testing::Values(
        DoubleClickCase{"Number",
                        [](MechSchockWindowTest& t) {
                            t.doubleClick(t.head(), t.headerPoint(2));
                            // Sorting by intensity and then by number leaves only heading 0
                            // marked: the mark moves rather than adding up.
                            t.doubleClick(t.head(), t.headerPoint(0));
                        },
                        kByNumber,
                        {0}},
        DoubleClickCase{"DateAsText",
                        [](MechSchockWindowTest& t) { t.doubleClick(t.head(), t.headerPoint(1)); },
                        kByDate,
                        {1}},
        DoubleClickCase{"IntensityStrongestFirst",
                        [](MechSchockWindowTest& t) { t.doubleClick(t.head(), t.headerPoint(2)); },
                        kByIntensity,
                        {2}},
        DoubleClickCase{"BarColumnHeading",
                        [](MechSchockWindowTest& t) {
                            t.doubleClick(t.head(), t.headerPoint(1));
                            // Double-clicking the bar column changes neither the date order nor
                            // its mark.
                            t.doubleClick(t.head(), t.headerPoint(3));
                        },
                        kByDate,
                        {1}},
        DoubleClickCase{"DataRow",
                        [](MechSchockWindowTest& t) {
                            // A double click on a data row sorts nothing and selects that single
                            // row.
                            t.doubleClick(t.body(), t.cellPoint(3, 2));
                            EXPECT_EQ(t.w->windowTitle(),
                                      QStringLiteral("Mechanical events   >>1 line selected"));
                        },
                        kByNumber,
                        {0}},
        // A pointer right of the last column names no column, whatever the current one.
        DoubleClickCase{"BeyondTheLastColumn",
                        [](MechSchockWindowTest& t) {
                            t.g->setCol(1);
                            // The four column widths sum to 5200, so 5230 lies 30 right of the
                            // last column.
                            t.w->Last_Mouse_X = 800 + 2000 + 1200 + 1200 + 30;
                            t.w->Last_Mouse_Y = 10;
                            // Called directly so the stored pointer position, not the current
                            // column 1, decides; no sort follows.
                            t.w->MechaGrid_DblClick();
                        },
                        kByNumber,
                        {0}},
        DoubleClickCase{"ActivationAfterwardsSortsByNumber",
                        [](MechSchockWindowTest& t) {
                            t.doubleClick(t.head(), t.headerPoint(2));
                            // Activation re-sorts by number and marks heading 0, while heading 2
                            // keeps its mark.
                            t.w->Form_Activate();
                        },
                        kByNumber,
                        {0, 2}}),
    [](const ::testing::TestParamInfo<DoubleClickCase>& info) { return std::string(info.param.name); });

TEST_F(MechSchockWindowTest, TheCloseBoxHidesAndKeepsTheRowsTheResetEmptiesThem) {
    fill();
    doubleClick(head(), headerPoint(2));
    // The close is refused and the window hidden; the rows keep their intensity order.
    EXPECT_FALSE(w->close()); // refused: hidden instead
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(column(0), kByIntensity);
    EXPECT_FALSE(w->Form_QueryUnload(1)); // the program's own unload goes ahead

    w->showModeless();
    EXPECT_TRUE(w->isVisible());
    // The heading row plus the six rows kept while hidden.
    EXPECT_EQ(g->Rows(), 7);

    g->setRow(2);
    g->setRowSel(5);
    w->MechaGrid_SelChange();
    // Rows 2 to 5 selected show the print button, so its hiding by the reset below is a real
    // change.
    ASSERT_TRUE(w->cmd_print->isVisible());
    // With the fixture's total at zero, the reset's total heading reads 0000.
    total = 0;
    w->Frm_Init();
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(g->Row(), 0);
    EXPECT_EQ(g->RowSel(), 0);
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    // Heading 2 loses its mark and returns to the button colours.
    EXPECT_EQ(heading(2), std::pair(Colour::ButtonFace, Colour::ButtonText));
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral(">     0000"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mechanical events"));
    EXPECT_FALSE(w->cmd_print->isVisible());
}

} // namespace
} // namespace qv::test
