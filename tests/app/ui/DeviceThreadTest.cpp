// The program's device work runs on its device thread: no device call from
// the window's thread, the window's events run while a device job does, a
// tick that falls due during a collector action waits, and a window that
// unloads stops the job it left.
#include "OneWireRoadFixture.h"

#include "app/RecordsFill.h"

#include "core/Crc.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/ThermoPoint.h"
#include "onewire/CollectorLink.h"
#include "platform/DeviceJobs.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <thread>

namespace qv::test {
namespace {

struct DeviceThread : OneWireRoadFixture {
    const std::thread::id windowThread = std::this_thread::get_id();

    bool deviceCalledFromWindow() { return road.master().callThreads().calledFrom(windowThread); }
    int messagesWith(int id) const {
        int n = 0;
        for (const auto& c : dialogs.calls())
            if (c.kind == ScriptedDialogs::Call::Message && c.text == app->text(id)) ++n;
        return n;
    }
    // A VQ-21 of record format 2 (firmware before 90): its deletion is stamped.
    std::shared_ptr<Vq21Collector> layStampedCollector() {
        CollectorMemoryBuilder b = collectorWithRecords(40);
        b.setFirmware(60).setFormatByte(2);
        auto c = Vq21Collector::fromImage(b.build(), clock);
        const QDateTime now = clock.now();
        c->setClock(static_cast<std::uint32_t>(DateTime_To_Seconds(now.date(), now.time())));
        road.bus().attach(c);
        return c;
    }
    // Turns the window's event loop until `done`, or gives up after `turns`.
    static bool turnUntil(const std::function<bool()>& done, int turns = 200000) {
        for (int i = 0; i < turns && !done(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
};

TEST_F(DeviceThread, NoDeviceCallComesFromTheWindowThread) {
    // A ThermoPoint measured by the 1-Wire tick.
    auto t = std::make_shared<ThermoPoint>(CollectorMemoryBuilder::makeRom(0x28, 0x0000'0012'3456ULL), clock);
    t->setTemperature(19.0);
    road.bus().attach(t);
    polling().TMTimer_Timer();
    EXPECT_TRUE(w->Text11->text().contains("19.0")) << w->Text11->text().toStdString();
    road.bus().detachAll();

    // Polling, read-out, status button and every collector action.
    auto c = laySampleCollector();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    pressRead();
    ASSERT_GT(g->Rows(), 2);
    w->Command4->click();
    w->Text6->setPlainText(QStringLiteral("Gate 7"));
    QKeyEvent typed(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QCoreApplication::sendEvent(w->Text6, &typed);
    w->Command3->click();
    w->Text7->setText(QStringLiteral("500"));
    w->Command1->click();
    dialogs.answer(QStringLiteral("Yes"));
    w->cmd_deletion->click();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    w->cmd_Status->click();
    EXPECT_TRUE(c->serviceLetters().startsWith(QStringLiteral("B"))) << c->serviceLetters().toStdString();
    EXPECT_TRUE(dialogs.calls().size() == 1U) << "only the deletion's confirmation";

    EXPECT_FALSE(road.master().callThreads().empty());
    EXPECT_FALSE(deviceCalledFromWindow());
}

TEST_F(DeviceThread, WindowAnswersWhileAThermoPointIsMeasured) {
    auto t = std::make_shared<ThermoPoint>(CollectorMemoryBuilder::makeRom(0x28, 0x0000'0012'3456ULL), clock);
    t->setTemperature(4.5);
    road.bus().attach(t);
    // The timer's tick: started, not waited for.
    bool seenDuringTick = false;
    QTimer::singleShot(0, w, [&] { seenDuringTick = polling().tickRunning(); });
    polling().startTimerTick(false, {});
    EXPECT_TRUE(polling().tickRunning());
    app->jobs().waitIdle();
    EXPECT_TRUE(seenDuringTick) << "a window event ran while the conversion was waited for";
    EXPECT_TRUE(w->Text11->text().contains("4.5")) << w->Text11->text().toStdString();
    EXPECT_EQ(t->conversions(), 1);
    EXPECT_FALSE(deviceCalledFromWindow());
}

TEST_F(DeviceThread, TickDueDuringADeletionWaitsAndTheDeletionIsStamped) {
    auto c = layStampedCollector();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    pressRead();
    ASSERT_GT(g->Rows(), 2);
    // Both ticks fall due at every turn of the event loop while the deletion runs.
    for (QTimer* timer : {w->TMTimer, w->New_TMTimer}) {
        timer->setInterval(0);
        timer->start();
    }
    const std::uint32_t now = static_cast<std::uint32_t>(nowSeconds(clock));
    dialogs.answer(QStringLiteral("Yes"));
    w->cmd_deletion->click();
    for (QTimer* timer : {w->TMTimer, w->New_TMTimer})
        timer->stop();

    EXPECT_EQ(messagesWith(793), 0) << "deletion not confirmed";
    EXPECT_EQ(messagesWith(791), 0);
    EXPECT_EQ(c->serviceLetters(), QStringLiteral("D"));
    const std::vector<std::uint8_t> stamp = c->memory(0x00D8, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(stamp.begin() + 1, stamp.begin() + 4),
              (std::vector<std::uint8_t>{0xFF, 10, 0}));
    const std::uint32_t secs =
        stamp[4] | (stamp[5] << 8) | (stamp[6] << 16) | (static_cast<std::uint32_t>(stamp[7]) << 24);
    EXPECT_LE(secs - now, 5U);
    EXPECT_EQ(w->ExitButton->text(), app->text(113)) << "a new round after the confirmed deletion";
}

TEST_F(DeviceThread, FileDialogDuringAReadOutLetsTheReadGoOn) {
    auto c = laySampleCollector();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    pressRead();
    const GridPicture plain = gridPicture(*g);
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);

    // Once the page fetch is under way the user opens the file menu; the
    // dialog stays open until more pages have come in, then is cancelled.
    int pagesBefore = -1, pagesWhileOpen = 0;
    dialogs.whileNextOpen([&] {
        const int at = c->pageRequests();
        turnUntil([&] { return c->pageRequests() >= at + 5 || !app->jobs().busy(); });
        pagesWhileOpen = c->pageRequests() - at;
    });
    dialogs.answer(std::optional<QString>());
    const int start = c->pageRequests();
    QTimer opener;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (pagesBefore < 0 && c->pageRequests() > start + 2) {
            pagesBefore = c->pageRequests();
            w->menu_Data_File_Load->trigger();
        }
    });
    opener.start(0);
    pressRead();
    opener.stop();

    ASSERT_GE(pagesBefore, 0) << "the menu was opened during the fetch";
    EXPECT_GE(pagesWhileOpen, 5);
    EXPECT_EQ(w->fr_status->title(), "Status: >> Data ready");
    const GridPicture read = gridPicture(*g);
    EXPECT_TRUE(read == plain) << firstDifference(read, plain);
}

TEST_F(DeviceThread, ExitDuringAReadOutEndsTheProgramWithNothingHalfRead) {
    auto c = laySampleCollector();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    bool programEnded = false;
    QObject::connect(w, &Main_frm::programEnds, [&] { programEnded = true; });

    int pagesAtExit = -1;
    QTimer exiter;
    const int start = c->pageRequests();
    QObject::connect(&exiter, &QTimer::timeout, [&] {
        if (pagesAtExit < 0 && c->pageRequests() > start + 3) {
            pagesAtExit = c->pageRequests();
            w->close();
        }
    });
    exiter.start(0);
    w->Command2->click();
    exiter.stop();

    ASSERT_GE(pagesAtExit, 0) << "the window was closed during the fetch";
    EXPECT_TRUE(programEnded);
    EXPECT_TRUE(w->isUnloaded());
    app->jobs().waitIdle();
    // The fetch stopped at its next device call: at most the page under way came in.
    EXPECT_LE(c->pageRequests(), pagesAtExit + 1);
    // Nothing half-read is shown: no record in any row, no "data ready".
    for (int r = 1; r < g->Rows(); ++r)
        ASSERT_TRUE(g->TextMatrix(r, RecordsColumn::Date).isEmpty()) << "row " << r;
    EXPECT_NE(w->fr_status->title(), "Status: >> Data ready");
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(deviceCalledFromWindow());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Not a check but a stage: with QV_SCREEN_DEMO_SECONDS set (and a display),
// the program stays up that long, its ticks on their timers and the bus at a
// wire's pace: first a ThermoPoint on the probe, then the sample collector,
// found and read out. Meanwhile a person (or xdotool) moves, resizes and uses
// the window.
TEST_F(DeviceThread, ScreenDemo) {
    const int seconds = qEnvironmentVariableIntValue("QV_SCREEN_DEMO_SECONDS");
    if (seconds <= 0) GTEST_SKIP() << "QV_SCREEN_DEMO_SECONDS not set";
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    w->show();
    road.master().setRealTimePace(true);
    auto t = std::make_shared<ThermoPoint>(CollectorMemoryBuilder::makeRom(0x28, 0x0000'0012'3456ULL), clock);
    t->setTemperature(21.5);
    road.bus().attach(t);
    w->TMTimer->start();
    runFor(seconds * 500);
    road.bus().detachAll();
    road.master().setRealTimePace(false);
    laySampleCollector();
    road.master().setRealTimePace(true);
    QEventLoop found;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (flags().Data_Read && !app->jobs().busy()) found.quit();
    });
    poll.start(10);
    found.exec();
    poll.stop();
    w->Command2->click();
    runFor(seconds * 500);
}

} // namespace
} // namespace qv::test
