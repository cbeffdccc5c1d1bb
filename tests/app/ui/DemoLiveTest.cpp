// The demo as a user runs it: main()'s choice of devices, the computer's own
// clock, the window's timers firing as the event loop meets them and the
// emulated devices at their own pace. The test only clicks, answers the
// boxes and waits (each wait bounded generously) for what the window shows;
// no tick is given and no state is set by the test.
#include "DemoHome.h"
#include "RecordsGridFixture.h"

#include "app/DeviceSetup.h"
#include "core/Settings.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "service/SettingsPages.h"
#include "service/ui/About_frm.h"
#include "service/ui/Service_frm.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

namespace qv::test {
namespace {

class DemoLive : public ::testing::Test {
protected:
    TempProgramFolder folder;
    QTemporaryDir home; // the user's home: the demo writes nothing there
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

    // ./run.sh with `mode` ("" or "--emulated"), main() given `arguments`.
    void start(const QString& mode, QStringList arguments) {
        setUpDemoHome(folder.path(), home.path(), mode);
        arguments.prepend(QStringLiteral("quorivantel"));
        devices = std::make_unique<DeviceSetup>(DeviceSetup::fromArguments(arguments, *userSettings(), clock));
        app = std::make_unique<Program>(dialogs, devices->tmex(), clock, arguments, devices->hid());
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
    }

    Main_frm* w() const { return app->mainForm(); }
    // A click on a box, as the mouse gives it.
    static void press(QWidget* box) {
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        QMouseEvent e(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(box, &e);
    }

    // Real time passes with the event loop running.
    static void pause(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    static bool waitUntil(const std::function<bool()>& done, int limitMs) {
        const QDeadlineTimer deadline(limitMs);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            pause(10);
        }
        return true;
    }

    // The emulated reader, on the HID thread: looked at only through call().
    template <typename F>
    auto onReader(F f) {
        auto* lib = dynamic_cast<EmulatedHidLibrary*>(&devices->hidThread()->library());
        EXPECT_NE(lib, nullptr);
        decltype(f(std::declval<EmulatedReader&>())) r{};
        devices->hidThread()->call([&] {
            if (EmulatedReader* d = lib ? lib->device(1) : nullptr) r = f(*d);
        });
        return r;
    }
    std::size_t readerGot(std::uint8_t cmd) {
        return onReader([cmd](EmulatedReader& d) {
            return static_cast<std::size_t>(
                std::ranges::count_if(d.received(), [cmd](const auto& r) { return r.cmd == cmd; }));
        });
    }

    bool collectorShown() const {
        return !w()->Text5->text().isEmpty() && !w()->Text6->toPlainText().isEmpty() &&
               !w()->Text12->text().isEmpty() && w()->Command2->isEnabled();
    }
    QString shownRecords() const {
        const QString t = w()->fr_logg->title();
        const qsizetype at = t.indexOf(QStringLiteral(": "));
        return at < 0 ? QString() : t.mid(at + 2, 4);
    }
    // The read button's download has come in and been shown.
    bool downloadShown(std::size_t readsBefore) {
        const ReaderLink* link = app->readerLink();
        return readerGot(reader::Cmd_Read_Memory) > readsBefore && !onReader([](EmulatedReader& d) {
                   return d.downloading();
               }) && link && !link->DownloadRunning() && !link->stepsPending();
    }

    // Info..., the language list: the program goes on in language `index`.
    void changeLanguage(int index) {
        w()->menuAbout->trigger();
        About_frm* about = app->aboutWindow();
        ASSERT_NE(about, nullptr);
        about->LanguageBox->setCurrentIndex(index);
        emit about->LanguageBox->activated(index);
        ASSERT_NE(w(), nullptr);
        ASSERT_EQ(app->flags().Lang_Index, index);
        ASSERT_EQ(w()->ExitButton->text(), app->text(113)) << "a new round";
    }
    // The round's look for the reader, and the first look after it that
    // finds none.
    void lookForTheReader() {
        ASSERT_TRUE(waitUntil([this] { return !w()->HID_Init_Timer->isActive(); }, 10'000));
        ASSERT_TRUE(w()->HID_Error_Timer->isActive());
        pause(w()->HID_Error_Timer->remainingTime() + 1000);
    }

    std::string messages() const { return dialogs.transcript(); }
};

// After a download through the reader the computer's clock and the
// collector's go on in the window, as they do after a read over 1-Wire: the
// round, and the same collector emptied through the reader and read again.
TEST_F(DemoLive, TheClocksGoOnAfterEveryDownloadThroughTheReader) {
    start(QStringLiteral("--emulated"), {QStringLiteral("--emulated")});
    ASSERT_TRUE(waitUntil([this] { return collectorShown(); }, 20'000)) << messages();
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "the emptied collector" : "the round");
        if (emptied) {
            dialogs.answer(QStringLiteral("Yes"));
            w()->cmd_deletion->click();
            ASSERT_TRUE(waitUntil([this] { return shownRecords() == "0000"; }, 10'000)) << messages();
        }
        ASSERT_TRUE(waitUntil([this] { return w()->Command2->isEnabled(); }, 5'000));
        const std::size_t reads = readerGot(reader::Cmd_Read_Memory);
        w()->Command2->click();
        ASSERT_TRUE(waitUntil([&] { return downloadShown(reads); }, 20'000)) << messages();
        ASSERT_TRUE(app->flags().Image_Loaded);

        const QString pc = w()->Text2->text();
        const QString collector = w()->Text3->text();
        ASSERT_FALSE(collector.isEmpty());
        EXPECT_TRUE(waitUntil(
            [&] { return w()->Text2->text() != pc && w()->Text3->text() != collector; }, 10'000))
            << "the computer's clock " << pc.toStdString() << " -> " << w()->Text2->text().toStdString()
            << ", the collector's " << collector.toStdString() << " -> " << w()->Text3->text().toStdString();
    }
    EXPECT_TRUE(dialogs.calls().size() == 1 && dialogs.calls()[0].kind == ScriptedDialogs::Call::Input)
        << "only the deletion's question: " << messages();
}

// The fresh collector's standby time of 0 goes back to it through the reader
// with a new logging begin; after a read, "Again" reads both back.
TEST_F(DemoLive, TheCollectorsOwnStandbyTimeIsWrittenThroughTheReaderAndReadBack) {
    start(QStringLiteral("--emulated"), {QStringLiteral("--emulated")});
    ASSERT_TRUE(waitUntil([this] { return collectorShown(); }, 20'000)) << messages();
    w()->menuService->trigger();
    QPointer<Service_frm> s = app->serviceWindow();
    ASSERT_TRUE(s && s->isVisible());
    ASSERT_EQ(s->windowTitle(), app->text(600));
    ASSERT_EQ(s->Box_Sample_rate->text(), "0") << "the fresh collector's own standby time";

    // The standby time given as the collector holds it, and a new begin.
    const QDateTime begin(QDate::currentDate().addDays(3), QTime(6, 30));
    dialogs.answer(QStringLiteral("0"));
    press(s->Box_Sample_rate);
    dialogs.answer(loggingBeginText(begin));
    press(s->Box_Logg_Begin);
    ASSERT_EQ(s->Box_Sample_rate->text(), "0");
    ASSERT_EQ(s->Box_Logg_Begin->text(), loggingBeginText(begin));
    const std::size_t limitsBefore = readerGot(reader::Cmd_Set_Limits);
    s->Cmd_Set->click();
    ASSERT_TRUE(waitUntil([&] { return readerGot(reader::Cmd_Set_Limits) > limitsBefore; }, 10'000))
        << messages();
    s->Cmd_Return->click();

    // The round read, then "Again": the collector on the reader is read anew.
    const std::size_t reads = readerGot(reader::Cmd_Read_Memory);
    w()->Command2->click();
    ASSERT_TRUE(waitUntil([&] { return downloadShown(reads); }, 20'000)) << messages();
    ASSERT_EQ(w()->ExitButton->text(), app->text(112));
    w()->ExitButton->click();
    ASSERT_TRUE(waitUntil([this] { return collectorShown() && w()->menuService->isEnabled(); }, 20'000))
        << messages();
    w()->menuService->trigger();
    s = app->serviceWindow();
    ASSERT_TRUE(s && s->isVisible());
    EXPECT_EQ(s->Box_Logg_Begin->text(), loggingBeginText(begin));
    EXPECT_EQ(s->Box_Sample_rate->text(), "0");
    for (const auto& c : dialogs.calls())
        EXPECT_NE(c.kind, ScriptedDialogs::Call::Message) << c.text.toStdString();
}

// The data-file demo tells of no missing reader, and a language change,
// which starts a new round, does not either.
TEST_F(DemoLive, ALanguageChangeOnTheDataFileDemoTellsOfNoMissingReader) {
    start(QString(), {folder.filePath(QStringLiteral("VQ21_night_round.vqf"))});
    ASSERT_TRUE(waitUntil([this] { return app->flags().Image_Loaded && w()->Command2->isEnabled(); }, 5'000))
        << messages();
    changeLanguage(1);
    lookForTheReader();
    EXPECT_TRUE(dialogs.calls().empty()) << messages();
}

// Started with no file and no reader, the program tells of it once; the new
// round of a language change does not tell it again.
TEST_F(DemoLive, AMissingReaderToldOnceIsNotToldAgainAfterALanguageChange) {
    start(QString(), {});
    ASSERT_TRUE(waitUntil([this] { return !dialogs.calls().empty(); }, 15'000));
    pause(500);
    ASSERT_EQ(dialogs.calls().size(), 1U) << messages();
    ASSERT_TRUE(dialogs.calls()[0].text.contains(app->text(706))) << messages();
    changeLanguage(4);
    lookForTheReader();
    EXPECT_EQ(dialogs.calls().size(), 1U) << messages();
}

} // namespace
} // namespace qv::test
