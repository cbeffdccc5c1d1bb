/*
 * Hosts MechSchock_frm on its own for tests. SetUp sets a British default locale and the Fusion
 * style, then builds the window with a Context of scripted dialogs, built-in language texts, the
 * total, the main window as owner, and a header made from fixture fields at call time. The Context
 * also carries a report callback that wraps the window's report in a ReportEnvironment whose
 * factory makes a new RecordedPrinter on paper and passes it to prepare. Helpers read grid columns
 * and heading colours and send synthetic mouse and key events to the header and body viewports.
 * firmware, paper, prepare and eventsRun are read when a print runs, so tests set them beforehand.
 */
#pragma once

// The mechanical-events window on its own, with a recorded printer for its
// report and scripted dialogs.

#include "reports/ui/MechSchock_frm.h"

#include "core/Colours.h"
#include "core/LanguageTable.h"
#include "platform/ui/FlexGrid.h"
#include "reports/RecordedPrinter.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace qv::test {

// Six shocks whose three sort keys give three different orders.
inline MechShocks sixShocks() {
    MechShocks s;
    auto add = [&s](int row, const char* date, int intensity) {
        // Intensities below 10 are padded to two digits (3 becomes "03"); only intensities above
        // 10 are magenta.
        s.rows.push_back({QString::number(row), QString::fromLatin1(date),
                          intensity < 10 ? QStringLiteral("0%1").arg(intensity) : QString::number(intensity),
                          QString(intensity / 4, QLatin1Char('>')),
                          intensity > 10 ? Colour::Magenta : Colour::WindowText});
        s.Shock_Total += intensity;
    };
    // By number the order is 3, 8, 12, 20, 27, 31; by date 20, 31, 8, 12, 27, 3; by intensity,
    // strongest first, 12, 31, 3, 27, 20, 8. The intensities sum to 337.
    add(3, "13/11/2026 05:10:00", 18);
    add(8, "12/11/2026 23:40:00", 3);
    add(12, "13/11/2026 01:05:00", 255);
    add(20, "11/11/2026 22:00:00", 10);
    add(27, "13/11/2026 04:00:00", 11);
    add(31, "12/11/2026 06:30:00", 40);
    return s;
}

class MechSchockWindowTest : public ::testing::Test {
public: // the case tables below act through it
    ScriptedDialogs dialogs;
    // Passed into the window's Context; tests assign it before showing shocks.
    int total = 0;
    QWidget mainWindow;
    // The fixture owns the window; g points at its grid and is set in SetUp.
    std::unique_ptr<MechSchock_frm> w;
    FlexGrid* g = nullptr;
    // The report's side: the collector's values, the paper, the printer of
    // the last document, and what runs where the report lets events run.
    int firmware = 90;
    RecordedPrinter::Paper paper = RecordedPrinter::a4();
    std::unique_ptr<RecordedPrinter> printer;
    std::function<void(RecordedPrinter&)> prepare;
    std::function<void()> eventsRun;

    // Dates and times as a British desktop writes them: 13/12/2026 03:04:05.
    QLocale savedLocale;
    void TearDown() override { QLocale::setDefault(savedLocale); }

    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Fusion gives the same widget style wherever the tests run, so header and cell geometry
        // stay fixed.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        mainWindow.setGeometry(100, 120, 600, 400);
        TextLookup text = [](int id) { return LanguageTable::builtIn().text(id, 0); };
        w = std::make_unique<MechSchock_frm>(MechSchock_frm::Context{
            dialogs, text, total, [this] { return &mainWindow; },
            [this] {
                ReportHeader h;
                h.Collector_ROM = QStringLiteral("6A000000215A1784");
                h.Firmware_Ver = firmware;
                h.note = QStringLiteral("Night shift");
                h.versionText = QStringLiteral("VQ-21/TV ver: 0.10");
                return h;
            },
            [this](const MechSchock_frm::Context::Report& report) {
                const ReportEnvironment env{dialogs,
                                            LanguageTable::builtIn().lookup(0),
                                            [] { return QDateTime(QDate(2026, 12, 13), QTime(3, 4, 5)); },
                                            [this] {
                                                // Without an eventsRun set, the event hook does
                                                // nothing.
                                                if (eventsRun) eventsRun();
                                            },
                                            [this]() -> ReportPrinter& {
                                                // Each print replaces the previous printer; prepare
                                                // can inject failures before the report draws
                                                // anything.
                                                printer = std::make_unique<RecordedPrinter>(paper);
                                                if (prepare) prepare(*printer);
                                                return *printer;
                                            },
                                            QStringLiteral("Vq_21TV")};
                return report(env);
            }});
        g = w->MechaGrid;
    }

    void fill() {
        const MechShocks s = sixShocks();
        total = s.Shock_Total;
        w->showShocks(s);
        w->show();
        QApplication::processEvents();
    }

    QStringList column(int c) const {
        QStringList l;
        // Starts at row 1 so the heading row is skipped.
        for (int r = 1; r < g->Rows(); ++r)
            l << g->TextMatrix(r, c);
        return l;
    }
    std::pair<std::uint32_t, std::uint32_t> heading(int c) {
        // Moving to row 0 changes the grid's current cell and selection; highlighted saves and
        // restores them around its calls.
        g->setRow(0);
        g->setCol(c);
        return {g->CellBackColor(), g->CellForeColor()};
    }
    std::vector<int> highlighted() {
        const int row = g->Row(), col = g->Col(), rowSel = g->RowSel(), colSel = g->ColSel();
        std::vector<int> cols;
        for (int c = 0; c < g->Cols(); ++c)
            if (heading(c) == std::pair(Colour::Highlight, Colour::HighlightText)) cols.push_back(c);
        g->setRow(row);
        g->setCol(col);
        g->setRowSel(rowSel);
        g->setColSel(colSel);
        return cols;
    }

    // The user's mouse and keys on the grid.
    QPoint headerPoint(int col) const {
        // The middle of the column's header section, in header-viewport coordinates.
        return {g->columnViewportPosition(col) + g->columnWidth(col) / 2,
                g->horizontalHeader()->height() / 2};
    }
    QPoint cellPoint(int row, int col = 1) const {
        // Grid row r sits at view row r - 1, so the point is taken from the view row above.
        return {g->columnViewportPosition(col) + g->columnWidth(col) / 2,
                g->rowViewportPosition(row - 1) + g->rowHeight(row - 1) / 2};
    }
    static void mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton b,
                      Qt::MouseButtons held) {
        // The global position is derived from the target, so handlers that read it see a
        // consistent point.
        QMouseEvent e(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), b, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    QWidget* body() const { return g->viewport(); }
    QWidget* head() const { return g->horizontalHeader()->viewport(); }
    void click(QWidget* target, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        mouse(target, QEvent::MouseButtonPress, p, b, b);
        mouse(target, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }
    void drag(QWidget* from, QPoint a, QPoint toBody) {
        mouse(from, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        // Moves over the body arrive where the press began, in its coordinates.
        const QPoint there = from->mapFromGlobal(body()->mapToGlobal(toBody));
        mouse(from, QEvent::MouseMove, there, Qt::NoButton, Qt::LeftButton);
        mouse(from, QEvent::MouseButtonRelease, there, Qt::LeftButton, Qt::NoButton);
    }
    void doubleClick(QWidget* target, QPoint p) {
        click(target, p);
        // Press and release, then the double-click event and a second release: the sequence Qt
        // delivers for a real double click.
        mouse(target, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        mouse(target, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    void space() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // The keys go straight to the grid, whatever widget has focus.
        QApplication::sendEvent(g, &press);
        QApplication::sendEvent(g, &release);
    }
};

} // namespace qv::test
