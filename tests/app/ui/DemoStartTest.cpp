// The program started as ./run.sh starts it: the devices chosen from the
// command line and the per-user setting as main() chooses them, on a program
// folder and per-user settings that run.sh's own set-up (tools/demo-home.sh)
// gives it, as it gives build/demo-home. The window's five timers
// tick at their own intervals on a modelled clock, each tick given by the
// test at its time, so ticks and device reports come in the order a user's
// program meets them, and the run takes no real time.
#include "DemoHome.h"
#include "OneWireRoadFixture.h"
#include "support/FileBytes.h"
#include "support/ShortDisk.h"

#include "app/DeviceSetup.h"
#include "emulator/EmulatedHidLibrary.h"
#include "service/ui/About_frm.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <map>

namespace qv::test {
namespace {

// Holds back the timer events the event loop would give the window's timers:
// their ticks come from the modelled clock only.
class TimerGate final : public QObject {
public:
    bool open = false;
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Timer && !open; }
};

class DemoStart : public ::testing::Test {
protected:
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    std::unique_ptr<DeviceSetup> devices;
    std::unique_ptr<Program> app;
    TimerGate gate;
    struct Due {
        int id = 0;
        std::int64_t at = 0;
    };
    std::map<QTimer*, Due> due;
    static constexpr std::int64_t kLoadMs = 20;

    // The home folder the set-up runs with: it must stay empty.
    QTemporaryDir home;

    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        dialogs.autoOk(true);
    }
    void TearDown() override {
        // What the windows still have queued (an activation after the options
        // window closed) reaches them before they go, not the next test.
        QCoreApplication::processEvents();
        app.reset();
        devices.reset();
    }

    // run.sh's set-up of the demo ("" or "--emulated") on the test's program
    // folder. Its configuration folder.
    QString demoHome(const QString& mode) { return setUpDemoHome(folder.path(), home.path(), mode); }

    // main() with `arguments` after the program's name.
    void start(QStringList arguments) {
        arguments.prepend(QStringLiteral("quorivantel"));
        devices = std::make_unique<DeviceSetup>(DeviceSetup::fromArguments(arguments, *userSettings(), clock));
        // The one difference from a user's run: the emulated bus keeps to the
        // modelled clock, not to the wall clock.
        if (devices->isEmulated()) devices->road().oneWire->master().setRealTimePace(false);
        if (EmulatedHidLibrary* lib = emulatedReaderLibrary()) devices->hidThread()->call([lib] { lib->stopTimer(); });
        app = std::make_unique<Program>(dialogs, devices->tmex(), clock, arguments, devices->hid());
        // The ticks come from the modelled clock, given by the test: a press
        // waits for no round on the wall clock.
        app->jobs().setRoundWaitMs(0);
        QObject::connect(app.get(), &Program::mainWindowChanged, app.get(),
                         [this](QWidget* window) { takeOver(qobject_cast<Main_frm*>(window)); });
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
        takeOver(app->mainForm());
    }
    void takeOver(Main_frm* f) {
        if (!f) return;
        for (QTimer* t : timersOf(f))
            t->installEventFilter(&gate);
        // The routines' waits pass on the modelled clock.
        app->collectorView().setWait([this](int ms) {
            clock.advanceMs(ms);
            QCoreApplication::processEvents();
        });
    }
    EmulatedHidLibrary* emulatedReaderLibrary() const {
        // It lives on the HID thread: the test touches it only through call().
        return devices ? dynamic_cast<EmulatedHidLibrary*>(&devices->hidThread()->library()) : nullptr;
    }
    static std::vector<QTimer*> timersOf(Main_frm* f) {
        return {f->HID_Init_Timer, f->HID_Error_Timer, f->Ack_Timer, f->TMTimer, f->New_TMTimer};
    }

    Main_frm* w() const { return app->mainForm(); }
    Flags& flags() { return app->flags(); }

    // One millisecond of the modelled clock: the devices move, every timer
    // whose interval has run out ticks, queued events run.
    void step() {
        clock.advanceMs(1);
        if (EmulatedHidLibrary* lib = emulatedReaderLibrary()) devices->hidThread()->call([lib] { lib->advance(1); });
        const std::int64_t now = clock.tickMs();
        std::vector<QPointer<QTimer>> timers;
        if (Main_frm* f = w())
            for (QTimer* t : timersOf(f))
                timers.emplace_back(t);
        for (const QPointer<QTimer>& t : timers) {
            if (!t) continue;
            if (!t->isActive()) {
                due.erase(t.data());
                continue;
            }
            const auto it = due.find(t.data());
            if (it == due.end() || it->second.id != t->timerId()) {
                // Started (or started again) during the last millisecond. The
                // connect timer is started by the window's load, which takes
                // its time after the polling timer started: its ticks are not
                // in step with the polling ticks.
                const std::int64_t load = t.data() == w()->HID_Init_Timer ? kLoadMs : 0;
                due[t.data()] = {t->timerId(), now - 1 + load + t->interval()};
                continue;
            }
            if (now < it->second.at) continue;
            const int id = t->timerId();
            QTimerEvent e(id);
            gate.open = true;
            QCoreApplication::sendEvent(t.data(), &e);
            gate.open = false;
            if (t && t->isActive() && t->timerId() == id)
                due[t.data()].at = now + t->interval();
            else if (t)
                due.erase(t.data());
        }
        QCoreApplication::processEvents();
    }
    void run(std::int64_t ms) {
        for (std::int64_t i = 0; i < ms; ++i)
            step();
    }
    // Runs until `done`, at most `limitMs`; whether it came.
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs) {
        for (std::int64_t i = 0; i < limitMs; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    bool collectorShown() const {
        return !w()->Text5->text().isEmpty() && !w()->Text6->toPlainText().isEmpty() &&
               !w()->Text12->text().isEmpty() && w()->Command2->isEnabled();
    }
    bool roundRead() { return flags().Image_Loaded && !app->state().Download_Running && w()->Tabla->Rows() > 1; }

    // With QV_SCREENSHOT_DIR set, the main window as a picture to look at.
    void saveScreenshot(const QString& name) {
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        w()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // The message boxes shown (no input boxes).
    std::string boxes() const {
        std::string all;
        for (const auto& c : dialogs.calls())
            if (c.kind == ScriptedDialogs::Call::Message) {
                all += '[';
                all += c.text.toStdString();
                all += "] ";
            }
        return all;
    }
    std::string messages() const { return dialogs.transcript(); }
};

TEST_F(DemoStart, EmulatedReaderAndAdapterReadTheRoundAsTheDataFileShowsIt) {
    demoHome(QStringLiteral("--emulated"));
    start({QStringLiteral("--emulated")});

    // The reader is found and the collector on it shown; it stays shown.
    ASSERT_TRUE(runUntil([this] { return collectorShown(); }, 10'000))
        << "ID \"" << w()->Text5->text().toStdString() << "\", read button "
        << w()->Command2->isEnabled();
    const QString id = w()->Text5->text();
    const QString note = w()->Text6->toPlainText();
    run(5000);
    EXPECT_TRUE(collectorShown()) << "the collector went from the window";
    EXPECT_EQ(w()->Command9->text(), "USB_HID");
    saveScreenshot("demo-emulated-collector");

    // The read button downloads the round.
    w()->Command2->click();
    ASSERT_TRUE(runUntil([this] { return roundRead(); }, 20'000));
    const GridPicture viaReader = gridPicture(*w()->Tabla);
    EXPECT_EQ(viaReader.size(), 230U);
    saveScreenshot("demo-emulated-download");

    // "Again": the collector still on the reader is shown and read again.
    ASSERT_EQ(w()->ExitButton->text(), "Again");
    w()->ExitButton->click();
    ASSERT_TRUE(runUntil([this] { return collectorShown(); }, 10'000)) << "after Again";
    run(2000);
    EXPECT_TRUE(collectorShown()) << "the collector went from the window after Again";
    EXPECT_EQ(w()->Text5->text(), id);
    w()->Command2->click();
    ASSERT_TRUE(runUntil([this] { return roundRead(); }, 20'000)) << "the second download";
    EXPECT_EQ(gridPicture(*w()->Tabla), viaReader);
    saveScreenshot("demo-emulated-second-download");

    // Info..., DS9097U, apply: the emulated VQ-21 on the probe is found and read.
    w()->menuAbout->trigger();
    About_frm* about = app->aboutWindow();
    ASSERT_NE(about, nullptr);
    about->AdapterBox->setCurrentIndex(about->AdapterBox->findText(QStringLiteral("DS9097U")));
    about->cmdSetPort->click();
    ASSERT_EQ(flags().PortType, 5);
    about->Command1->click();
    ASSERT_TRUE(runUntil([this] { return flags().Data_Read && w()->Command2->isEnabled(); }, 20'000))
        << "the collector on the probe";
    EXPECT_EQ(w()->Text5->text(), id);
    EXPECT_EQ(w()->Text6->toPlainText(), note);
    w()->Command2->click();
    // A read-out from the collector itself: its records, no image loaded.
    ASSERT_TRUE(runUntil([this] { return w()->Tabla->Rows() > 1 && w()->Command9->text() == app->text(141); },
                         60'000))
        << "the 1-Wire read-out";
    const GridPicture viaAdapter = gridPicture(*w()->Tabla);

    // The same round from the demo's data file, in the same program.
    if (w()->ExitButton->text() == app->text(112)) w()->ExitButton->click();
    app->dataFileLoad().Data_file_Proccess(folder.filePath(QStringLiteral("VQ21_night_round.vqf")), 0);
    ASSERT_TRUE(w()->Command2->isEnabled());
    w()->Command2->click();
    const GridPicture viaFile = gridPicture(*w()->Tabla);
    EXPECT_EQ(viaReader, viaFile) << firstDifference(viaReader, viaFile);
    EXPECT_EQ(viaAdapter, viaFile) << firstDifference(viaAdapter, viaFile);
    EXPECT_TRUE(dialogs.calls().empty()) << messages();
}

// The records frame's count, as the header or the status read shows it.
QString shownRecords(const Main_frm& f) {
    const QString t = f.fr_logg->title();
    const qsizetype at = t.indexOf(QStringLiteral(": "));
    return at < 0 ? QString() : t.mid(at + 2, 4);
}

// A manual deletion on the demo's collector over DS9097U, the adapter paced
// as a user's program paces it, after the user left the question box open
// for a while (the bus idle meanwhile): the collector replies to its service
// letter, erases, and the new round shows it with no records.
TEST_F(DemoStart, PacedDeletionAfterAnIdleSpellErasesTheCollector) {
    struct Case {
        std::int64_t idleMs;
        QChar letter;
    };
    std::vector<Case> cases;
    for (std::int64_t idle : {0, 2'000, 60'000})
        for (QChar letter : {QChar('B'), QChar('D'), QChar('A')})
            cases.push_back({idle, letter});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "idle " << c.idleMs << " ms, letter " << c.letter.toLatin1());
        TearDown();
        dialogs.clear();
        due.clear();
        // B: the plain confirmation. D and A: the owner's deletion (the
        // collector's ID typed, the mechanical status left at its default),
        // A where the settings allow the full erase.
        const bool owner = c.letter != QChar('B');
        demoHome(QStringLiteral("--emulated"));
        folder.write(QStringLiteral("quorivantel.def"),
                     owner ? (c.letter == QChar('A') ? "[FACTORY]\nOwner=Gate7\n[MEMORY]\nERASE=Yes\n"
                                                      : "[FACTORY]\nOwner=Gate7\n")
                           : "");
        QByteArray sec = sourceFile(QStringLiteral("resources/demo/quorivantel.Sec"));
        if (owner) sec += "OwnerWord=Gate\n";
        folder.write(QStringLiteral("quorivantel.Sec"), sec);
        {
            auto reg = userSettings();
            reg->setValue(QStringLiteral("AdapterPort/AdapterType"), QStringLiteral("5"));
        }
        start({QStringLiteral("--emulated")});
        ASSERT_EQ(flags().PortType, 5);
        ASSERT_EQ(flags().Owner_Mode, owner);
        ASSERT_TRUE(runUntil([this] { return flags().Data_Read && w()->Command2->isEnabled(); }, 20'000))
            << "the collector on the probe";
        ASSERT_NE(shownRecords(*w()), "0000");
        w()->Command2->click();
        ASSERT_TRUE(
            runUntil([this] { return w()->Tabla->Rows() > 1 && w()->Command9->text() == app->text(141); }, 60'000))
            << "the read-out";

        // The user's pace from here on; the box stays open for the idle spell.
        EmulatedMaster& master = devices->road().oneWire->master();
        master.setRealTimePace(true);
        const std::int64_t idle = c.idleMs;
        dialogs.whileNextOpen([this, idle] { clock.advanceMs(idle); });
        if (owner) {
            dialogs.answer(w()->Text5->text().left(16));
            dialogs.answer(QStringLiteral("0000 / 000"));
        } else {
            dialogs.answer(QStringLiteral("Yes"));
        }
        w()->cmd_deletion->click();
        master.setRealTimePace(false);
        EXPECT_EQ(devices->road().collector->serviceLetters(), QString(c.letter));
        EXPECT_EQ(boxes(), "");

        // The new round finds the collector erased.
        ASSERT_TRUE(runUntil([this] { return flags().Data_Read && shownRecords(*w()) == "0000"; }, 20'000))
            << "records shown: " << shownRecords(*w()).toStdString();
    }
}

// A deletion through the demo's reader: the reader erases its collector and
// announces it again, and the window shows it with no records.
TEST_F(DemoStart, DeletionThroughTheReaderShowsTheErasedCollector) {
    demoHome(QStringLiteral("--emulated"));
    start({QStringLiteral("--emulated")});
    ASSERT_TRUE(runUntil([this] { return collectorShown(); }, 10'000));
    const QString id = w()->Text5->text();
    const QString exitText = w()->ExitButton->text();
    ASSERT_NE(shownRecords(*w()), "0000");
    w()->Command2->click();
    ASSERT_TRUE(runUntil([this] { return roundRead(); }, 20'000));

    dialogs.answer(QStringLiteral("Yes"));
    w()->cmd_deletion->click();
    ASSERT_TRUE(runUntil([&] { return w()->Text5->text() == id && shownRecords(*w()) == "0000"; }, 20'000))
        << "ID \"" << w()->Text5->text().toStdString() << "\", records " << shownRecords(*w()).toStdString();
    saveScreenshot("demo-reader-deletion");
    // It stays shown, as a collector put on the reader is.
    run(5000);
    EXPECT_EQ(w()->Text5->text(), id);
    EXPECT_EQ(shownRecords(*w()), "0000");
    EXPECT_EQ(w()->ExitButton->text(), exitText);
    EXPECT_EQ(boxes(), "");
}

// The demo's reader with the records saved unasked ([Default Files] Log_file)
// onto a disk that can't take them, full or under a file-size limit: the
// message names the file and what the system said, no part of the file
// stays, and the collector keeps its records. With room again, the next read
// saves them and only then erases the collector.
TEST_F(DemoStart, AnAutomaticSaveTheDiskCannotTakeNamesTheCauseAndErasesNothing) {
    for (const ShortDisk::Kind kind : ShortDisk::kKinds) {
        TearDown();
        dialogs.clear();
        due.clear();
        ShortDisk disk(kind, folder.path());
        SCOPED_TRACE(disk.cause());
        if (disk.skipped()) continue;
        demoHome(QStringLiteral("--emulated"));
        folder.write(QStringLiteral("quorivantel.def"),
                     "[Default Files]\nLog_file=" + QFile::encodeName(disk.filePath("night.csv")) + "\n");
        start({QStringLiteral("--emulated")});
        ASSERT_TRUE(runUntil([this] { return collectorShown(); }, 10'000));
        const QString records = shownRecords(*w());
        ASSERT_NE(records, "0000");
        const QString saved = disk.filePath(QStringLiteral("night_") + w()->Text5->text().left(16) + ".csv");

        // Room for a page of the file, not for all of it.
        ASSERT_TRUE(disk.leaveRoom(4096));
        w()->Command2->click();
        ASSERT_TRUE(runUntil([this] { return roundRead() && !dialogs.calls().empty(); }, 20'000))
            << messages();
        run(2000);
        disk.giveRoom();
        EXPECT_EQ(dialogs.messages(),
                  std::vector<QString>{saved + QStringLiteral(" !\r>>> ") + QLatin1String(disk.cause())});
        QStringList left =
            QDir(disk.folder()).entryList({QStringLiteral("night*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        EXPECT_EQ(shownRecords(*w()), records);

        // Room again: the collector still holds the round, which is read,
        // saved whole, and only then erased.
        dialogs.clear();
        ASSERT_EQ(w()->ExitButton->text(), "Again");
        w()->ExitButton->click();
        ASSERT_TRUE(runUntil([this] { return collectorShown(); }, 10'000)) << "after Again";
        run(2000);
        EXPECT_EQ(shownRecords(*w()), records);
        w()->Command2->click();
        ASSERT_TRUE(runUntil([&] { return QFile::exists(saved) && shownRecords(*w()) == "0000"; }, 20'000))
            << messages();
        EXPECT_EQ(w()->Tabla->Rows(), 230);
        const QByteArray csv = fileBytes(saved);
        EXPECT_EQ(csv.mid(csv.indexOf("\r\nDate : ") + 2).count("\r\n") - 1, 229) << "one line per record";
        EXPECT_TRUE(dialogs.calls().empty()) << messages();
    }
}

TEST_F(DemoStart, DataFileDemoShowsTheRoundAndNoMessage) {
    demoHome(QString());
    start({folder.filePath(QStringLiteral("VQ21_night_round.vqf"))});
    ASSERT_FALSE(devices->isEmulated());
    ASSERT_TRUE(runUntil([this] { return flags().Image_Loaded && w()->Command2->isEnabled(); }, 20'000))
        << "the file is loaded";
    w()->Command2->click();
    EXPECT_TRUE(roundRead());
    EXPECT_EQ(w()->Tabla->Rows(), 230);
    run(10'000 - clock.tickMs());
    EXPECT_TRUE(dialogs.calls().empty()) << messages();
    EXPECT_TRUE(roundRead());
}

// ./run.sh after ./run.sh --emulated: the plain demo starts on no emulated
// device, and what its user chooses stays in the demo's folder, apart from
// the emulated demo's settings; nothing is written into the home folder.
TEST_F(DemoStart, ThePlainDemoKeepsItsSettingsInTheDemoFolderAndEmulatesNothing) {
    const QString emulatedConfig = demoHome(QStringLiteral("--emulated"));
    const QString emulatedIni = emulatedConfig + QStringLiteral("/VQ-21/TV/VQ-21/TV.ini");
    const QByteArray emulatedSettings = fileBytes(emulatedIni);
    ASSERT_FALSE(emulatedSettings.isEmpty());

    const QString config = demoHome(QString());
    EXPECT_TRUE(config.startsWith(folder.path() + QLatin1Char('/'))) << config.toStdString();
    start({folder.filePath(QStringLiteral("VQ21_night_round.vqf"))});
    EXPECT_FALSE(devices->isEmulated());
    ASSERT_TRUE(runUntil([this] { return flags().Image_Loaded; }, 20'000));

    // A choice the user makes and the program keeps: the language, in Info...
    w()->menuAbout->trigger();
    About_frm* about = app->aboutWindow();
    ASSERT_NE(about, nullptr);
    about->LanguageBox->setCurrentIndex(1);
    emit about->LanguageBox->activated(1);
    ASSERT_NE(w(), nullptr) << "the language change ended the program";
    EXPECT_EQ(w()->ExitButton->text(), app->text(113)) << "a new round, in Hungarian";
    run(1000);

    const QString ini = config + QStringLiteral("/VQ-21/TV/VQ-21/TV.ini");
    EXPECT_EQ(userSettings()->fileName(), ini);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("Language/Type")).toString(), " 1");
    EXPECT_EQ(fileBytes(emulatedIni), emulatedSettings) << "the emulated demo's settings stay as they were";
    EXPECT_TRUE(
        QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(dialogs.calls().empty()) << messages();
}

// ./run.sh FILE.vqf on a program folder that holds no key: the message says
// where the program looked, the .Sec file by its path and the per-user setting.
TEST_F(DemoStart, AnEncipheredFileWithoutAKeyNamesWhereTheKeyWasLookedFor) {
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath(QStringLiteral("VQ21_night_round.vqf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sourceFile(QStringLiteral("resources/samples/VQ21_night_round.vqf")));
    }
    start({file});
    ASSERT_TRUE(runUntil([this] { return !dialogs.calls().empty(); }, 20'000));
    ASSERT_EQ(dialogs.calls().size(), 1U) << messages();
    const QString text = dialogs.calls()[0].text;
    EXPECT_TRUE(text.startsWith(file + QChar(13) + QStringLiteral("The data-file key is not set!")))
        << messages();
    EXPECT_TRUE(text.contains(folder.filePath(QStringLiteral("quorivantel.Sec")) +
                              QStringLiteral(" [SECURITY] DataKey")))
        << messages();
    EXPECT_TRUE(text.contains(userSettings()->fileName() + QStringLiteral(" [Security] DataKey")))
        << messages();
    EXPECT_FALSE(flags().Image_Loaded);
}

} // namespace
} // namespace qv::test
