// The demo as a user runs it: main()'s choice of devices, the computer's own
// clock, the window's timers firing as the event loop meets them and the
// emulated devices at their own pace. The test only clicks, answers the
// boxes and waits (each wait bounded generously) for what the window shows;
// no tick is given and no state is set by the test.
#include "DemoRoadFixture.h"

#include "app/DeviceSetup.h"
#include "core/Settings.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "service/SettingsPages.h"
#include "register/ui/Lista_frm.h"
#include "service/ui/About_frm.h"
#include "service/ui/Service_frm.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <thread>

namespace qv::test {
namespace {

class DemoLive : public DemoRoadFixture<> {
protected:
    Main_frm* w() const { return app->mainForm(); }
    static void pause(int ms) {
        eventsUntil([] { return false; }, ms);
    }

    // The emulated reader, as the user's hand reaches it.
    void touchReader(const std::function<void(EmulatedReader&)>& touch) {
        onReader([&](EmulatedReader& d) {
            touch(d);
            return true;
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
        ASSERT_TRUE(eventsUntil([this] { return !w()->HID_Init_Timer->isActive(); }, 10'000));
        ASSERT_TRUE(w()->HID_Error_Timer->isActive());
        pause(w()->HID_Error_Timer->remainingTime() + 1000);
    }

    std::string messages() const { return dialogs.transcript(); }

    // A window maximised by the user comes back within the polling tick to
    // its widest normal size, its frame inside the screen's available area.
    void expectBackInside(QWidget& window, int widthTwips, const char* what) {
        SCOPED_TRACE(what);
        const QRect avail = window.screen()->availableGeometry();
        window.showMaximized();
        ASSERT_TRUE(eventsUntil([&] { return !window.isMaximized(); }, 20'000)) << "still maximised";
        pause(300); // the frame settles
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

// After a download through the reader the computer's clock and the
// collector's go on in the window, as they do after a read over 1-Wire: the
// round, and the same collector emptied through the reader and read again.
TEST_F(DemoLive, TheClocksGoOnAfterEveryDownloadThroughTheReader) {
    start(QStringLiteral("--emulated"), {QStringLiteral("--emulated")});
    ASSERT_TRUE(eventsUntil([this] { return collectorShown(); }, 20'000)) << messages();
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "the emptied collector" : "the round");
        if (emptied) {
            dialogs.answer(QStringLiteral("Yes"));
            w()->cmd_deletion->click();
            ASSERT_TRUE(eventsUntil([this] { return shownRecords() == "0000"; }, 10'000)) << messages();
        }
        ASSERT_TRUE(eventsUntil([this] { return w()->Command2->isEnabled(); }, 20'000));
        const std::size_t reads = readerGot(reader::Cmd_Read_Memory);
        w()->Command2->click();
        ASSERT_TRUE(eventsUntil([&] { return downloadShown(reads); }, 20'000)) << messages();
        ASSERT_TRUE(app->flags().Image_Loaded);

        const QString pc = w()->Text2->text();
        const QString collector = w()->Text3->text();
        ASSERT_FALSE(collector.isEmpty());
        EXPECT_TRUE(
            eventsUntil([&] { return w()->Text2->text() != pc && w()->Text3->text() != collector; }, 10'000))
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
    ASSERT_TRUE(eventsUntil([this] { return collectorShown(); }, 20'000)) << messages();
    w()->menuService->trigger();
    QPointer<Service_frm> s = app->serviceWindow();
    ASSERT_TRUE(s && s->isVisible());
    ASSERT_EQ(s->windowTitle(), app->text(600));
    ASSERT_EQ(s->Box_Sample_rate->text(), "0") << "the fresh collector's own standby time";

    // The standby time given as the collector holds it, and a new begin.
    const QDateTime begin(QDate::currentDate().addDays(3), QTime(6, 30));
    dialogs.answer(QStringLiteral("0"));
    click(s->Box_Sample_rate);
    dialogs.answer(loggingBeginText(begin));
    click(s->Box_Logg_Begin);
    ASSERT_EQ(s->Box_Sample_rate->text(), "0");
    ASSERT_EQ(s->Box_Logg_Begin->text(), loggingBeginText(begin));
    const std::size_t limitsBefore = readerGot(reader::Cmd_Set_Limits);
    s->Cmd_Set->click();
    ASSERT_TRUE(eventsUntil([&] { return readerGot(reader::Cmd_Set_Limits) > limitsBefore; }, 10'000))
        << messages();
    s->Cmd_Return->click();

    // The round read, then "Again": the collector on the reader is read anew.
    const std::size_t reads = readerGot(reader::Cmd_Read_Memory);
    w()->Command2->click();
    ASSERT_TRUE(eventsUntil([&] { return downloadShown(reads); }, 20'000)) << messages();
    ASSERT_EQ(w()->ExitButton->text(), app->text(112));
    w()->ExitButton->click();
    ASSERT_TRUE(eventsUntil([this] { return collectorShown() && w()->menuService->isEnabled(); }, 20'000))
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
    ASSERT_TRUE(
        eventsUntil([this] { return app->flags().Image_Loaded && w()->Command2->isEnabled(); }, 20'000))
        << messages();
    changeLanguage(1);
    lookForTheReader();
    EXPECT_TRUE(dialogs.calls().empty()) << messages();
}

// Started with no file and no reader, the program tells of it once; the new
// round of a language change does not tell it again.
TEST_F(DemoLive, AMissingReaderToldOnceIsNotToldAgainAfterALanguageChange) {
    start(QString(), {});
    ASSERT_TRUE(eventsUntil([this] { return !dialogs.calls().empty(); }, 15'000));
    pause(500);
    ASSERT_EQ(dialogs.calls().size(), 1U) << messages();
    ASSERT_TRUE(dialogs.calls()[0].text.contains(app->text(706))) << messages();
    changeLanguage(4);
    lookForTheReader();
    EXPECT_EQ(dialogs.calls().size(), 1U) << messages();
}

TEST_F(DemoLive, AMaximisedWindowComesBackWholeOnTheScreen) {
    start(QStringLiteral("--emulated"), {QStringLiteral("--emulated")});
    pause(200);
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

// "Again", then a data file from the File menu: the file shown ends the
// round "Again" began (a data file leaves the polling nothing to find), so
// the read button pressed at once reads it without waiting for a polling
// tick. A file refused changes nothing: the round goes on until a tick has
// looked for the collector.
TEST_F(DemoLive, AFileShownAfterAgainEndsTheRoundARefusedOneLeavesIt) {
    start(QString(), {folder.filePath(QStringLiteral("VQ21_night_round.vqf"))});
    ASSERT_TRUE(eventsUntil([this] { return app->flags().Image_Loaded && w()->Command2->isEnabled(); }))
        << messages();
    // The round's own bound out of the way: only the load or a tick ends it here.
    app->jobs().setRoundWaitMs(600'000);
    QByteArray damaged = sourceFile(QStringLiteral("resources/samples/VQ21_night_round.vqf"));
    damaged[300] = static_cast<char>(damaged[300] ^ 0x5A);
    const QString damagedFile = folder.write(QStringLiteral("VQ21_damaged.vqf"), damaged);

    struct Case {
        const char* what;
        QString file;
        bool shown;
    };
    for (const Case& c :
         {Case{"the round's file", folder.filePath(QStringLiteral("VQ21_night_round.vqf")), true},
          Case{"a damaged file", damagedFile, false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(w()->ExitButton->text(), app->text(112));
        w()->ExitButton->click();
        ASSERT_TRUE(app->jobs().roundUnderWay()) << "Again began a round";
        // The program's own polling ticks from here.
        QObject tickCounter;
        int ticks = 0;
        for (QTimer* t : {w()->TMTimer, w()->New_TMTimer})
            QObject::connect(t, &QTimer::timeout, &tickCounter, [&ticks] { ++ticks; });
        const std::size_t messagesBefore = dialogs.calls().size();
        dialogs.answer(std::optional<QString>(c.file));
        w()->menu_Data_File_Load->trigger();
        ASSERT_EQ(app->flags().Image_Loaded, c.shown);
        if (!c.shown) {
            ASSERT_EQ(dialogs.calls().size(), messagesBefore + 2) << messages();
            EXPECT_TRUE(dialogs.calls().back().text.contains(app->text(114))) << messages();
            EXPECT_TRUE(app->jobs().roundUnderWay() || ticks > 0) << "settled by the refused file";
            continue;
        }
        EXPECT_FALSE(app->jobs().roundUnderWay()) << "the file is shown; " << ticks << " ticks ran";
        const int records = shownRecords().toInt();
        ASSERT_GT(records, 0);
        ASSERT_TRUE(w()->Command2->isEnabled());
        w()->Command2->click();
        EXPECT_EQ(w()->Tabla->Rows(), records + 1);
        EXPECT_EQ(w()->Command9->text(), app->text(141));
        EXPECT_EQ(dialogs.calls().size(), messagesBefore + 1) << messages();
    }
}

// The reader pulled out in the middle of a download and left out: the
// download ends, and the only message is the one that fits, the cable's.
TEST_F(DemoLive, AReaderPulledOutDuringADownloadBringsTheCableMessageAlone) {
    start(QStringLiteral("--emulated"), {QStringLiteral("--emulated")});
    ASSERT_TRUE(eventsUntil([this] { return collectorShown(); }, 15'000)) << "the reader's collector";
    touchReader([](EmulatedReader& r) { r.faults.unplugAfterBlocks = 6; });
    w()->Command2->click();
    ASSERT_TRUE(eventsUntil([this] { return !app->flags().HidReaderPresent; }, 15'000)) << "the reader went";
    ASSERT_TRUE(eventsUntil([this] { return !dialogs.calls().empty(); }, 20'000)) << "no message at all";
    pause(1500); // anything else that would come
    ASSERT_EQ(dialogs.calls().size(), 1U) << messages();
    EXPECT_EQ(dialogs.calls()[0].text, app->adapterLabel() + app->text(706));
    EXPECT_FALSE(app->state().Download_Running);
    EXPECT_FALSE(app->flags().Image_Loaded);
    EXPECT_FALSE(w()->Command2->isEnabled()) << "no reader to read from";
    EXPECT_EQ(w()->Gauge1->value(), 0);
}

} // namespace
} // namespace qv::test
