// The whole road of a data file as the user sees it: open the file, press the
// read button, read the grid; then sort it by every header.
#include "RecordsGridFixture.h"

#include "app/MainState.h"
#include "app/ui/SortArrows.h"
#include "app/ui/WinColors.h"
#include "core/Format.h"
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "platform/DeviceJobs.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <map>

namespace qv::test {
namespace {

constexpr std::uint32_t kWindow = 0x80000005;
constexpr std::uint32_t kLightRed = 0x008080FF;
constexpr std::uint32_t kLightYellow = 0x0080FFFF;
constexpr std::uint32_t kLightCyan = 0x00FFFF80;
constexpr std::uint32_t kMagenta = 0x00FF00FF;
constexpr std::uint32_t kHighlight = 0x8000000D;
constexpr std::uint32_t kHighlightText = 0x8000000E;
constexpr std::uint32_t kButtonFace = 0x8000000F;
constexpr std::uint32_t kButtonText = 0x80000012;

const QString kVisitor = QStringLiteral("BC000000F00BA401");   // an unregistered button
const QString kCollector = QStringLiteral("6A000000215A1784"); // the collector's own ROM
const QString kTempTail = QStringLiteral(" C°; 3.00V");

QString pad(const QString& s, int n) {
    return s.leftJustified(n, QLatin1Char(' '));
}

bool sameImage(const QPixmap& a, const QPixmap& b) {
    return !a.isNull() && a.toImage().convertToFormat(QImage::Format_RGB32) ==
                              b.toImage().convertToFormat(QImage::Format_RGB32);
}

struct ShownRow {
    int row;
    const char* date;
    const char* relative;
    const char* kind;
    QString name;
    QString props;
    QString notes;
    const char* entlistDate;
    const char* entlistNumber;
    const char* sortKey;
    std::uint32_t colour;
};

TEST_F(RecordsGridFixture, SampleFileReadsIntoTheGridLinkedAndColoured) {
    readSample();
    ASSERT_EQ(g->Rows(), 230); // 229 records
    const ShownRow rows[] = {
        // A round opens at the guard house; nothing to measure yet.
        {1, "12/11/2026 22:00:14", ">.          ", "CheckPoint ", pad("Guard house", 16),
         "; 06.0" + kTempTail, pad(">. round start", 30), "01/10/2026 09:16:00", "001", "300", kWindow},
        {2, "12/11/2026 22:02:02", "     0:01:48", "CheckPoint ", pad("Main gate", 16), "; 06.0" + kTempTail,
         pad("check barrier, lock", 30), "01/10/2026 09:17:00", "002", "300", kWindow},
        // The rest room closes the round (34:48, within 20-45 min) ...
        {14, "12/11/2026 22:35:02", "K:   0:34:48", "CheckPoint ", pad("Rest room", 16), "; 06.0" + kTempTail,
         pad("<. rest start", 30), "01/10/2026 09:27:00", "012", "300", kLightCyan},
        // ... and the next guard-house touch closes the rest.
        {15, "12/11/2026 22:36:09", "P:   0:01:07", "CheckPoint ", pad("Guard house", 16),
         "; 05.0" + kTempTail, pad(">. round start", 30), "01/10/2026 09:16:00", "001", "300", kLightYellow},
        // A visitor's button: not in the register, shown by its ID.
        {78, "13/11/2026 01:12:42", "     0:00:40", "CheckPoint ", kVisitor, "; 01.0" + kTempTail, "", "", "",
         "300", kWindow},
        {114, "13/11/2026 02:47:02", "     0:05:00", "Low_Temp   ", QString(16, ' '), ";-05.0" + kTempTail,
         "", "", "", "300", kWindow},
        // The slow round: 24:30 between two checkpoints, 1:17:34 for the round.
        {137, "13/11/2026 03:59:52", "     0:24:30", "CheckPoint ", pad("Fence south", 16),
         ";-02.0" + kTempTail, pad("look for holes", 30), "01/10/2026 09:24:00", "009", "300", kLightRed},
        {142, "13/11/2026 04:35:51", "K:   1:17:34", "CheckPoint ", pad("Rest room", 16),
         ";-02.0" + kTempTail, pad("<. rest start", 30), "01/10/2026 09:27:00", "012", "300", kLightRed},
        {173, "13/11/2026 05:52:01", "     0:02:40", "CheckPoint ", pad("Car park north", 16),
         ";  0.0" + kTempTail, pad("", 30), "01/10/2026 09:18:00", "003", "300", kWindow},
        // Knocks: the collector's own ID, magenta, keyed above every temperature.
        {176, "13/11/2026 05:57:45", "..   0:00:25", "MechShock  ", kCollector, "; Intensity: 18", "", "", "",
         "418", kMagenta},
        {229, "13/11/2026 08:14:09", "..   0:07:00", "MechShock  ", kCollector, "; Intensity: 09", "", "", "",
         "409", kMagenta},
    };
    for (const ShownRow& s : rows) {
        SCOPED_TRACE(s.row);
        const int r = s.row;
        EXPECT_EQ(cell(r, 0), QString::number(r));
        EXPECT_EQ(cell(r, 1), s.date);
        EXPECT_EQ(cell(r, 2), s.relative);
        EXPECT_EQ(cell(r, 3), s.kind);
        EXPECT_EQ(cell(r, 4), s.name);
        EXPECT_EQ(cell(r, 5), QString::number(r));
        EXPECT_EQ(cell(r, 6), s.props);
        EXPECT_EQ(cell(r, 7), s.notes);
        EXPECT_EQ(cell(r, 8), QString::number(r));
        EXPECT_EQ(cell(r, 9), s.entlistDate);
        EXPECT_EQ(cell(r, 10), s.entlistNumber);
        EXPECT_EQ(cell(r, 11), s.sortKey);
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ(back(r, c), s.colour) << "column " << c;
        for (int c : {5, 8}) { // the copies of the number are drawn invisible
            g->setRow(r);
            g->setCol(c);
            EXPECT_EQ(g->CellForeColor(), kWindow);
        }
    }

    const Events& events = app->events();
    EXPECT_EQ(events.Event_Count, 230);
    EXPECT_EQ(events.Event_Entlist_Index[1], 1);
    EXPECT_EQ(events.Event_Entlist_Index[12], 9);
    EXPECT_EQ(events.Event_Entlist_Index[78], 0);

    // Ready state.
    EXPECT_EQ(w->Command9->text(), "Ready!");
    EXPECT_EQ(w->fr_status->title(), "Status: >> Data ready");
    EXPECT_EQ(w->Status->text(), "OK!");
    EXPECT_EQ(w->ExitButton->text(), "Again");
    // Saving, printing and the pause come on, once their parts are built.
    for (QObject* c : {static_cast<QObject*>(w->menu_Adat_Save_CSV),
                       static_cast<QObject*>(w->menu_Adat_print), static_cast<QObject*>(w->Command10)})
        EXPECT_EQ(c->property("enabled").toBool(), !Program::notBuiltControls(*w).contains(c))
            << c->objectName().toStdString();
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_TRUE(g->isEnabled());
    EXPECT_EQ(g->ForeColor(), 0x80000008u);
    EXPECT_EQ(w->Gauge1->value(), 0);
    EXPECT_EQ(w->Gauge1->maximum(), 1024);
    EXPECT_EQ(foreColor(w->Gauge1), 0x0000C000u);
    // Scrolled to the end: the last record shows whole.
    EXPECT_GT(g->TopRow(), 1);
    EXPECT_GE(g->rowViewportPosition(228), 0);
    EXPECT_LE(g->rowViewportPosition(228) + g->rowHeight(228), g->viewport()->height());

    // Heading: number column highlighted with the up arrow, the others plain.
    g->setRow(0);
    g->setCol(0);
    EXPECT_EQ(g->CellBackColor(), kHighlight);
    EXPECT_EQ(g->CellForeColor(), kHighlightText);
    EXPECT_EQ(g->CellPictureAlignment(), FlexGrid::LeftTop);
    EXPECT_TRUE(sameImage(g->CellPicture(), sortArrow(true)));
    for (int c = 1; c < 12; ++c) {
        EXPECT_EQ(back(0, c), kButtonFace) << c;
        EXPECT_TRUE(picture(c).isNull()) << c;
    }
    saveScreenshot("records-grid");
    g->setTopRow(129); // the slow round
    saveScreenshot("records-grid-slow-round");
}

// Every row of the grid, keyed by its record number: texts and colour.
std::map<int, QStringList> snapshot(RecordsGridFixture& f) {
    std::map<int, QStringList> rows;
    for (int r = 1; r < f.g->Rows(); ++r) {
        QStringList texts;
        for (int c = 0; c < 12; ++c)
            texts << f.cell(r, c);
        texts << QString::number(f.back(r, 3), 16);
        rows[f.cell(r, 0).toInt()] = texts;
    }
    return rows;
}

double leading(const QString& s) {
    return s.trimmed().isEmpty() ? 0 : vb::Val(s);
}

struct SortCase {
    int col;
    bool up; // arrow
    // a is allowed before b.
    std::function<bool(const QStringList& a, const QStringList& b)> inOrder;
};

TEST_F(RecordsGridFixture, EveryHeaderSortsWholeRowsAndMarksItsColumn) {
    readSample();
    const auto before = snapshot(*this);
    auto text = [](int c, bool descending) {
        return [c, descending](const QStringList& a, const QStringList& b) {
            const int r = QString::compare(a[c], b[c], Qt::CaseSensitive);
            return descending ? r >= 0 : r <= 0;
        };
    };
    auto numeric = [](int c, bool descending) {
        return [c, descending](const QStringList& a, const QStringList& b) {
            return descending ? leading(a[c]) >= leading(b[c]) : leading(a[c]) <= leading(b[c]);
        };
    };
    auto keys = [](int first, int last) {
        return [first, last](const QStringList& a, const QStringList& b) {
            for (int c = first; c <= last; ++c) {
                bool an = false, bn = false;
                const double x = a[c].trimmed().toDouble(&an), y = b[c].trimmed().toDouble(&bn);
                const int r =
                    an && bn ? (x < y ? -1 : x > y) : QString::compare(a[c], b[c], Qt::CaseInsensitive);
                if (r != 0) return r < 0;
            }
            return true;
        };
    };
    const SortCase cases[] = {
        {2, false, text(2, true)},
        {0, true, numeric(0, false)},
        {1, true, text(1, false)},
        {3, true,
         [](auto& a, auto& b) {
             for (int c = 3; c <= 5; ++c) {
                 const int r = QString::compare(a[c], b[c], Qt::CaseSensitive);
                 if (r != 0) return r < 0;
             }
             return true;
         }},
        {4, true, keys(4, 5)},
        {6, false, numeric(11, true)},
        {7, true, keys(7, 8)},
        {9, true, text(9, false)},
        {10, true, numeric(10, false)},
    };
    int previous = 0;
    for (const SortCase& s : cases) {
        SCOPED_TRACE(s.col);
        headerDoubleClick(s.col);
        EXPECT_EQ(app->state().Tabla_Sort_Col, s.col);
        EXPECT_EQ(snapshot(*this), before); // rows moved whole
        for (int r = 1; r + 1 < g->Rows(); ++r) {
            QStringList a, b;
            for (int c = 0; c < 12; ++c) {
                a << cell(r, c);
                b << cell(r + 1, c);
            }
            ASSERT_TRUE(s.inOrder(a, b)) << "rows " << r << " and " << r + 1 << ": "
                                         << qPrintable(a.join('|')) << " / " << qPrintable(b.join('|'));
        }
        g->setRow(0);
        g->setCol(s.col);
        EXPECT_EQ(g->CellBackColor(), kHighlight);
        EXPECT_EQ(g->CellForeColor(), kHighlightText);
        EXPECT_EQ(g->CellPictureAlignment(), s.up ? FlexGrid::LeftTop : FlexGrid::LeftBottom);
        EXPECT_TRUE(sameImage(g->CellPicture(), sortArrow(s.up)));
        if (previous != s.col) {
            EXPECT_EQ(back(0, previous), kButtonFace);
            g->setRow(0);
            g->setCol(previous);
            EXPECT_EQ(g->CellForeColor(), kButtonText);
            EXPECT_TRUE(g->CellPicture().isNull());
        }
        EXPECT_FALSE(w->cmd_print->isVisible());
        previous = s.col;
    }
    // The shocks lead the properties sort, largest first.
    headerDoubleClick(6);
    EXPECT_EQ(cell(1, 11), "418");
    EXPECT_EQ(cell(2, 11), "409");
    // Back to record order.
    headerDoubleClick(0);
    for (int r = 1; r < g->Rows(); ++r)
        ASSERT_EQ(cell(r, 0), QString::number(r));
}

// A keyboard user reaches the records with Tab, sees that the grid has the
// keyboard, moves through the rows with the keys, and leaves with Tab.
TEST_F(RecordsGridFixture, TabReachesTheGridWhoseKeysMoveThroughTheRecords) {
    readSample();
    w->show();
    w->activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != w; ++i)
        QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), w);
    const auto key = [](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(at, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : at, &release);
        QApplication::processEvents();
    };
    const auto focusName = [] {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName().toStdString() : std::string("none");
    };
    w->Text1->setFocus(Qt::TabFocusReason);
    const QImage before = g->grab().toImage();
    std::string passed;
    for (int i = 0; i < 40 && QApplication::focusWidget() != g; ++i) {
        passed += focusName() + " ";
        key(Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), g) << "Tab went through " << passed;
    EXPECT_NE(g->grab().toImage(), before) << "nothing shows the grid has the keyboard";

    const auto inSight = [this](int row) {
        const int y = g->rowViewportPosition(row - 1);
        return y >= 0 && y + g->rowHeight(row - 1) <= g->viewport()->height();
    };
    key(Qt::Key_Home);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_TRUE(inSight(1)) << "the first record is in sight";
    EXPECT_FALSE(g->isColumnHidden(g->Col())) << "the current cell is one the user sees";
    key(Qt::Key_Down);
    EXPECT_EQ(g->Row(), 2);
    key(Qt::Key_End);
    const int last = g->Rows() - 1;
    EXPECT_EQ(g->Row(), last);
    EXPECT_TRUE(inSight(last)) << "the last record is in sight";
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(g->RowSel(), last - 1) << "Shift and an arrow select";

    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), g) << "Tab stays in the grid";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), g) << "Shift+Tab comes back to " << focusName();
}

// The sample's records scrolled with the wheel while the grid has the
// keyboard show on screen exactly as the same records painted whole: no mark
// of the keyboard is carried into the rows by the scroll.
TEST_F(RecordsGridFixture, WheelScrolledRecordsWithTheKeyboardLookAsPaintedAfresh) {
    readSample();
    w->show();
    w->activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != w; ++i)
        QApplication::processEvents();
    g->setFocus(Qt::TabFocusReason);
    g->setTopRow(1);
    QApplication::processEvents();
    ASSERT_TRUE(g->hasFocus());
    // What the screen holds: the window's stored pixels, which a scroll copies.
    const auto onScreen = [this] {
        const QPoint at = g->mapTo(w, QPoint(0, 0));
        return w->screen()->grabWindow(w->winId(), at.x(), at.y(), g->width(), g->height()).toImage();
    };
    const QPoint mid = g->viewport()->rect().center();
    for (int notch = 0; notch < 8; ++notch) {
        QWheelEvent e(QPointF(mid), QPointF(g->viewport()->mapToGlobal(mid)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &e);
        QApplication::processEvents();
    }
    ASSERT_GT(g->TopRow(), 1);
    const QImage scrolled = onScreen();
    g->viewport()->update();
    QApplication::processEvents();
    EXPECT_TRUE(scrolled == onScreen()) << "the scrolled rows differ from the same rows painted whole";
}

TEST_F(RecordsGridFixture, ADoubleClickRightOfTheLastColumnDoesNothing) {
    readSample();
    headerDoubleClick(2); // descending relative times
    const auto order = [this] {
        QStringList numbers;
        for (int r = 1; r < g->Rows(); ++r)
            numbers << cell(r, 0);
        return numbers;
    };
    const QStringList sorted = order();

    // The hidden columns have no width: a position past column 4 names column 6.
    int border = 0;
    for (int c = 0; c <= 4; ++c)
        border += g->ColWidth(c);
    emit g->MouseDown(1, 0, float(border) + 1, 10);
    emit g->DblClick();
    EXPECT_EQ(app->state().Tabla_Sort_Col, 6);
    headerDoubleClick(2);

    // Right of the last column: nothing happens, the mark stays where it was.
    int all = 0;
    for (int c = 0; c < g->Cols(); ++c)
        all += g->ColWidth(c);
    emit g->MouseDown(1, 0, float(all + 500), 10);
    emit g->DblClick();
    EXPECT_EQ(app->state().Tabla_Sort_Col, 2);
    EXPECT_EQ(order(), sorted);
    EXPECT_EQ(back(0, 2), kHighlight);
    EXPECT_FALSE(picture(2).isNull());
    for (int c : {0, 1, 3, 4, 6, 7, 9, 10})
        EXPECT_EQ(back(0, c), kButtonFace) << c;
}

// The older collector's read-out keeps a grid of 1025 rows; one left sorted
// by another column is numbered again, so each row shows its own record.
TEST_F(RecordsGridFixture, AnOlderCollectorReadIntoASortedGridKeepsRecordsBesideTheirNumbers) {
    readSample();
    RecordingLinks links;
    links.onPoll = [this] { app->flags().Collector_Found = 1; };
    readOut().setLinks(links);
    app->flags().New_Collector = false;
    for (bool sortedBefore : {false, true}) {
        g->setRows(1025);
        for (int r = 1; r <= 1024; ++r)
            g->setTextMatrix(r, 0, QString::number(sortedBefore ? 1025 - r : r));
        w->Command2->setEnabled(true);
        w->Command2->click();
        ASSERT_EQ(g->Rows(), 1025);
        for (int r = 1; r <= 1024; ++r) {
            ASSERT_EQ(cell(r, 0), QString::number(r)) << "sorted before: " << sortedBefore;
            ASSERT_EQ(cell(r, 3), app->events().row(r)->Kind)
                << "row " << r << ", sorted before: " << sortedBefore;
        }
        EXPECT_EQ(w->Command9->text(), "Ready!");
    }
}

struct RecordsWithoutArrowFiles : RecordsGridFixture {
    bool arrowsInFolder() const override { return false; }
};

TEST_F(RecordsWithoutArrowFiles, TheBuiltInArrowsStandIn) {
    readSample();
    EXPECT_FALSE(picture(0).isNull());
    headerDoubleClick(2);
    EXPECT_FALSE(picture(2).isNull());
    EXPECT_TRUE(picture(0).isNull());
    // An arrow of the program folder wins over the built-in one.
    QPixmap own(16, 16);
    own.fill(Qt::red);
    own.save(folder.filePath("felnyil.bmp"), "BMP");
    headerDoubleClick(1);
    EXPECT_TRUE(sameImage(picture(1), own));
}

TEST_F(RecordsGridFixture, NoMoreThan4096RecordsWhateverTheHeaderSays) {
    load().Data_file_Proccess(
        write("VQ21_night_round.vqf", sourceFile("resources/samples/VQ21_night_round.vqf")), 0);
    app->collector().Valid_Records = 70000; // as a damaged header would say
    w->Command2->click();
    EXPECT_EQ(g->Rows(), 4097);
    EXPECT_EQ(app->events().Event_Count, 4097);
    EXPECT_EQ(cell(1, 4), pad("Guard house", 16));
    EXPECT_EQ(cell(4096, 0), "4096");
    // Records the file does not hold fail their check: no date, no time.
    EXPECT_EQ(cell(4096, 1), "    -  -     :  :  ");
    EXPECT_EQ(cell(4096, 2), "");
    EXPECT_EQ(back(4096, 2), kWindow);
    EXPECT_EQ(w->Command9->text(), "Ready!");

    // A count below zero reads as no records: nothing to show, the button back.
    w->ExitButton_Click();
    load().Data_file_Proccess(folder.filePath("VQ21_night_round.vqf"), 0);
    app->collector().Valid_Records = -3;
    w->Command2->click();
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_EQ(g->Rows(), 4097);
}

TEST_F(RecordsGridFixture, TheWindowTurnsWhileTheRecordsAreDecodedAndExitShowsNothingHalfMade) {
    load().Data_file_Proccess(
        write("VQ21_night_round.vqf", sourceFile("resources/samples/VQ21_night_round.vqf")), 0);
    app->collector().Valid_Records = 4096;
    bool programEnded = false;
    QObject::connect(w, &Main_frm::programEnds, [&] { programEnded = true; });
    // The user closes the window while the read button's records are decoded
    // (the only job of a data file's read-out). A look at every turn of the
    // window's events, each posted in the turn before: the one posted before
    // the job starts comes before the job's end, however fast the job runs.
    bool closedWhileDecoding = false;
    QObject looks; // takes the looks still posted with it
    std::function<void()> look = [&] {
        if (closedWhileDecoding) return;
        if (!app->jobs().busy()) {
            QMetaObject::invokeMethod(&looks, look, Qt::QueuedConnection);
            return;
        }
        closedWhileDecoding = true;
        w->close();
    };
    QMetaObject::invokeMethod(&looks, look, Qt::QueuedConnection);
    w->Command2->click();

    ASSERT_TRUE(closedWhileDecoding) << "the window's events did not run during the decoding";
    EXPECT_TRUE(programEnded);
    EXPECT_TRUE(w->isUnloaded());
    EXPECT_FALSE(app->jobs().busy());
    // The numbered rows stay; no record text, no colour, no "data ready".
    for (int r = 1; r < g->Rows(); ++r)
        ASSERT_TRUE(cell(r, 1).isEmpty() && cell(r, 4).isEmpty()) << "row " << r;
    EXPECT_NE(w->fr_status->title(), "Status: >> Data ready");
    EXPECT_NE(w->Command9->text(), "Ready!");
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(RecordsGridFixture, AnEmptyRegisterLinksNothing) {
    load().Data_file_Proccess(
        write("VQ21_night_round.vqf", sourceFile("resources/samples/VQ21_night_round.vqf")), 0);
    app->registerState().Entlist_Count = 0;
    w->Command2->click();
    EXPECT_EQ(cell(1, 4), romIdText(CollectorMemoryBuilder::makeRom(0x01, 0x1A2B3C01)));
    EXPECT_EQ(cell(1, 2), QString(12, ' ')); // no round opens without the register's marks
    EXPECT_EQ(cell(14, 2), "     0:03:09");
    for (int r : {1, 14, 78})
        for (int c : {7, 9, 10})
            EXPECT_EQ(cell(r, c), "") << r << "," << c;
}

TEST_F(RecordsGridFixture, ReadButtonWithoutALoadedImage) {
    RecordingLinks links;
    readOut().setLinks(links);
    const auto& sent = links.sent;
    const int& polls = links.newPolls;
    const int& ticks = links.polls;
    // The polling timers stand still, so the counts are the read-out's own
    // calls and not ticks that fall due while a busy machine runs the test.
    w->TMTimer->stop();
    w->New_TMTimer->stop();

    // A VQ-21 behind the reader: the read request goes out, and nothing else.
    app->flags().New_Collector = true;
    app->flags().HidReaderPresent = true;
    for (bool fullLog : {true, false}) {
        app->flags().Full_Log = fullLog;
        w->Command2->setEnabled(true);
        w->Command2->click();
        EXPECT_FALSE(w->Command2->isEnabled());
    }
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{0x0F, 1}, {0x0F, 0}}));
    EXPECT_EQ(polls, 0);

    // A VQ-21 on the bus that reports no records: polled once, button back.
    app->flags().HidReaderPresent = false;
    app->collector().Valid_Records = 0;
    w->Command2->setEnabled(true);
    w->Command2->click();
    EXPECT_EQ(polls, 1);
    EXPECT_TRUE(w->Command2->isEnabled());

    // The older collector: the grid gets its 1024 rows; with no collector
    // found the exit button's action starts a new round.
    app->flags().New_Collector = false;
    g->setRows(5);
    w->ExitButton->setText("Again");
    app->state().Memory_Found = 1;
    w->Command2->setEnabled(true);
    w->Command2->click();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(g->Rows(), 1025);
    EXPECT_EQ(cell(1024, 0), "1024");
    EXPECT_EQ(w->Command9->text(), ">>>>");
    EXPECT_TRUE(w->Command2->isEnabled()); // the new round enables it again
    EXPECT_FALSE(w->isUnloaded());
}

TEST_F(RecordsGridFixture, DefaultCsvFileSavesAfterEveryReadOut) {
    RecordingLinks links;
    readOut().setLinks(links);
    const int& saves = links.saves;
    links.onSave = [&] {
        // The save runs with saving enabled (once the CSV export is built) and printing still off.
        const bool csvBuilt = !Program::notBuiltControls(*w).contains(w->menu_Adat_Save_CSV);
        EXPECT_EQ(w->menu_Adat_Save_CSV->isEnabled(), csvBuilt);
        EXPECT_FALSE(w->menu_Adat_print->isEnabled());
    };
    readSample();
    EXPECT_EQ(saves, 0);
    app->state().Log_File = folder.filePath("night.csv");
    w->ExitButton_Click();
    readSample();
    EXPECT_EQ(saves, 1);
}

} // namespace
} // namespace qv::test
