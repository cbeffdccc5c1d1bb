// The demo as ./run.sh starts it, on the wall clock: the window's timers fire
// from the event loop at their own intervals, the emulated reader runs on its
// own timer and thread, and the test only does what a user does (maximises a
// window, presses the read button, pulls the reader out) and then looks.
#include "DemoHome.h"
#include "RecordsGridFixture.h"

#include "app/DeviceSetup.h"
#include "core/Settings.h"
#include "emulator/EmulatedHidLibrary.h"
#include "register/ui/Lista_frm.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <thread>

namespace qv::test {
namespace {

class LiveDemo : public ::testing::Test {
protected:
    TempProgramFolder folder;
    QTemporaryDir home; // the home folder the set-up runs with
    ScriptedDialogs dialogs;
    SystemClock clock;
    std::unique_ptr<DeviceSetup> devices;
    std::unique_ptr<Program> app;

    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        dialogs.autoOk(true);
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        app.reset();
        devices.reset();
    }

    // main() with `arguments` after the program's name, on the demo's folder.
    void start(const QString& mode, QStringList arguments) {
        setUpDemoHome(folder.path(), home.path(), mode);
        arguments.prepend(QStringLiteral("quorivantel"));
        devices =
            std::make_unique<DeviceSetup>(DeviceSetup::fromArguments(arguments, *userSettings(), clock));
        app = std::make_unique<Program>(dialogs, devices->tmex(), clock, arguments, devices->hid());
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
    }

    // Lets the program run on its own until `done`, at most `limitMs`. Events
    // are processed here rather than in an event loop of the test's: a test
    // before may have ended the application's loop (a program that ended),
    // after which no new loop would run.
    bool runUntil(const std::function<bool()>& done, int limitMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void run(int ms) {
        runUntil([] { return false; }, ms);
    }

    Main_frm* w() { return app->mainForm(); }
    bool collectorShown() {
        return !w()->Text5->text().isEmpty() && !w()->Text6->toPlainText().isEmpty() &&
               w()->Command2->isEnabled();
    }
    // The emulated reader, as the user's hand reaches it.
    void onReader(const std::function<void(EmulatedReader&)>& touch) {
        devices->hidThread()->call([&] {
            auto& lib = dynamic_cast<EmulatedHidLibrary&>(devices->hidThread()->library());
            if (EmulatedReader* r = lib.device(1)) touch(*r);
        });
    }
    std::string messages() const {
        std::string all;
        for (const auto& c : dialogs.calls()) {
            all += '[';
            all += c.text.toStdString();
            all += "] ";
        }
        return all;
    }

    // A window maximised by the user comes back within the polling tick to
    // its widest normal size, its frame inside the screen's available area.
    void expectBackInside(QWidget& window, int widthTwips, const char* what) {
        SCOPED_TRACE(what);
        const QRect avail = window.screen()->availableGeometry();
        window.showMaximized();
        ASSERT_TRUE(runUntil([&] { return !window.isMaximized(); }, 2000)) << "still maximised";
        run(300); // the frame settles
        const QRect outer = window.frameGeometry();
        EXPECT_TRUE(avail.contains(outer))
            << "frame " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height()
            << " in " << avail.width() << "x" << avail.height();
        // Never narrower than the window's own least width.
        const int least = window.minimumWidth() + outer.width() - window.width();
        EXPECT_EQ(outer.width(), std::min(std::max(w()->px(widthTwips), least), avail.width()));
        EXPECT_EQ(outer.height(), avail.height() - w()->px(100)) << "the screen's height less 100 twips";
    }
};

TEST_F(LiveDemo, AMaximisedWindowComesBackWholeOnTheScreen) {
    start(QStringLiteral("--emulated"), {QStringLiteral("--emulated")});
    run(200);
    expectBackInside(*w(), 12100, "main window");
    // The grid's scroll bars are inside the window, so inside the screen.
    const QRect grid(w()->Tabla->mapTo(w(), QPoint(0, 0)), w()->Tabla->size());
    EXPECT_TRUE(w()->rect().contains(grid));

    // The register list, kept the same way while it is open.
    w()->menuLista->trigger();
    QWidget& list = app->registerWindows()->lista();
    ASSERT_TRUE(list.isVisible());
    expectBackInside(list, 11000, "register list");
    EXPECT_TRUE(dialogs.calls().empty()) << messages();
}

// The reader pulled out in the middle of a download and left out: the
// download ends, and the only message is the one that fits, the cable's.
TEST_F(LiveDemo, AReaderPulledOutDuringADownloadBringsTheCableMessageAlone) {
    start(QStringLiteral("--emulated"), {QStringLiteral("--emulated")});
    ASSERT_TRUE(runUntil([this] { return collectorShown(); }, 15'000)) << "the reader's collector";
    onReader([](EmulatedReader& r) { r.faults.unplugAfterBlocks = 6; });
    w()->Command2->click();
    ASSERT_TRUE(runUntil([this] { return !app->flags().HidReaderPresent; }, 15'000)) << "the reader went";
    ASSERT_TRUE(runUntil([this] { return !dialogs.calls().empty(); }, 5'000)) << "no message at all";
    run(1500); // anything else that would come
    ASSERT_EQ(dialogs.calls().size(), 1U) << messages();
    EXPECT_EQ(dialogs.calls()[0].text, app->adapterLabel() + app->text(706));
    EXPECT_FALSE(app->state().Download_Running);
    EXPECT_FALSE(app->flags().Image_Loaded);
    EXPECT_FALSE(w()->Command2->isEnabled()) << "no reader to read from";
    EXPECT_EQ(w()->Gauge1->value(), 0);
}

} // namespace
} // namespace qv::test
