// The one wiring, driven as a user drives it: start, open the sample from the
// menu, read, sort, open the register windows; which controls are not built
// yet; the register list window at its opening size.
#include "QuietPolling.h"
#include "RecordsGridFixture.h"

#include "HidOnItsThread.h"
#include "emulator/EmulatedHidLibrary.h"
#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace qv::test {
namespace {

// With a HID library, as main() runs it: the reader's controls are wired.
struct ProgramTest : RecordsGridFixture {
    HidOnItsThread hid;
    HidLibrary* hidLibrary() override { return hid.library(); }
    void started() override { quietPolling(*app); }
};

QStringList names(const QList<QObject*>& objects) {
    QStringList n;
    for (const QObject* o : objects)
        n << o->objectName();
    n.sort();
    return n;
}

// How many slots a signal of the object reaches (QObject::receivers, reached
// through a pointer to the member).
struct Receivers : QObject {
    using QObject::receivers;
};
int receiversOf(const QObject* o, const char* signal) {
    int (QObject::*count)(const char*) const = &Receivers::receivers;
    return (o->*count)(signal);
}

// A mouse button pressed on a widget, as the window system delivers it.
void mouseDown(QWidget* wgt, Qt::MouseButton button) {
    const QPointF at(wgt->width() / 2.0, wgt->height() / 2.0);
    QMouseEvent e(QEvent::MouseButtonPress, at, wgt->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(wgt, &e);
}

// The main window's buttons and menu entries that are disabled now.
QStringList disabledControls(const Main_frm& w) {
    QStringList n;
    for (const QPushButton* b : w.findChildren<QPushButton*>())
        if (!b->isEnabled()) n << b->objectName();
    for (const QAction* a : w.findChildren<QAction*>())
        if (!a->isEnabled() && !a->objectName().startsWith(QStringLiteral("mnuplace"))) n << a->objectName();
    n.sort();
    return n;
}

// `names` and the menu entries hidden now (a hidden entry is a disabled one).
QStringList withHidden(QStringList names, const Main_frm& w) {
    for (const QAction* a : w.findChildren<QAction*>())
        if (!a->isVisible() && !a->objectName().startsWith(QStringLiteral("mnuplace")) &&
            !names.contains(a->objectName()))
            names << a->objectName();
    names.sort();
    return names;
}

// Every control whose behaviour is not built yet. A part that lands takes its
// own controls out of this list (and out of Program::notBuiltControls).
const QStringList kNotBuilt = [] {
    QStringList n;
    n.sort();
    return n;
}();

// Off until records are shown: the records report, saving the records and the
// brief-print button (on the grid, which is off until a read).
QStringList offUntilRead() {
    QStringList n = kNotBuilt;
    n << "cmd_print"
      << "menu_Adat_Save_CSV"
      << "menu_Adat_print";
    n.sort();
    return n;
}

// At start the Service menu waits for a collector too (or the owner's mode).
QStringList offAtStart() {
    QStringList n = offUntilRead();
    n << "menuService";
    n.sort();
    return n;
}

TEST_F(ProgramTest, StartLoadReadSortAndTheRegisterWindowsThroughTheWiring) {
    // Start: the window is up, the register checked and its windows made.
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(dialogs.ownerWindow(), w);
    ASSERT_NE(app->registerWindows(), nullptr);
    EXPECT_EQ(app->registerState().Entlist_Count, 12);

    // Load the sample through the menu's open dialog.
    const QString sample =
        write("VQ21_night_round.vqf", sourceFile("resources/samples/VQ21_night_round.vqf"));
    dialogs.answer(std::optional<QString>(sample));
    w->menu_Data_File_Load->trigger();
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(w->ExitButton->text(), "Again");
    ASSERT_TRUE(w->Command2->isEnabled());

    // Read with the button.
    w->Command2->click();
    EXPECT_EQ(g->Rows(), 230);
    EXPECT_EQ(w->Command9->text(), "Ready!");
    EXPECT_TRUE(g->isEnabled());

    // Sort by the date with a header double-click.
    headerDoubleClick(1);
    EXPECT_EQ(app->state().Tabla_Sort_Col, 1);
    for (int r = 2; r < g->Rows(); ++r)
        ASSERT_LE(cell(r - 1, 1), cell(r, 1)) << r;

    // The note box's counter follows its text.
    w->Text6->setPlainText(QStringLiteral("abc"));
    EXPECT_TRUE(w->NoteFrame->title().contains(QStringLiteral("3/")));

    // The register windows from their menus.
    w->menuLista->trigger();
    EXPECT_TRUE(app->registerWindows()->lista().isVisible());
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(app->registerWindows()->lista().Tabla->Rows(), 13);
    app->registerWindows()->lista().Command1->click();
    EXPECT_TRUE(w->isEnabled());
    w->menuLajstrom->trigger();
    EXPECT_TRUE(app->registerWindows()->lajstrom().isVisible());

    // "Again" starts a new round; the close box ends the program.
    w->ExitButton->click();
    EXPECT_EQ(w->ExitButton->text(), "Exit");
    w->menuExit->trigger();
    EXPECT_TRUE(app->ended());
}

TEST_F(ProgramTest, EveryEnabledControlIsConnectedAndTheRestAreNotBuilt) {
    EXPECT_EQ(names(Program::notBuiltControls(*w)), kNotBuilt);
    // Whatever the window's procedures enable, those stay off: at start, after
    // a load and a read, after a new round and a collector's idle state.
    EXPECT_EQ(disabledControls(*w), withHidden(offAtStart(), *w));
    readSample();
    QStringList afterRead = kNotBuilt;
    afterRead << "Command2"; // read once: again only after a new round
    // A data file's records have no collector behind them to write to or erase.
    afterRead << "Command3"
              << "Command4"
              << "cmd_deletion";
    afterRead.sort();
    EXPECT_EQ(disabledControls(*w), withHidden(afterRead, *w));
    // The owner's program, started on the owner's settings: after a read and
    // a new round the owner's controls are on too.
    writeOwnerSettings();
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(app->flags().Owner_Mode);
    readSample();
    w->ExitButton->click(); // the new round (Frm_Init, Set_Init)
    EXPECT_EQ(disabledControls(*w), withHidden(offUntilRead(), *w));

    // Everything else does something when clicked.
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (kNotBuilt.contains(b->objectName())) continue;
        if (b == w->Command9) {
            // The status button only shows the state of the work.
            EXPECT_TRUE(b->testAttribute(Qt::WA_TransparentForMouseEvents));
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
            continue;
        }
        if (b == w->Command10) {
            // The polling pause acts on mouse-down, with any button.
            ASSERT_TRUE(b->isEnabled());
            const bool polling = w->TMTimer->isActive();
            mouseDown(b, Qt::RightButton);
            EXPECT_NE(w->TMTimer->isActive(), polling);
            mouseDown(b, Qt::LeftButton);
            EXPECT_EQ(w->TMTimer->isActive(), polling);
            continue;
        }
        EXPECT_GT(receiversOf(b, SIGNAL(clicked(bool))), 0) << b->objectName().toStdString();
    }
    for (QAction* a : w->findChildren<QAction*>()) {
        if (kNotBuilt.contains(a->objectName()) || a->objectName().startsWith("mnuplace")) continue;
        if (a->menu()) continue; // a menu's own title entry
        EXPECT_GT(receiversOf(a, SIGNAL(triggered(bool))), 0) << a->objectName().toStdString();
    }
}

TEST_F(ProgramTest, ARestartWiresTheNewWindowAndReportsIt) {
    QList<QWidget*> reported;
    QObject::connect(app.get(), &Program::mainWindowChanged, [&](QWidget* window) { reported << window; });
    QPointer<Main_frm> old = w;
    ASSERT_EQ(app->changeLanguage(1), Application::StartResult::Running);
    Main_frm* fresh = app->mainForm();
    ASSERT_NE(fresh, w);
    EXPECT_EQ(reported, QList<QWidget*>{fresh});
    EXPECT_EQ(dialogs.ownerWindow(), fresh); // message boxes over the new window
    // The old window, with the parts that act on it, goes once the event loop runs.
    ASSERT_FALSE(old.isNull());
    EXPECT_FALSE(old->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    w = fresh;
    g = w->Tabla;
    EXPECT_EQ(disabledControls(*w), withHidden(offAtStart(), *w));
    // The new window reads and sorts as the first did.
    readSample();
    EXPECT_EQ(g->Rows(), 230);
    headerDoubleClick(3);
    EXPECT_EQ(app->state().Tabla_Sort_Col, 3);
    // Its register menus reach the new register windows.
    w->menuLista->trigger();
    EXPECT_TRUE(app->registerWindows()->lista().isVisible());
    EXPECT_EQ(app->registerWindows()->lista().windowTitle(), app->text(400));
}

// A restart for a new adapter or port starts a new round: nothing read or
// loaded before stays flagged as loaded, so the new link polls its collector
// instead of showing the old image's idle state.
TEST_F(ProgramTest, ARestartAfterAReadStartsANewRound) {
    readSample();
    ASSERT_TRUE(app->flags().Image_Loaded);
    ASSERT_EQ(app->restart(), Application::StartResult::Running);
    w = app->mainForm();
    EXPECT_FALSE(app->flags().Image_Loaded);
    EXPECT_FALSE(app->flags().Data_Read);
    EXPECT_EQ(w->ExitButton->text(), app->text(113));
}

// The register list shows its entries whole: every ID and date, and every
// entry, at the size it opens at (within the screen).
TEST_F(ProgramTest, RegisterListOpensShowingWholeEntries) {
    w->menuLista->trigger();
    Lista_frm& list = app->registerWindows()->lista();
    ASSERT_TRUE(list.isVisible());
    QApplication::processEvents();
    FlexGrid* t = list.Tabla;
    ASSERT_EQ(t->Rows(), 13);
    const QFontMetrics fm = t->fontMetrics();
    for (int r = 1; r < t->Rows(); ++r)
        for (int c = 0; c < t->Cols(); ++c)
            EXPECT_LE(fm.horizontalAdvance(t->TextMatrix(r, c)), t->columnWidth(c) - 5)
                << "row " << r << " column " << c << ": " << t->TextMatrix(r, c).toStdString();
    EXPECT_EQ(t->TextMatrix(1, 1).size(), 16);

    // Every entry and every column within the grid's view, unless the screen is too small.
    const QRect avail = list.screen()->availableGeometry();
    if (list.entriesSize().height() <= avail.height()) {
        const int last = t->Rows() - 2; // the view's rows start below the heading
        EXPECT_LE(t->rowViewportPosition(last) + t->rowHeight(last), t->viewport()->height());
    }
    if (list.entriesSize().width() <= avail.width()) {
        const int lastCol = t->Cols() - 1;
        EXPECT_LE(t->columnViewportPosition(lastCol) + t->columnWidth(lastCol), t->viewport()->width());
    }
    EXPECT_LE(list.width(), avail.width());
    EXPECT_LE(list.height(), avail.height());
    EXPECT_GE(list.width(), list.minimumWidth());
    EXPECT_GE(list.height(), list.minimumHeight());

    // A window the user made larger (within the screen) stays so when opened again.
    list.Command1->click();
    const QSize most = avail.size() - (list.frameGeometry().size() - list.size());
    list.resize(std::min(list.width() + 40, most.width()), std::min(list.height() + 40, most.height()));
    const QSize larger = list.size();
    w->menuLista->trigger();
    EXPECT_EQ(list.size(), larger);

    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) list.grab().save(dir + "/register-list.png");
}

} // namespace
} // namespace qv::test
