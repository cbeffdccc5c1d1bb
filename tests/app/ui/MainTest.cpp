/*
 * Drives the program's start through StepsApplication, whose overridden start steps run whatever a
 * test plants in its hook members. The program gets scripted dialogs, a NoAdapterTmex whose
 * session result each test sets, and a fixed clock. Each test builds a fresh program from
 * MainFixture, which writes settings files into a temporary program folder and values into the
 * per-user INI store before make(). The tests then check the resulting flags, state and main
 * window widgets. Some go on to call restart, changeLanguage or the window's handlers, then check
 * the new windows, the reader signals, the single-instance lock and the stored values.
 */
#include "app/ui/Application.h"
#include "app/ui/WinColors.h"
#include "platform/Clock.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/FlexGrid.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qv {
namespace {

using R = Application::StartResult;

// The start procedure with steps a test plants: the main window's wiring,
// the register check, the register and service windows.
struct StepsApplication final : Application {
    using Application::Application;
    // unloadAll runs in this destructor's body, so the hook members below are still alive while
    // the windows unload; members are destroyed only after the body.
    ~StepsApplication() override { unloadAll(); }

    // Called for every new main window, including those built by restart() or changeLanguage(), so
    // connections made here reach the fresh widgets.
    std::function<void(Main_frm&)> onMainWindow;
    // Returning a string makes the register check fail with that text, and the start then ends;
    // returning nullopt lets the start go on.
    std::function<std::optional<QString>()> onCheckRegister;
    std::function<void()> onRegisterWindows, onServiceWindow;

protected:
    void mainWindowMade(Main_frm& f) override {
        if (onMainWindow) onMainWindow(f);
    }
    // An empty hook means the check passes, so a test that plants nothing gets a running program.
    std::optional<QString> checkRegister() override {
        return onCheckRegister ? onCheckRegister() : std::nullopt;
    }
    void loadRegisterWindows() override {
        if (onRegisterWindows) onRegisterWindows();
    }
    void loadServiceWindow() override {
        if (onServiceWindow) onServiceWindow();
    }
};

// Notes whether a widget was ever shown.
struct ShowWatch final : QObject {
    // The flag is held by reference, so it must stay valid whenever a Show event reaches the
    // watched widget. The parent owns the filter, and it goes with the widget.
    ShowWatch(QObject* parent, bool& shown) : QObject(parent), m_shown(shown) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Returning false only observes: the Show event still reaches the widget, so the watch
        // changes nothing about how it appears.
        if (e->type() == QEvent::Show) m_shown = true;
        return false;
    }
    bool& m_shown;
};

// A program folder and a per-user settings store of its own for every test.
struct MainFixture : ::testing::Test {
    test::TempProgramFolder folder;
    test::ScriptedDialogs dialogs;
    // 42 is the handle a successful session start reports; SettingsFilesReachTheFlags expects the
    // ended session to carry it.
    NoAdapterTmex tmex{42};
    // A fixed time keeps any time-dependent text the start produces the same on every run.
    FixedClock clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};

    // ASSERT in a helper returns only from the helper. The test goes on, but it is marked failed
    // when the folder could not take the file.
    void write(const QString& name, const QByteArray& content) {
        ASSERT_FALSE(folder.write(name, content).isEmpty()) << name.toStdString();
    }
    // Returned by value although QSettings cannot be copied: the prvalue is built straight into
    // the caller's variable. This is the same store and names the program reads at start.
    static QSettings registry() {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "VQ-21/TV", "VQ-21/TV");
    }
    // sync() writes the value out at once, so a program made right after reads it.
    void setRegistry(const QString& key, const QString& value) {
        auto s = registry();
        s.setValue(key, value);
        s.sync();
    }
    // The first argument is the program name; anything after it is the command line, as
    // CommandLineDataFileSkipsTheAdapterTest passes a data file.
    std::unique_ptr<StepsApplication> make(QStringList args = {"quorivantel"}) {
        return std::make_unique<StepsApplication>(dialogs, tmex, clock, std::move(args));
    }
};

TEST_F(MainFixture, DefaultsWithNothingConfigured) {
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(tmex.sessionsStarted(), 0); // the USB reader needs no adapter test
    const Flags& f = app->flags();
    EXPECT_EQ(f.Lang_Base, 0);
    EXPECT_EQ(f.PortNum, 1);
    EXPECT_EQ(f.PortType, 7);
    EXPECT_FALSE(f.Owner_Mode || f.Testing_Mode || f.Factory_Test || f.Full_Log || f.Erase_Allowed);
    EXPECT_EQ(app->state().Lang_Number, 5);
    EXPECT_EQ(app->registerState().Entlist_File, folder.filePath("lajstrom.dat"));
    EXPECT_EQ(app->registerState().Entlist_Hold, 1);
    EXPECT_EQ(app->registerState().Lista_Reload, 1);
    EXPECT_FALSE(app->registerState().Entlist_Pending);
    // Three sampled record numbers must exist, each with every byte 0xAA from the start.
    for (int n : {1, 2048, 4096}) {
        const auto* r = app->rawRecords().record(n);
        ASSERT_NE(r, nullptr);
        for (auto b : r->bytes)
            EXPECT_EQ(b, 0xAA);
    }

    Main_frm& w = *app->mainForm();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.fr_status->title(), "Status: >> USB QVReader");
    EXPECT_EQ(w.windowTitle(), "- Quorivantel - event evaluation program");
    EXPECT_EQ(w.Label3->text(), "VQ-21/TV ver: 0.10");
    EXPECT_EQ(w.Status->text(), "");
    EXPECT_EQ(w.ExitButton->text(), "Exit");
    EXPECT_EQ(w.Command9->text(), "<>");
    EXPECT_EQ(w.Gauge1->value(), 0);
    EXPECT_FALSE(w.Tabla->isEnabled());
    EXPECT_FALSE(w.cmd_print->isVisible());
    EXPECT_FALSE(w.menuService->isEnabled());
    EXPECT_FALSE(w.menu_Adat_Save_CSV->isEnabled());
    EXPECT_FALSE(w.menu_Adat_print->isEnabled());
    EXPECT_FALSE(w.mnuFirmWare->isVisible());
    EXPECT_EQ(w.menuFile->title(), "&File");
    EXPECT_EQ(w.menuAbout->text(), "I&nfo...");
    EXPECT_EQ(foreColor(w.Text6), 0x80000008u);
    // Timers: polling on, the reader connection pending, acknowledges on.
    EXPECT_TRUE(w.TMTimer->isActive());
    EXPECT_EQ(w.TMTimer->interval(), 50);
    EXPECT_FALSE(w.New_TMTimer->isActive());
    EXPECT_EQ(w.New_TMTimer->interval(), 50);
    EXPECT_TRUE(w.HID_Init_Timer->isActive());
    EXPECT_EQ(w.HID_Init_Timer->interval(), 3000);
    EXPECT_TRUE(w.Ack_Timer->isActive());
    EXPECT_EQ(w.Ack_Timer->interval(), 1000);
    EXPECT_EQ(app->state().VendorID, 0x03EB);
    EXPECT_EQ(app->state().ProductID, 0x2013);
    // The line parameters.
    EXPECT_EQ(app->state().TMLine_Buf[0], 0x44);
    EXPECT_EQ(app->state().TMLine_Buf[28], 16);
}

TEST_F(MainFixture, RecordsGridLayout) {
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    FlexGrid& g = *app->mainForm()->Tabla;
    // One header row plus 1024 numbered rows: row 1 shows "1" and row 1024 shows "1024".
    EXPECT_EQ(g.Rows(), 1025);
    EXPECT_EQ(g.Cols(), 12);
    const int widths[12] = {850, 1860, 1190, 1150, 2050, 0, 1450, 3300, 0, 1850, 1300, 0};
    const int aligns[12] = {4, 4, 7, 7, 4, 8, 4, 4, 8, 4, 4, 8};
    const char* heads[12] = {"Number:",        "Date:",           "Relative Time:",
                             "Type :",         "ID code/name :",  " ",
                             "   Properties:", "Notes:",          " ",
                             "Entlist date:",  "Entlist number:", ""};
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(g.ColWidth(c), widths[c]) << c;
        // A width of zero is what hides a column: columns 5, 8 and 11 are hidden, and all the
        // others are shown.
        EXPECT_EQ(g.isColumnHidden(c), widths[c] == 0) << c;
        EXPECT_EQ(g.ColAlignment(c), aligns[c]) << c;
        EXPECT_EQ(g.TextMatrix(0, c), heads[c]) << c;
    }
    EXPECT_EQ(g.TextMatrix(1, 0), "1");
    EXPECT_EQ(g.TextMatrix(1024, 0), "1024");
    g.setRow(0);
    g.setCol(0);
    // The header cell at 0,0 reports alignment 7, although column 0 as a whole reports 4.
    EXPECT_EQ(g.CellAlignment(), 7);
}

TEST_F(MainFixture, SettingsFilesReachTheFlags) {
    // Every setting here is an INI section in the .def file; Testing comes only from the .Sec
    // file.
    write("quorivantel.def", "[NAPLO]\nFull=  Yes\n[FACTORY]\nOwner=Torg\nTEST=Yes\n[MEMORY]\nERASE=Yes\n"
                             "[LANGUAGE]\nNUMBER=3\n[Default Files]\nLog_file=c:\\naplo\nList_file=lista\n");
    write("quorivantel.Sec", "[SECURITY]\nTesting=Yes\n");
    // AdapterType 6 with PortNum 2 is what the status line below shows as "USB2"; a 1-Wire adapter
    // makes the start open and close one session.
    setRegistry("AdapterPort/AdapterType", "6");
    setRegistry("AdapterPort/PortNum", "2");
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    const Flags& f = app->flags();
    EXPECT_TRUE(f.Full_Log);
    EXPECT_TRUE(f.Owner_Mode);
    EXPECT_TRUE(f.Factory_Test);
    EXPECT_TRUE(f.Erase_Allowed);
    EXPECT_TRUE(f.Testing_Mode);
    EXPECT_EQ(app->state().Lang_Number, 3);
    EXPECT_EQ(app->state().Log_File, "c:\\naplo");
    EXPECT_EQ(app->state().List_File, "lista");
    EXPECT_EQ(tmex.sessionsStarted(), 1);
    EXPECT_EQ(tmex.sessionsEnded(), 1);
    EXPECT_EQ(tmex.lastEndedHandle(), 42);
    Main_frm& w = *app->mainForm();
    EXPECT_EQ(w.fr_status->title(), "Status: >> ComPort = USB2/ full/ test");
    EXPECT_FALSE(w.HID_Init_Timer->isActive()); // a 1-Wire adapter: no reader connection
    // The new round's line drops the full-log mark and writes the test mark differently.
    w.Frm_Init();
    EXPECT_EQ(w.fr_status->title(), "Status: >> ComPort = USB2 /test");
    EXPECT_TRUE(w.menuService->isEnabled()); // owner, no reader
}

TEST_F(MainFixture, OwnerCodeWordComesFromTheSettings) {
    // Owner=Gate7 with no OwnerWord gives no owner mode here, although Owner=Torg did in the test
    // above.
    write("quorivantel.def", "[FACTORY]\nOwner=Gate7\n");
    {
        auto app = make();
        ASSERT_EQ(app->Main(), R::Running);
        EXPECT_FALSE(app->flags().Owner_Mode);
    }
    write("quorivantel.Sec", "[SECURITY]\nOwnerWord=Gate\n");
    {
        auto app = make();
        ASSERT_EQ(app->Main(), R::Running);
        EXPECT_TRUE(app->flags().Owner_Mode);
    }
    // With a per-user OwnerWord that differs from the file's, owner mode is off again.
    setRegistry("Security/OwnerWord", "Other"); // the per-user setting overrides the file
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    EXPECT_FALSE(app->flags().Owner_Mode);
}

// Each case gives a language, port and adapter in the per-user store and expects the language
// base, port type, status caption and first grid header. For example, language 1, port 4 and
// adapter 3 give base 1000, port type 3 and "ComPort = Com4". The base is the language times 1000;
// an unknown language 7 falls back to English with base 0; adapter values 8 and -1 both give port
// type 7.
TEST_F(MainFixture, RegistryValuesAndLanguages) {
    const struct {
        const char *type, *port, *adapter;
        int base, portType;
        const char* status;
        const char* head0;
    } cases[] = {
        {"3", "", "", 3000, 7, "Stare:>> USB QVReader", "Număr:"},
        {"7", "", "", 0, 7, "Status: >> USB QVReader", "Number:"}, // no such language: English, no failure
        {"1", "4", "3", 1000, 3, "Állapot: >> ComPort = Com4", "Sorszám:"},
        {"", "16", "8", 0, 7, "Status: >> USB QVReader", "Number:"},
        {"4", "0", "-1", 4000, 7, "Status:>> USB QVReader", "Nummer:"},
        {"", "", "0", 0, 0, "Status: >> ComPort = Disabled", "Number:"},
    };
    // All three keys are written every round, so no case inherits a value from the one before.
    for (const auto& c : cases) {
        setRegistry("Language/Type", c.type);
        setRegistry("AdapterPort/PortNum", c.port);
        setRegistry("AdapterPort/AdapterType", c.adapter);
        auto app = make();
        ASSERT_EQ(app->Main(), R::Running) << c.type;
        EXPECT_EQ(app->flags().Lang_Base, c.base) << c.type;
        EXPECT_EQ(app->flags().PortType, c.portType) << c.adapter;
        EXPECT_EQ(app->mainForm()->fr_status->title(), QString::fromUtf8(c.status));
        EXPECT_EQ(app->mainForm()->Tabla->TextMatrix(0, 0), QString::fromUtf8(c.head0));
    }
    // No case, however odd its values, may raise a message box.
    EXPECT_TRUE(dialogs.calls().empty());
}

// Each session start result maps to exactly one exclamation message, after which the start ends
// without a window. Only -201 (message 701) rewrites the stored adapter type, to " 7"; the others
// leave "5".
TEST_F(MainFixture, AdapterTestMessages) {
    const struct {
        long result;
        int message;
        const char* text;
    } cases[] = {
        {-201, 701, "Hardwer driver is missing!"},
        {-200, 702, "TMEX StarSession failure!"},
        {0, 703, "The actual port is invalid or it's busy!"},
        {-7, 704, "Unknown TMEX DLL failure!"},
    };
    for (const auto& c : cases) {
        setRegistry("AdapterPort/AdapterType", "5");
        tmex.setStartResult(c.result);
        // Clearing before each round makes calls() hold only this round's message; autoOk answers
        // it so Main can return.
        dialogs.clear();
        dialogs.autoOk(true);
        auto app = make();
        EXPECT_EQ(app->Main(), R::Ended) << c.result;
        EXPECT_TRUE(app->ended());
        EXPECT_EQ(app->mainForm(), nullptr); // nothing was shown
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.calls()[0].text, c.text);
        EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(dialogs.calls()[0].title, "VQ-21/TV");
        // The session is ended with whatever the start returned, even a failure code, as its
        // handle.
        EXPECT_EQ(tmex.lastEndedHandle(), c.result); // the session is always ended with the result
        const QString stored = registry().value("AdapterPort/AdapterType").toString();
        EXPECT_EQ(stored, c.message == 701 ? " 7" : "5");
    }
    // After the missing driver the next start uses the USB reader.
    tmex.setStartResult(-201);
    dialogs.clear();
    setRegistry("AdapterPort/AdapterType", "5");
    {
        auto app = make();
        EXPECT_EQ(app->Main(), R::Ended);
    }
    auto app = make();
    EXPECT_EQ(app->Main(), R::Running);
    EXPECT_EQ(app->flags().PortType, 7);
}

TEST_F(MainFixture, CommandLineDataFileSkipsTheAdapterTest) {
    setRegistry("AdapterPort/AdapterType", "2");
    tmex.setStartResult(-201);
    const QString file = folder.filePath("my data/VQ21_0001.vqf");
    // The quotes around a path with a space are stripped: Start_File holds the bare path.
    auto app = make({"quorivantel", "\"" + file + "\""});
    ASSERT_EQ(app->Main(), R::Running);
    // Adapter type 2 with a failing start result would end the program, but a data file on the
    // command line starts no session at all.
    EXPECT_EQ(tmex.sessionsStarted(), 0);
    EXPECT_EQ(app->state().Start_File, file);

    // The file is loaded once, at the first activation; a message box shown during the
    // load re-activates the window, which must not load it again.
    Main_frm& w = *app->mainForm();
    QStringList loaded;
    // The slot calls Form_Activate again, as a message box during the load would. Start_File is
    // already cleared by then, so no second load follows.
    QObject::connect(&w, &Main_frm::startFileNamed, [&](const QString& name) {
        loaded << name;
        w.Form_Activate();
    });
    w.Form_Activate();
    w.Form_Activate();
    EXPECT_EQ(loaded, QStringList{file});
    EXPECT_EQ(app->state().Start_File, "");
    EXPECT_EQ(w.ExitButton->text(), "Exit"); // the new round ran before the load
}

TEST_F(MainFixture, SecondInstanceEndsAtOnceAndRestartKeepsTheLock) {
    auto first = make();
    ASSERT_EQ(first->Main(), R::Running);
    auto second = make();
    // The first program still holds the lock: the second gets no window and no message.
    EXPECT_EQ(second->Main(), R::AlreadyRunning);
    EXPECT_EQ(second->mainForm(), nullptr);
    EXPECT_TRUE(dialogs.calls().empty());

    // The options window runs the start again in the same process; every new
    // main window is wired.
    int made = 0;
    // Planted after the first Main, so only the window restart() builds runs it. made becomes 1,
    // and the one click below adds 10 to make 11, which shows both the hook and its connection ran
    // exactly once.
    first->onMainWindow = [&](Main_frm& w) {
        ++made;
        QObject::connect(w.Command2, &QPushButton::clicked, [&] { made += 10; });
    };
    QPointer<Main_frm> before = first->mainForm();
    EXPECT_EQ(first->restart(), R::Running);
    ASSERT_NE(first->mainForm(), nullptr);
    EXPECT_TRUE(first->mainForm()->isVisible());
    // Fresh windows; the old one is hidden at once and deleted when the event
    // loop runs again, so a restart from its own handler is safe.
    EXPECT_NE(first->mainForm(), before.data());
    EXPECT_TRUE(before.isNull() || !before->isVisible());
    // Delivering the deferred deletes is what removes the old window, as the next event-loop turn
    // would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    first->mainForm()->Command2->click();
    EXPECT_EQ(made, 11);
    EXPECT_FALSE(first->ended());

    // Destroying the first program releases the lock; a third start then runs.
    first.reset();
    auto third = make();
    EXPECT_EQ(third->Main(), R::Running); // the lock went with the first program
}

TEST_F(MainFixture, RestartFromTheWindowsOwnHandlerLeavesItIntact) {
    auto app = make();
    // The raw pointer stays valid because app outlives its windows and their connections.
    app->onMainWindow = [a = app.get()](Main_frm& w) {
        QObject::connect(w.Command2, &QPushButton::clicked, [a] { a->restart(); });
    };
    ASSERT_EQ(app->Main(), R::Running);
    QPointer<Main_frm> old = app->mainForm();
    // The click handler restarts; the button and its window must outlive it.
    old->Command2->click();
    // Still alive right after the click: the old window's deletion is deferred, and it only goes
    // when the deferred deletes are sent.
    ASSERT_FALSE(old.isNull());
    EXPECT_FALSE(old->isVisible());
    EXPECT_NE(app->mainForm(), old.data());
    EXPECT_TRUE(app->mainForm()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(MainFixture, LanguageChangeRestartsTheWindows) {
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    Main_frm& w = *app->mainForm();
    // Sets an English "Again" so the test can see the new window start from the Exit caption of
    // the new language.
    w.ExitButton->setText(w.text(112)); // "Again" of English
    EXPECT_EQ(app->changeLanguage(4), R::Running);
    EXPECT_FALSE(app->ended());
    // Stored with a leading space, as the options window writes it.
    EXPECT_EQ(registry().value("Language/Type").toString(), " 4"); // as the options window stores it
    EXPECT_EQ(app->flags().Lang_Base, 4000);
    EXPECT_EQ(app->mainForm()->Tabla->TextMatrix(0, 1), "Datum:");
    EXPECT_EQ(app->mainForm()->ExitButton->text(), "Afsluiten");
    EXPECT_EQ(app->mainForm()->menuFile->title(), "&bestand");
    // Text 648 is missing from the Dutch block, so the English text is used and no error is
    // raised.
    EXPECT_EQ(app->text(648), "Repair"); // the Dutch block lacks it: English, no failure
}

TEST_F(MainFixture, LanguageChangeNeverEndsTheProgramWhateverTheAdapter) {
    // A 1-Wire adapter that answered at start and is gone (or busy) by the time
    // the language changes: the windows come back in the new language.
    setRegistry("AdapterPort/AdapterType", "3");
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    ASSERT_EQ(tmex.sessionsStarted(), 1);
    // Whatever the adapter would now answer, changeLanguage starts no new session: sessionsStarted
    // stays 1 and the stored adapter type is unchanged.
    for (long r : {0L, -200L, -201L, -5L}) {
        tmex.setStartResult(r);
        EXPECT_EQ(app->changeLanguage(1), R::Running) << r;
        EXPECT_FALSE(app->ended()) << r;
        ASSERT_NE(app->mainForm(), nullptr);
        EXPECT_EQ(app->flags().Lang_Base, 1000);
        EXPECT_EQ(app->flags().PortType, 3);
        EXPECT_EQ(app->mainForm()->ExitButton->text(), QString::fromUtf8("Kilép"));
    }
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(tmex.sessionsStarted(), 1);
    EXPECT_EQ(registry().value("AdapterPort/AdapterType").toString(), "3");

    // A new adapter or port is tested again.
    dialogs.autoOk(true);
    // restart(), unlike changeLanguage, tests the adapter again: result 0 gives the
    // invalid-or-busy message, in Hungarian since language 1 is still set.
    tmex.setStartResult(0);
    EXPECT_EQ(app->restart(), R::Ended);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QString::fromUtf8("A kiválasztott port érvénytelen vagy foglalt!"));
}

TEST_F(MainFixture, LanguageTextsWithoutResetKeepTheExitCaption) {
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    Main_frm& w = *app->mainForm();
    w.ExitButton->setText("Again");
    app->flags().Lang_Index = 1;
    // With false the Exit caption is left as it stands, while the other captions take the
    // language-1 texts.
    app->Set_Language_Texts(false);
    EXPECT_EQ(w.ExitButton->text(), "Again");
    EXPECT_EQ(w.fr_logg->title(), QString::fromUtf8("Adatrekordok: "));
    // "Again" of the previous language no longer matches: the next press ends the program.
    w.ExitButton_Click();
    EXPECT_TRUE(app->ended());
}

TEST_F(MainFixture, ExitButtonNewRoundAndShutDown) {
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    Main_frm& w = *app->mainForm();
    std::vector<std::pair<int, int>> sent;
    int disconnects = 0;
    QObject::connect(&w, &Main_frm::readerCommand, [&](int cmd, int sub) { sent.emplace_back(cmd, sub); });
    QObject::connect(&w, &Main_frm::readerDisconnect, [&] { ++disconnects; });

    // "Again" with the reader present: 0x0C, then a new round.
    app->flags().HidReaderPresent = true;
    w.ExitButton->setText("Again");
    w.Tabla->setEnabled(true);
    w.ExitButton_Click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(0x0C, 0));
    EXPECT_EQ(w.ExitButton->text(), "Exit");
    EXPECT_FALSE(w.Tabla->isEnabled());
    EXPECT_EQ(w.Tabla->ForeColor(), 0xC0C0C0u);
    EXPECT_FALSE(app->ended());
    // During a download only the reset.
    app->state().Download_Running = true;
    w.ExitButton->setText("Again");
    w.ExitButton_Click();
    EXPECT_EQ(sent.size(), 1u);

    // "Exit" with the reader connected and present: 0x0D, temp.vqf removed, disconnected.
    write("temp.vqf", "x");
    // Connected and present: Exit emits 0x0D, deletes temp.vqf, disconnects once and shows END.
    app->flags().HID_Connected = true;
    w.ExitButton_Click();
    EXPECT_TRUE(app->ended());
    EXPECT_EQ(w.Status->text(), "END");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], std::make_pair(0x0D, 0));
    EXPECT_FALSE(QFile::exists(folder.filePath("temp.vqf")));
    EXPECT_EQ(disconnects, 1);
}

TEST_F(MainFixture, ShutDownWithoutReaderAndTheExitMenu) {
    {
        auto app = make();
        ASSERT_EQ(app->Main(), R::Running);
        Main_frm& w = *app->mainForm();
        int sends = 0, disconnects = 0;
        QObject::connect(&w, &Main_frm::readerCommand, [&](int, int) { ++sends; });
        QObject::connect(&w, &Main_frm::readerDisconnect, [&] { ++disconnects; });
        write("temp.vqf", "x");
        // Closing the window while connected with no reader plugged sends nothing, disconnects
        // once and keeps temp.vqf.
        app->flags().HID_Connected = true; // connected, no reader plugged
        w.close();
        EXPECT_TRUE(app->ended());
        EXPECT_EQ(sends, 0);
        EXPECT_EQ(disconnects, 1);
        EXPECT_TRUE(QFile::exists(folder.filePath("temp.vqf")));
    }
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    Main_frm& w = *app->mainForm();
    int sends = 0, disconnects = 0;
    QObject::connect(&w, &Main_frm::readerCommand, [&](int, int) { ++sends; });
    QObject::connect(&w, &Main_frm::readerDisconnect, [&] { ++disconnects; });
    app->flags().HID_Connected = true;
    app->flags().HidReaderPresent = true;
    // The Exit menu ends the program with neither a command nor a disconnect, even with the reader
    // connected and present, and temp.vqf from the block above survives.
    w.menuExit_Click();
    EXPECT_TRUE(app->ended());
    EXPECT_EQ(w.Status->text(), "END");
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(QFile::exists(folder.filePath("temp.vqf")));
}

TEST_F(MainFixture, IdleStateAndMenusByMode) {
    // The firmware menu shows only for an owner with the reader present. The service menu is
    // enabled only for an owner without it, whatever the port type.
    const struct {
        bool owner, reader;
        int portType;
        bool firmware, service;
    } cases[] = {
        {false, false, 7, false, false}, {false, true, 7, false, false}, {true, true, 7, true, false},
        {true, false, 7, false, true},   {true, false, 3, false, true},
    };
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    Main_frm& w = *app->mainForm();
    for (const auto& c : cases) {
        app->flags().Owner_Mode = c.owner;
        app->flags().HidReaderPresent = c.reader;
        app->flags().PortType = c.portType;
        w.Frm_Init();
        EXPECT_EQ(w.mnuFirmWare->isVisible(), c.firmware);
        EXPECT_EQ(w.menuService->isEnabled(), c.service);
    }
    app->state().Step1_Done = 3;
    app->state().Step4_Retry = 2;
    w.New_TMTimer->start();
    w.fr_total->show();
    // Set_Init clears the retry counter but keeps Step1_Done; only Form_Click below clears that.
    w.Set_Init();
    EXPECT_EQ(app->state().Step1_Done, 3); // the interval counters keep their step
    EXPECT_EQ(app->state().Step4_Retry, 0);
    EXPECT_FALSE(w.New_TMTimer->isActive());
    EXPECT_TRUE(w.TMTimer->isActive());
    EXPECT_FALSE(w.fr_total->isVisible());
    EXPECT_TRUE(w.fr_mode->isVisible());
    EXPECT_EQ(w.fr_lastset->title(), "Begin logging");
    EXPECT_EQ(w.cmd_deletion->text(), ">>");
    // The gauge's maximum equals the grid's 1024 record rows.
    EXPECT_EQ(w.Gauge1->maximum(), 1024);
    w.Form_Click();
    EXPECT_EQ(app->state().Step1_Done, 0);

    // Without the register windows the list menu has nothing to wait for.
    w.menuLista->trigger();
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(MainFixture, RegisterCheckFailureEndsTheStart) {
    dialogs.autoOk(true);
    auto app = make();
    bool loaded = false;
    // The failure text is shown as a critical message titled "Vq_21TV", and the register windows
    // step never runs.
    app->onCheckRegister = [] { return std::optional<QString>("lajstrom.dat !\r>>> File not found"); };
    app->onRegisterWindows = [&] { loaded = true; };
    EXPECT_EQ(app->Main(), R::Ended);
    EXPECT_TRUE(app->ended());
    EXPECT_FALSE(loaded);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].title, "Vq_21TV");
    EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Critical);
}

// The window appears once it can answer: the register check (thousands of
// entries, and its questions) comes before, and a failed check shows none.
TEST_F(MainFixture, TheMainWindowShowsOnlyAfterTheRegisterCheck) {
    for (const bool checkFails : {false, true}) {
        SCOPED_TRACE(checkFails);
        dialogs.autoOk(true);
        auto app = make();
        Main_frm* form = nullptr;
        bool shownAtCheck = true, shownAtRegisterWindows = true, everShown = false;
        app->onMainWindow = [&](Main_frm& f) {
            form = &f;
            // The filter records even a brief showing, so a window shown and hidden again during a
            // failed start still counts.
            f.installEventFilter(new ShowWatch(&f, everShown));
        };
        app->onCheckRegister = [&]() -> std::optional<QString> {
            shownAtCheck = form && form->isVisible();
            if (checkFails) return QStringLiteral("lajstrom.dat !\r>>> File not found");
            return std::nullopt;
        };
        // Not yet visible when the register windows load either: the window shows only once Main
        // has finished these steps.
        app->onRegisterWindows = [&] { shownAtRegisterWindows = form && form->isVisible(); };
        const R started = app->Main();
        EXPECT_FALSE(shownAtCheck);
        if (checkFails) {
            EXPECT_EQ(started, R::Ended);
            EXPECT_FALSE(everShown);
        } else {
            EXPECT_EQ(started, R::Running);
            EXPECT_FALSE(shownAtRegisterWindows);
            ASSERT_NE(app->mainForm(), nullptr);
            EXPECT_TRUE(app->mainForm()->isVisible());
        }
    }
}

TEST_F(MainFixture, AFailureInsideTheStartIsShownAndEndsIt) {
    dialogs.autoOk(true);
    auto app = make();
    // An exception thrown inside a start step is caught: its text, after ">>> ", is shown once and
    // the start ends.
    app->onServiceWindow = [] { throw std::runtime_error("service window"); };
    EXPECT_EQ(app->Main(), R::Ended);
    EXPECT_TRUE(app->ended());
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, ">>> service window");
    EXPECT_EQ(dialogs.calls()[0].title, "Vq_21TV");
}

TEST_F(MainFixture, ResizeLimits) {
    auto app = make();
    ASSERT_EQ(app->Main(), R::Running);
    Main_frm& w = *app->mainForm();
    // Asked for 3000 by 50 pixels, the frame stays at most 12100 twips wide and at least 3630
    // twips high.
    w.resize(3000, 50);
    QApplication::processEvents();
    EXPECT_LE(w.frameGeometry().width(), w.px(12100));
    EXPECT_GE(w.frameGeometry().height(), w.px(3630));
    w.resize(w.px(11000), w.px(9000));
    QApplication::processEvents();
    // The grid's frame fills the width below the displays.
    EXPECT_GE(w.fr_logg->y(), w.px(3630));
    // The expected width is the central widget's width in twips less 100, converted back to
    // pixels, so it rounds as the window's own layout does.
    EXPECT_EQ(w.fr_logg->width(), w.px(w.twips(w.centralWidget()->width()) - 100));
    EXPECT_GT(w.Tabla->height(), 100);
}

} // namespace
} // namespace qv
