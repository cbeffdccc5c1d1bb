// Selection for the brief report, the hand-over of an unregistered button and
// the note box, driven through the grid's own mouse and keys.
#include "RecordsGridFixture.h"

#include "app/MainState.h"
#include "app/ui/WinColors.h"
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "platform/ui/TextBoxAdapter.h"
#include "register/ui/Lajstrom_frm.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

namespace qv::test {
namespace {

const QString kVisitor = QStringLiteral("BC000000F00BA401");

struct GridEvents : RecordsGridFixture {
    QPoint header(int col) const { return headerPoint(col); }
    QWidget* body() const { return g->viewport(); }
    QWidget* head() const { return g->horizontalHeader()->viewport(); }
    void press(QWidget* t, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        mouse(t, QEvent::MouseButtonPress, p, b, b);
    }
    void release(QWidget* t, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        mouse(t, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }
    // A move while the left button is held, given in body coordinates.
    void dragTo(QWidget* t, QPoint bodyPos) {
        const QPoint global = body()->mapToGlobal(bodyPos);
        QMouseEvent e(QEvent::MouseMove, QPointF(t->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t, &e);
    }
    void space() {
        QKeyEvent d(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(g, &d);
        QKeyEvent u(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(g, &u);
    }
    QString tip() const {
        return w->cmd_print->isVisibleTo(w) ? w->cmd_print->toolTip() : QStringLiteral("hidden");
    }
};

TEST_F(GridEvents, SelectionForTheBriefReport) {
    readRecords(25);
    ASSERT_EQ(g->Rows(), 26);
    g->setTopRow(1);
    ASSERT_LT(cellPoint(9, 1).y(), body()->height()) << "rows 1 to 9 must be in view";
    EXPECT_EQ(tip(), "hidden");

    // Space before any press in the grid does nothing.
    space();
    EXPECT_EQ(tip(), "hidden");

    // The right button below the header selects every data row.
    press(body(), cellPoint(10, 2), Qt::RightButton);
    release(body(), cellPoint(10, 2), Qt::RightButton);
    EXPECT_EQ(tip(), "25 rows brief printing");
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->RowSel(), 25);
    EXPECT_EQ(g->Col(), 0);
    EXPECT_EQ(g->ColSel(), 11);

    // A press on the header hides the button again; Space there does nothing.
    press(head(), header(3));
    release(head(), header(3));
    EXPECT_EQ(tip(), "hidden");
    space();
    EXPECT_EQ(tip(), "hidden");
    // The right button on the header only anchors there.
    press(head(), header(3), Qt::RightButton);
    release(head(), header(3), Qt::RightButton);
    EXPECT_EQ(tip(), "hidden");
    EXPECT_EQ(g->Row(), 0);

    // Left drags over data rows count the rows, either way.
    for (auto [from, to] : {std::pair{3, 7}, std::pair{7, 3}}) {
        press(body(), cellPoint(from, 1));
        dragTo(body(), cellPoint(to, 3));
        release(body(), cellPoint(to, 3));
        EXPECT_EQ(tip(), "5 rows brief printing") << from << "->" << to;
        EXPECT_EQ(g->Row(), from);
        EXPECT_EQ(g->RowSel(), to);
    }
    // Space after a press below the header selects all.
    space();
    EXPECT_EQ(tip(), "25 rows brief printing");

    // A plain click on a row selects that one.
    press(body(), cellPoint(9, 1));
    release(body(), cellPoint(9, 1));
    EXPECT_EQ(tip(), "1 rows brief printing");

    // From the header down to row 6: whole rows from the first.
    press(head(), header(4));
    dragTo(head(), cellPoint(6, 4));
    release(head(), header(4));
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 0);
    EXPECT_EQ(g->ColSel(), 11);
    EXPECT_EQ(g->RowSel(), 6);
    EXPECT_EQ(tip(), "6 rows brief printing");

    // From row 4 up into the header: the rows stay as dragged, five counted.
    press(body(), cellPoint(4, 2));
    dragTo(body(), QPoint(cellPoint(4, 2).x(), -3));
    release(body(), cellPoint(4, 2));
    EXPECT_EQ(g->Row(), 4);
    EXPECT_EQ(g->RowSel(), 0);
    EXPECT_EQ(tip(), "5 rows brief printing");
}

TEST_F(GridEvents, APressOnTheHeadersLowerEdgeNeitherAnchorsNorSelects) {
    readRecords(25);
    g->setTopRow(1);
    press(body(), cellPoint(5, 1));
    release(body(), cellPoint(5, 1));
    const float edge = float(g->RowHeight(0));
    emit g->MouseDown(2, 0, 300, edge);
    EXPECT_EQ(g->Row(), 5);
    EXPECT_EQ(tip(), "1 rows brief printing");
    // A double-click there is a header double-click: column 0 sorts and is marked.
    emit g->DblClick();
    EXPECT_EQ(app->state().Tabla_Sort_Col, 0);
    EXPECT_EQ(g->Row(), 0);
    EXPECT_EQ(tip(), "hidden");
}

// Closes the register window from inside its modal wait and tells what it showed.
struct RegisterWindowSeen {
    bool opened = false;
    bool modal = false;
    bool pending = false;
    int otherFound = -1;
    QString Adatszam, Gyariszam, Sorszam;
    bool storeEnabled = false;
};

struct HandOver : GridEvents {
    void SetUp() override {
        GridEvents::SetUp();
        // The hand-over waits for the polling tick: no tick at a time of its
        // own, or a busy machine runs one inside the register window's wait.
        for (QTimer* t : {w->TMTimer, w->New_TMTimer})
            t->setInterval(24 * 3600 * 1000);
    }
    Lajstrom_frm* window() { return &app->registerWindows()->lajstrom(); }
    // Runs the double-click on `row`; a window that opens is read and closed.
    RegisterWindowSeen doubleClickRow(int row) {
        RegisterWindowSeen seen;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            Lajstrom_frm* l = window();
            if (!l->isVisible()) return;
            seen.opened = true;
            seen.modal = l->isModal();
            seen.pending = app->registerState().Entlist_Pending;
            seen.otherFound = app->registerState().Other_Found;
            seen.Adatszam = l->Adatszam->text();
            seen.Gyariszam = l->Gyariszam->text();
            seen.Sorszam = l->Sorszam->text();
            seen.storeEnabled = l->Command1->isEnabled();
            l->close();
        });
        closer.start();
        rowDoubleClick(row);
        return seen;
    }
};

TEST_F(HandOver, AnUnregisteredButtonIsOfferedToTheRegisterWindow) {
    readSample();
    app->flags().HidReaderPresent = true;
    ASSERT_EQ(cell(78, 4), kVisitor);
    const RegisterWindowSeen seen = doubleClickRow(78);
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.pending);
    EXPECT_EQ(seen.otherFound, 0);
    EXPECT_EQ(seen.Adatszam, " 012");
    EXPECT_EQ(seen.Gyariszam, kVisitor);
    EXPECT_EQ(seen.Sorszam, " 013");
    EXPECT_TRUE(seen.storeEnabled);
    const RegisterState& reg = app->registerState();
    EXPECT_EQ(reg.Other_ROM, kVisitor);
    EXPECT_FALSE(reg.Entlist_Pending); // cleared as the window unloaded
    EXPECT_EQ(reg.Entlist_Hold, 0);
}

TEST_F(HandOver, WithoutTheReaderThePollingTickFillsTheWindow) {
    readSample();
    app->flags().HidReaderPresent = false;
    const RegisterWindowSeen seen = doubleClickRow(78);
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.pending);
    EXPECT_EQ(seen.otherFound, 1); // waits for the tick's hand-over
    EXPECT_EQ(seen.Gyariszam, "");
    EXPECT_EQ(app->registerState().Entlist_Hold, 1);
}

TEST_F(HandOver, RowsThatAreNoCheckpointButtonOpenNothing) {
    readSample();
    app->flags().HidReaderPresent = true;
    const QString goodCrcWrongFamily = romIdText(CollectorMemoryBuilder::makeRom(0x04, 0x1234));
    QString badCrc = kVisitor;
    badCrc[0] = QLatin1Char('C');
    const struct {
        const char* what;
        int row;
        QString shown; // empty: as the read-out left it
    } cases[] = {
        {"registered checkpoint (designation)", 2, {}},
        {"the collector's own ID", 176, {}},
        {"event without an ID", 114, {}},
        {"older collector's family", 78, goodCrcWrongFamily},
        {"wrong CRC byte", 78, badCrc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.shown.isEmpty()) g->setTextMatrix(c.row, 4, c.shown);
        app->registerState().Other_ROM = QStringLiteral("stale");
        app->registerState().Other_Found = 0;
        app->registerState().Entlist_Pending = false;
        const RegisterWindowSeen seen = doubleClickRow(c.row);
        EXPECT_FALSE(seen.opened);
        EXPECT_EQ(app->registerState().Other_ROM, "");
        EXPECT_EQ(app->registerState().Other_Found, 0);
        EXPECT_FALSE(app->registerState().Entlist_Pending);
    }
}

TEST(OfferableId, ChecksOfADoubleClickedId) {
    using B = CollectorMemoryBuilder;
    const struct {
        QString id;
        bool offered;
    } cases[] = {
        {romIdText(B::makeRom(0x01, 0xF00BA4)), true},
        {romIdText(B::makeRom(0x28, 0x77)), true}, // a ThermoPoint passes like a checkpoint
        {romIdText(B::makeRom(0x10, 0x77)), true},
        {romIdText(B::makeRom(0x04, 0x77)), false},
        {romIdText(B::makeRom(0x84, 0x77)), false},
        {romIdText(B::makeRom(0x01, 0xF00BA4)).toLower(), true},
        {QStringLiteral("0000000000000000"), false},
        {QStringLiteral("Guard house"), false},
        {QStringLiteral("BC000000F00BA4 1"), false},
        {QStringLiteral("1"), false}, // pairs past the end read 0: CRC 0, first pair 1
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordsGridEvents::offerableId(c.id), c.offered) << c.id.toStdString();
}

TEST_F(GridEvents, NoteCounterCountsAgainstTheLimitOfTheRoad) {
    const struct {
        bool newCollector, imageLoaded, reader;
        int length;
        const char* caption;
    } cases[] = {
        // The older collector over 1-Wire: what its note's write and read take.
        {false, false, false, 0, "DataCollector note  >>   0/123  characters"},
        {true, false, true, 70, "DataCollector note  >>   70/62  characters"},
        {true, false, false, 5, "DataCollector note  >>   5/123  characters"},
        {false, true, false, 123, "DataCollector note  >>   123/123  characters"},
        {false, true, true, 9, "DataCollector note  >>   9/62  characters"},
    };
    for (const auto& c : cases) {
        app->flags().New_Collector = c.newCollector;
        app->flags().Image_Loaded = c.imageLoaded;
        app->flags().HidReaderPresent = c.reader;
        w->Text6->setPlainText(QString(c.length + 1, QLatin1Char('n')));
        w->Text6->setPlainText(QString(c.length, QLatin1Char('n')));
        EXPECT_EQ(w->NoteFrame->title(), c.caption);
    }
    // A line break typed into the box is written as CR LF: two characters.
    w->Text6->setPlainText(QStringLiteral("Gate 2\nJ. Novak"));
    EXPECT_EQ(w->NoteFrame->title(), "DataCollector note  >>   16/62  characters");
}

TEST_F(GridEvents, ANoteWithLineBreaksShowsItsLinesAndCountsAsStored) {
    const QString stored = QStringLiteral("Gate 2\r\nJ. Novak");
    load().Data_file_Proccess(write("VQ21_lines.vqf", plainFile(1, collectorWithRecords(16, stored))), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    ASSERT_TRUE(app->flags().Image_Loaded);

    EXPECT_EQ(w->Text6->toPlainText(), "Gate 2\nJ. Novak");
    EXPECT_EQ(w->Text6->document()->blockCount(), 2);
    EXPECT_EQ(TextBoxAdapter::read(*w->Text6).text, stored);
    EXPECT_EQ(w->NoteFrame->title(), "DataCollector note  >>   16/123  characters");
    EXPECT_EQ(foreColor(w->Text6), 0x80000008u); // the CRC over CR and LF holds
    EXPECT_EQ(w->Text6->textCursor().position(), 1);
    EXPECT_TRUE(w->Text6->isReadOnly());

    // Both lines are in sight without scrolling.
    w->show();
    QApplication::processEvents();
    QTextCursor last = w->Text6->textCursor();
    last.movePosition(QTextCursor::End);
    EXPECT_EQ(w->Text6->verticalScrollBar()->value(), 0);
    EXPECT_LE(w->Text6->cursorRect(last).bottom(), w->Text6->viewport()->height());
}

TEST_F(GridEvents, TypingMarksTheNoteUnlessALoadedNoteLocksIt) {
    auto type = [this] {
        QKeyEvent d(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(w->Text6, &d);
        QKeyEvent u(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(w->Text6, &u);
    };
    load().Data_file_Proccess(
        write("VQ21_night_round.vqf", sourceFile("resources/samples/VQ21_night_round.vqf")), 0);
    const std::uint32_t loaded = foreColor(w->Text6);
    type();
    EXPECT_EQ(foreColor(w->Text6), loaded);
    w->ExitButton_Click(); // a new round unlocks the box
    type();
    EXPECT_EQ(foreColor(w->Text6), 0x8000000Du);
}

} // namespace
} // namespace qv::test
