#include "platform/ui/FlexGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace qv {
namespace {

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, p, b, b);
}
void release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}
void key(QWidget* w, int k, Qt::KeyboardModifiers m = {}) {
    QKeyEvent d(QEvent::KeyPress, k, m);
    QApplication::sendEvent(w, &d);
    QKeyEvent u(QEvent::KeyRelease, k, m);
    QApplication::sendEvent(w, &u);
}

// Records the arguments of every emission of one signal.
template <typename... A> struct Spy {
    std::vector<std::tuple<A...>> calls;
    template <typename S, typename Sig> Spy(S* sender, Sig sig) {
        QObject::connect(sender, sig, [this](A... a) { calls.emplace_back(a...); });
    }
    int count() const { return int(calls.size()); }
};

// A shown grid of Rows x Cols with each data cell "r,c".
struct GridFixture : ::testing::Test {
    FlexGrid grid;
    void fill(int rows, int cols) {
        grid.setRows(rows);
        grid.setCols(cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                grid.setTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
        grid.resize(600, 400);
        grid.show();
        QApplication::processEvents();
    }
    QStringList column(int c) const {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, c);
        return out;
    }
};

TEST_F(GridFixture, RowAndColCollapseTheSelectionAndStayInRange) {
    fill(10, 4);
    grid.setRow(3);
    grid.setRowSel(7);
    grid.setCol(1);
    grid.setColSel(3);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.RowSel(), 7);
    grid.setRow(5); // a new current row drops the old selection end
    EXPECT_EQ(grid.RowSel(), 5);
    grid.setCol(2);
    EXPECT_EQ(grid.ColSel(), 2);
    grid.setRow(99);
    EXPECT_EQ(grid.Row(), 9);
    grid.setRows(4); // shrinking keeps the current row inside the grid
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.TextMatrix(3, 1), "3,1");
    EXPECT_EQ(grid.TextMatrix(9, 1), "");
    grid.setRows(6); // growing keeps the contents and adds empty rows
    EXPECT_EQ(grid.TextMatrix(2, 2), "2,2");
    EXPECT_EQ(grid.TextMatrix(5, 2), "");
    grid.setCols(2);
    EXPECT_EQ(grid.TextMatrix(1, 1), "1,1");
    EXPECT_EQ(grid.TextMatrix(1, 3), "");
}

TEST_F(GridFixture, CellPropertiesActOnTheCurrentCell) {
    fill(5, 3);
    grid.setRow(0);
    grid.setCol(2);
    EXPECT_EQ(grid.CellBackColor(), 0x8000000Fu); // heading default: button face
    EXPECT_EQ(grid.CellForeColor(), 0x80000012u);
    grid.setCellBackColor(0x8000000D);
    grid.setCellForeColor(0x8000000E);
    grid.setCellPictureAlignment(2);
    QPixmap arrow(8, 8);
    arrow.fill(Qt::red);
    grid.setCellPicture(arrow);
    grid.setRow(2);
    EXPECT_EQ(grid.CellBackColor(), 0x80000005u); // data default: window
    grid.setCellBackColor(0x008080FF);
    grid.setText("x");
    grid.setRow(0);
    EXPECT_EQ(grid.CellBackColor(), 0x8000000Du);
    EXPECT_EQ(grid.CellForeColor(), 0x8000000Eu);
    EXPECT_EQ(grid.CellPictureAlignment(), 2);
    EXPECT_FALSE(grid.CellPicture().isNull());
    EXPECT_EQ(grid.TextMatrix(2, 2), "x");
    grid.setRow(2);
    EXPECT_EQ(grid.CellBackColor(), 0x008080FFu);
    grid.Clear();
    EXPECT_EQ(grid.CellBackColor(), 0x80000005u);
    EXPECT_EQ(grid.TextMatrix(2, 2), "");
}

TEST(FlexGridColor, SystemReferencesUseThePaletteAndOthersAreBlueGreenRed) {
    QPalette pal;
    EXPECT_EQ(FlexGrid::toColor(0x008080FF, pal), QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(FlexGrid::toColor(0x00C00000, pal), QColor(0, 0, 0xC0));
    EXPECT_EQ(FlexGrid::toColor(0x80000005, pal), pal.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(FlexGrid::toColor(0x80000008, pal), pal.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(FlexGrid::toColor(0x8000000D, pal), pal.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(FlexGrid::toColor(0x8000000E, pal), pal.color(QPalette::Active, QPalette::HighlightedText));
    EXPECT_EQ(FlexGrid::toColor(0x8000000F, pal), pal.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(FlexGrid::toColor(0x80000012, pal), pal.color(QPalette::Active, QPalette::ButtonText));
}

TEST_F(GridFixture, WidthsInTwipsAndZeroWidthHidesAColumn) {
    fill(3, 4);
    grid.setColWidth(0, 1500);
    grid.setColWidth(1, 0);
    grid.setColWidth(2, 1440);
    EXPECT_EQ(grid.ColWidth(0), 1500);
    EXPECT_EQ(grid.ColWidth(1), 0);
    EXPECT_TRUE(grid.isColumnHidden(1));
    const int dpi = grid.logicalDpiX();
    EXPECT_EQ(grid.columnWidth(2), dpi); // one inch
    EXPECT_EQ(grid.columnWidth(0), qRound(1500.0 * dpi / 1440));
    grid.setColWidth(1, 300);
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_GT(grid.RowHeight(0), 0);
    grid.setRowHeight(2, 600);
    EXPECT_NEAR(grid.RowHeight(2), 600, 1440.0 / dpi);
}

TEST_F(GridFixture, AWideHeadingWidensTheColumnOnScreenOnly) {
    fill(5, 3);
    for (int c = 0; c < 3; ++c)
        grid.setColWidth(c, 300); // 20 pixels at 96 dpi
    grid.setTextMatrix(0, 1, "A heading far wider than its column");
    EXPECT_EQ(grid.ColWidth(1), 300);
    EXPECT_GT(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance("A heading far wider"));
    // A press in the middle of the widened column reports X inside 300..600.
    Spy<int, int, float, float> down(&grid, &FlexGrid::MouseDown);
    const QRect r = grid.visualRect(grid.model()->index(1, 1));
    press(grid.viewport(), QPoint(r.left() + r.width() / 2, r.center().y()));
    release(grid.viewport(), QPoint(r.left() + r.width() / 2, r.center().y()));
    ASSERT_EQ(down.count(), 1);
    EXPECT_NEAR(std::get<2>(down.calls[0]), 450.f, 20.f);
}

TEST_F(GridFixture, SortKeepsTheHeadingAndMovesWholeRows) {
    fill(6, 3);
    const QStringList keys = {"10", "9", "b", "B", "a"};
    const struct {
        int mode;
        QStringList expected;
    } cases[] = {
        {FlexGrid::StringAscending, {"10", "9", "B", "a", "b"}},
        {FlexGrid::StringDescending, {"b", "a", "B", "9", "10"}},
        {FlexGrid::NumericAscending,
         {"b", "B", "a", "9", "10"}}, // text reads as 0; equal keys keep their order
        {FlexGrid::NumericDescending, {"10", "9", "b", "B", "a"}},
        {FlexGrid::GenericAscending, {"9", "10", "a", "b", "B"}}, // numbers as numbers, text without case
    };
    for (const auto& c : cases) {
        grid.Clear();
        for (int r = 1; r <= 5; ++r) {
            grid.setTextMatrix(r, 0, QString::number(r));
            grid.setTextMatrix(r, 1, keys[r - 1]);
        }
        grid.setTextMatrix(0, 1, "head");
        grid.setRow(3);
        grid.setCol(2);
        grid.setCellBackColor(0x0000FF); // travels with its row ("b")
        grid.setRow(0);
        grid.setCol(1);
        grid.setSort(c.mode);
        EXPECT_EQ(column(1), c.expected) << c.mode;
        EXPECT_EQ(grid.TextMatrix(0, 1), "head");
        for (int r = 1; r <= 5; ++r) {
            grid.setRow(r);
            grid.setCol(2);
            const bool moved = grid.TextMatrix(r, 1) == "b";
            EXPECT_EQ(grid.CellBackColor(), moved ? 0x0000FFu : 0x80000005u) << c.mode << " row " << r;
            EXPECT_EQ(grid.TextMatrix(r, 0), QString::number(keys.indexOf(grid.TextMatrix(r, 1)) + 1));
        }
    }
}

TEST_F(GridFixture, SortOnARangeAndOnSeveralKeyColumns) {
    fill(6, 3);
    const char* a[] = {"", "x", "x", "a", "x", "a"};
    const char* b[] = {"", "3", "1", "2", "2", "1"};
    for (int r = 1; r <= 5; ++r) {
        grid.setTextMatrix(r, 0, a[r]);
        grid.setTextMatrix(r, 1, b[r]);
    }
    grid.setRow(0);
    grid.setCol(0);
    grid.setColSel(1);
    grid.setSort(FlexGrid::StringAscending);
    EXPECT_EQ(column(0), (QStringList{"a", "a", "x", "x", "x"}));
    EXPECT_EQ(column(1), (QStringList{"1", "2", "1", "2", "3"}));
    // Rows 2..4 only.
    grid.setRow(2);
    grid.setRowSel(4);
    grid.setCol(1);
    grid.setSort(FlexGrid::NumericDescending);
    EXPECT_EQ(column(1), (QStringList{"1", "2", "2", "1", "3"}));
}

// Numbers written by the program carry the system's decimal separator; the
// numeric and generic sorts must read its fraction, not stop at it.
TEST_F(GridFixture, SortsReadTheSystemDecimalSeparator) {
    const QLocale saved;
    const struct {
        QLocale locale;
        QStringList keys, ascending;
    } cases[] = {
        {QLocale(QLocale::Hungarian, QLocale::Hungary),
         {"23,5", "23,1", "3", "-0,5", "23,25"},
         {"-0,5", "3", "23,1", "23,25", "23,5"}},
        {QLocale(QLocale::German, QLocale::Germany),
         {"1,75", "1.5", "1,25", "10", "2"},
         {"1,25", "1.5", "1,75", "2", "10"}},
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         {"23.5", "23.1", "3", "-0.5", "23.25"},
         {"-0.5", "3", "23.1", "23.25", "23.5"}},
    };
    fill(6, 2);
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        for (int mode : {int(FlexGrid::NumericAscending), int(FlexGrid::GenericAscending)}) {
            for (int r = 1; r <= 5; ++r)
                grid.setTextMatrix(r, 1, c.keys[r - 1]);
            grid.setRow(0);
            grid.setCol(1);
            grid.setSort(mode);
            EXPECT_EQ(column(1), c.ascending) << c.locale.name().toStdString() << " mode " << mode;
        }
        grid.setRow(0);
        grid.setCol(1);
        grid.setSort(FlexGrid::NumericDescending);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(column(1), descending) << c.locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST_F(GridFixture, MouseSelectionRaisesSelChangeAndReportsTwips) {
    fill(30, 4);
    for (int c = 0; c < 4; ++c)
        grid.setColWidth(c, 1200);
    Spy<> sel(&grid, &FlexGrid::SelChange);
    Spy<int, int, float, float> down(&grid, &FlexGrid::MouseDown);
    Spy<> dbl(&grid, &FlexGrid::DblClick);
    Spy<int> headerDbl(&grid, &FlexGrid::HeaderDblClick);

    const QRect r3 = grid.visualRect(grid.model()->index(2, 1)); // grid row 3, column 1
    const QRect r7 = grid.visualRect(grid.model()->index(6, 2));
    press(grid.viewport(), r3.center());
    mouse(grid.viewport(), QEvent::MouseMove, r7.center(), Qt::NoButton, Qt::LeftButton);
    release(grid.viewport(), r7.center());
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.RowSel(), 7);
    EXPECT_EQ(grid.ColSel(), 2);
    EXPECT_GE(sel.count(), 2);
    ASSERT_EQ(down.count(), 1);
    const float y = std::get<3>(down.calls[0]);
    EXPECT_GT(y, float(grid.RowHeight(0)));
    const float x = std::get<2>(down.calls[0]);
    EXPECT_GT(x, 1200.f); // inside column 1
    EXPECT_LT(x, 2400.f);

    // A press on the heading reports a Y above the heading's lower edge.
    QHeaderView* header = grid.horizontalHeader();
    const QPoint hp(header->sectionViewportPosition(2) + 5, header->height() / 2);
    press(header->viewport(), hp);
    release(header->viewport(), hp);
    EXPECT_LT(std::get<3>(down.calls.back()), float(grid.RowHeight(0)));
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Col(), 2);
    mouse(header->viewport(), QEvent::MouseButtonDblClick, hp, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(dbl.count(), 1);
    ASSERT_EQ(headerDbl.count(), 1);
    EXPECT_EQ(std::get<0>(headerDbl.calls[0]), 2);

    // Code that moves the selection raises nothing.
    const int before = sel.count();
    grid.setRow(5);
    grid.setRowSel(9);
    EXPECT_EQ(sel.count(), before);
}

TEST_F(GridFixture, KeysReportWindowsCodesAndADisabledGridTakesNoInput) {
    fill(10, 3);
    Spy<int, int> up(&grid, &FlexGrid::KeyUp);
    Spy<> sel(&grid, &FlexGrid::SelChange);
    grid.setFocus();
    key(&grid, Qt::Key_Space);
    key(&grid, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(up.count(), 2);
    EXPECT_EQ(std::get<0>(up.calls[0]), 32);
    EXPECT_EQ(std::get<0>(up.calls[1]), 40);
    EXPECT_EQ(std::get<1>(up.calls[1]), 1);
    EXPECT_EQ(grid.RowSel(), 2);
    EXPECT_EQ(sel.count(), 1);

    grid.setEnabled(false);
    Spy<int, int, float, float> down(&grid, &FlexGrid::MouseDown);
    const QPoint p = grid.visualRect(grid.model()->index(4, 0)).center();
    if (grid.viewport()->isEnabled()) press(grid.viewport(), p); // a disabled widget gets no events
    release(grid.viewport(), p);
    EXPECT_EQ(down.count(), 0);
    EXPECT_EQ(grid.Row(), 1);
}

TEST_F(GridFixture, TopRowScrollsAndAllRowsPaint) {
    fill(1025, 12);
    grid.setTopRow(500);
    QApplication::processEvents();
    EXPECT_EQ(grid.TopRow(), 500);
    const QImage img = grid.grab().toImage(); // paints heading and body without trouble
    EXPECT_FALSE(img.isNull());
}

// What the screen shows of a widget: its window's stored pixels, which a
// scroll moves by copying; grab() would paint the widget anew and hide what
// the copy left behind.
QImage onScreen(QWidget& w) {
    QWidget* top = w.window();
    const QPoint at = w.mapTo(top, QPoint(0, 0));
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), w.width(), w.height()).toImage();
}

// The rows of the grid's present position painted whole, as a fresh look
// at the same records shows them.
QImage afresh(FlexGrid& g) {
    g.update();
    g.viewport()->update();
    g.horizontalHeader()->viewport()->update();
    QApplication::processEvents();
    return onScreen(g);
}

void wheel(QWidget* w, int notches, Qt::Orientation o = Qt::Vertical) {
    const QPoint at = w->rect().center();
    const QPoint delta = o == Qt::Vertical ? QPoint(0, -120 * notches) : QPoint(-120 * notches, 0);
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A key held down: each press painted before the next.
void keys(FlexGrid& g, int k, int times) {
    for (int i = 0; i < times; ++i) {
        key(&g, k);
        QApplication::processEvents();
    }
}

// However the rows are scrolled, with the keyboard on the grid or not, the
// screen shows the records and nothing else: pixel for pixel what the same
// position shows when painted whole. Each way scrolls step by step, each
// step painted before the next, as a user's scrolling is.
TEST_F(GridFixture, ScrolledRowsLookAsTheSameRowsPaintedAfresh) {
    struct Way {
        const char* name;
        std::function<void(FlexGrid&)> step;
    };
    const auto bar = [](QScrollBar* b, QAbstractSlider::SliderAction a) { b->triggerAction(a); };
    const Way ways[] = {
        {"wheel down", [](FlexGrid& g) { wheel(g.viewport(), 1); }},
        {"wheel up", [](FlexGrid& g) { wheel(g.viewport(), -1); }},
        {"wheel sideways", [](FlexGrid& g) { wheel(g.viewport(), 1, Qt::Horizontal); }},
        {"arrow down", [](FlexGrid& g) { keys(g, Qt::Key_Down, 5); }},
        {"page down", [](FlexGrid& g) { key(&g, Qt::Key_PageDown); }},
        {"arrow right", [](FlexGrid& g) { keys(g, Qt::Key_Right, 3); }},
        {"scroll bar arrow",
         [&](FlexGrid& g) { bar(g.verticalScrollBar(), QAbstractSlider::SliderSingleStepAdd); }},
        {"scroll bar page",
         [&](FlexGrid& g) { bar(g.verticalScrollBar(), QAbstractSlider::SliderPageStepAdd); }},
        {"scroll bar dragged",
         [](FlexGrid& g) { g.verticalScrollBar()->setValue(g.verticalScrollBar()->value() + 3); }},
        {"side scroll bar",
         [&](FlexGrid& g) { bar(g.horizontalScrollBar(), QAbstractSlider::SliderSingleStepAdd); }},
        {"TopRow", [](FlexGrid& g) { g.setTopRow(g.TopRow() + 2); }},
    };
    fill(300, 14);
    for (int c = 0; c < 14; ++c)
        grid.setColWidth(c, 1500);
    grid.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &grid; ++i)
        QApplication::processEvents();
    for (const bool keyboard : {true, false}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) +
                         (keyboard ? ", with the keyboard" : ", without the keyboard"));
            grid.setTopRow(way.name == std::string("wheel up") ? 150 : 1);
            grid.setLeftCol(0);
            grid.setRow(grid.TopRow());
            grid.setCol(0);
            if (keyboard)
                grid.setFocus(Qt::TabFocusReason);
            else
                grid.clearFocus();
            QApplication::processEvents();
            ASSERT_EQ(grid.hasFocus(), keyboard);
            afresh(grid);
            const int top = grid.TopRow(), left = grid.LeftCol();
            for (int k = 0; k < 6; ++k) {
                way.step(grid);
                QApplication::processEvents();
            }
            ASSERT_TRUE(grid.TopRow() != top || grid.LeftCol() != left) << "it did not scroll";
            const QImage scrolled = onScreen(grid);
            const QImage whole = afresh(grid);
            ASSERT_EQ(scrolled.size(), whole.size());
            int differ = 0, firstRow = -1;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x)
                    if (scrolled.pixel(x, y) != whole.pixel(x, y)) {
                        ++differ;
                        if (firstRow < 0) firstRow = y;
                    }
            EXPECT_EQ(differ, 0) << "pixels that differ, the first in pixel row " << firstRow;
            // The keyboard still shows, around the rows.
            const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
            EXPECT_EQ(QColor(whole.pixel(0, whole.height() / 2)) == highlight, keyboard);
        }
    }
}

// What every read of data cell (r, c) gives, in one line.
std::string cellReads(FlexGrid& g, int r, int c) {
    g.setRow(r);
    g.setCol(c);
    return QStringLiteral("'%1' back %2 fore %3 align %4 picture %5 at %6")
        .arg(g.TextMatrix(r, c))
        .arg(g.CellBackColor(), 0, 16)
        .arg(g.CellForeColor(), 0, 16)
        .arg(g.CellAlignment())
        .arg(g.CellPicture().isNull() ? QStringLiteral("none")
                                      : QStringLiteral("%1px").arg(g.CellPicture().width()))
        .arg(g.CellPictureAlignment())
        .toStdString();
}

// Every data cell that does not read as a never-written one: (row, col) ->
// what it reads.
std::map<std::pair<int, int>, std::string> writtenCells(FlexGrid& g) {
    std::map<std::pair<int, int>, std::string> out;
    for (int c = 0; c < g.Cols(); ++c) {
        const std::string blank = QStringLiteral("'' back 80000005 fore 80000008 align %1 picture none at 0")
                                      .arg(g.ColAlignment(c))
                                      .toStdString();
        for (int r = 1; r < g.Rows(); ++r)
            if (std::string reads = cellReads(g, r, c); reads != blank) out[{r, c}] = reads;
    }
    return out;
}

void sortOnColumn(FlexGrid& g, int col, int mode) {
    g.setRow(0);
    g.setCol(col);
    g.setSort(mode);
}

// What a data cell with only a text reads, in the default alignment.
std::string textReads(const QString& text) {
    return "'" + text.toStdString() + "' back 80000005 fore 80000008 align 9 picture none at 0";
}

// A data cell of a column nothing was written to reads blank; its first
// write, whatever it sets, shows in that cell alone and moves with its row
// through sorts that move blank columns too; a column first written between
// two sorts keeps its rows as the others do.
TEST(FlexGridColumns, AFirstWriteShowsInItsCellAloneAndTravelsWithItsRow) {
    QPixmap arrow(7, 7);
    arrow.fill(Qt::red);
    const struct {
        const char* what;
        std::function<void(FlexGrid&)> write; // into the current cell
        std::string reads;
    } cases[] = {
        {"text", [](FlexGrid& g) { g.setText("x"); }, textReads("x")},
        {"back colour", [](FlexGrid& g) { g.setCellBackColor(0x00112233); },
         "'' back 112233 fore 80000008 align 9 picture none at 0"},
        {"fore colour", [](FlexGrid& g) { g.setCellForeColor(0x8000000E); },
         "'' back 80000005 fore 8000000e align 9 picture none at 0"},
        {"alignment", [](FlexGrid& g) { g.setCellAlignment(FlexGrid::RightTop); },
         "'' back 80000005 fore 80000008 align 6 picture none at 0"},
        {"picture", [&arrow](FlexGrid& g) { g.setCellPicture(arrow); },
         "'' back 80000005 fore 80000008 align 9 picture 7px at 0"},
        {"picture alignment", [](FlexGrid& g) { g.setCellPictureAlignment(FlexGrid::CenterBottom); },
         "'' back 80000005 fore 80000008 align 9 picture none at 5"},
    };
    // Keys in column 0 from row 1 down; the written cell in column 2, the
    // late one in column 3.
    auto expect = [](const std::vector<int>& keys, std::pair<int, std::string> written, int lateRow) {
        std::map<std::pair<int, int>, std::string> e;
        for (int r = 1; r <= int(keys.size()); ++r)
            e[{r, 0}] = textReads(QString::number(keys[std::size_t(r - 1)]));
        if (written.first > 0) e[{written.first, 2}] = written.second;
        if (lateRow > 0) e[{lateRow, 3}] = textReads("late");
        return e;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlexGrid g;
        g.setCols(4);
        g.setRows(6);
        for (int r = 1; r <= 5; ++r)
            g.setTextMatrix(r, 0, QString::number(6 - r));
        EXPECT_EQ(writtenCells(g), expect({5, 4, 3, 2, 1}, {0, ""}, 0));

        g.setRow(4); // key 2
        g.setCol(2);
        c.write(g);
        EXPECT_EQ(writtenCells(g), expect({5, 4, 3, 2, 1}, {4, c.reads}, 0));

        sortOnColumn(g, 0, FlexGrid::NumericAscending);
        EXPECT_EQ(writtenCells(g), expect({1, 2, 3, 4, 5}, {2, c.reads}, 0));

        g.setTextMatrix(5, 3, "late"); // key 5
        sortOnColumn(g, 0, FlexGrid::NumericDescending);
        EXPECT_EQ(writtenCells(g), expect({5, 4, 3, 2, 1}, {4, c.reads}, 1));
    }
}

// Rows and Cols changed between writes, with columns written at different
// sizes of the grid, some never: every cell reads what was last written to
// it and kept, the rest blank; whole-row and whole-column writes reach blank
// columns as they reach written ones, and only the rows they name.
TEST(FlexGridColumns, RowsAndColsChangesKeepWrittenCellsAndBlankOnes) {
    FlexGrid g;
    g.setCols(3);
    g.setRows(4);
    std::map<std::pair<int, int>, std::string> e;
    g.setTextMatrix(2, 1, "b"); // column 1 made at 3 data rows
    e[{2, 1}] = textReads("b");
    EXPECT_EQ(writtenCells(g), e);

    g.setRows(9);
    g.setTextMatrix(8, 2, "c"); // column 2 made at 8
    e[{8, 2}] = textReads("c");
    EXPECT_EQ(writtenCells(g), e);

    g.setCols(5);
    g.setColAlignment(4, FlexGrid::CenterCenter);
    g.setRow(7);
    g.setCol(4);
    QPixmap arrow(6, 6);
    arrow.fill(Qt::blue);
    g.setCellPicture(arrow);
    e[{7, 4}] = "'' back 80000005 fore 80000008 align 4 picture 6px at 0";
    EXPECT_EQ(writtenCells(g), e);

    // Blank column 0 and column 3 too; rows past the colours and the fore
    // colour's last row untouched.
    g.setRowBackColors({0x000000AA, 0x000000BB});
    g.setColumnForeColor(3, 1, 0x00CC0000);
    e[{1, 0}] = e[{1, 1}] = e[{1, 2}] = "'' back aa fore 80000008 align 9 picture none at 0";
    e[{1, 3}] = "'' back aa fore cc0000 align 9 picture none at 0";
    e[{1, 4}] = "'' back aa fore 80000008 align 4 picture none at 0";
    e[{2, 0}] = "'' back bb fore 80000008 align 9 picture none at 0";
    e[{2, 1}] = "'b' back bb fore 80000008 align 9 picture none at 0";
    e[{2, 2}] = e[{2, 3}] = "'' back bb fore 80000008 align 9 picture none at 0";
    e[{2, 4}] = "'' back bb fore 80000008 align 4 picture none at 0";
    EXPECT_EQ(writtenCells(g), e);

    // Row 8 ("c") to the top, then row 2 ("b") under it, the rest in their
    // order: the picture of row 7 to row 8.
    sortOnColumn(g, 1, FlexGrid::StringDescending);
    sortOnColumn(g, 2, FlexGrid::StringDescending);
    const std::map<std::pair<int, int>, std::string> sorted = {
        {{1, 2}, e[{8, 2}]}, {{2, 0}, e[{2, 0}]}, {{2, 1}, e[{2, 1}]}, {{2, 2}, e[{2, 2}]},
        {{2, 3}, e[{2, 3}]}, {{2, 4}, e[{2, 4}]}, {{3, 0}, e[{1, 0}]}, {{3, 1}, e[{1, 1}]},
        {{3, 2}, e[{1, 2}]}, {{3, 3}, e[{1, 3}]}, {{3, 4}, e[{1, 4}]}, {{8, 4}, e[{7, 4}]}};
    EXPECT_EQ(writtenCells(g), sorted);

    g.setRows(3); // rows past 2 dropped in every column, the picture too
    g.setRows(9);
    EXPECT_EQ(cellReads(g, 8, 4), "'' back 80000005 fore 80000008 align 4 picture none at 0");
    g.setCols(2); // columns past 1 dropped
    g.setCols(5);
    const std::map<std::pair<int, int>, std::string> kept = {{{2, 0}, e[{2, 0}]}, {{2, 1}, e[{2, 1}]}};
    EXPECT_EQ(writtenCells(g), kept);
    g.setColWidth(3, 600);
    g.fitColumnsToText();
    EXPECT_EQ(g.columnWidth(3), g.twipsToPixels(600)); // a blank column keeps its width
    g.resize(400, 300);
    EXPECT_FALSE(g.grab().isNull());
}

} // namespace
} // namespace qv
