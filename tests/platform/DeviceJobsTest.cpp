// The device thread: jobs off the calling thread, window calls back on it,
// the ticks' busy rule, a user's press and cancelling.
#include "platform/DeviceJobs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DeviceJobs, JobRunsOffTheWindowThreadAndShowsOnIt) {
    DeviceJobs jobs;
    QThread* window = QThread::currentThread();
    QThread* jobThread = nullptr;
    QThread* shownOn = nullptr;
    int answer = 0;
    const bool ran = jobs.runAndWait([&] {
        jobThread = QThread::currentThread();
        EXPECT_TRUE(jobs.onDeviceThread());
        answer = jobs.onWindow([&] {
            shownOn = QThread::currentThread();
            EXPECT_TRUE(jobs.windowOwnsState());
            return 42;
        });
    });
    EXPECT_TRUE(ran);
    EXPECT_NE(jobThread, window);
    EXPECT_EQ(shownOn, window);
    EXPECT_EQ(answer, 42);
    EXPECT_FALSE(jobs.busy());
    // On the window thread a window call runs at once.
    EXPECT_EQ(jobs.onWindow([] { return 7; }), 7);
}

TEST(DeviceJobs, SecondJobRefusedWhileOneRunsAndWindowEventsGoOn) {
    DeviceJobs jobs;
    std::atomic<bool> release{false};
    bool done = false;
    ASSERT_TRUE(jobs.startTick(
        [&] {
            while (!release)
                jobs.waitMs(1);
        },
        nullptr, [&] { done = true; }));
    EXPECT_TRUE(jobs.busy());
    EXPECT_FALSE(jobs.windowOwnsState());
    EXPECT_FALSE(jobs.startTick([] {}));
    EXPECT_FALSE(jobs.runAndWait([] {}));
    // The window thread is free: its timers fire while the job runs.
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++fired == 3) release = true;
    });
    timer.start(1);
    jobs.waitIdle();
    EXPECT_GE(fired, 3);
    EXPECT_TRUE(done);
    EXPECT_FALSE(jobs.busy());
}

// A press while a tick runs waits for the tick's end, the window's events
// running meanwhile, and holds the ticks until its handler is done: its
// steps always find the thread free. A press that comes while those steps
// run, or through a job's window call, is refused and told; the same
// control pressed again is the press already served.
TEST(DeviceJobs, APressWaitsForTheTickUnderWayAndNothingElseRunsWithoutAWord) {
    DeviceJobs jobs;
    int told = 0;
    jobs.setRefusalNotice([&] { ++told; });
    const char button = 0, other = 0;
    std::atomic<bool> release{false};
    ASSERT_TRUE(jobs.startTick([&] {
        while (!release)
            jobs.waitMs(1);
    }));
    QTimer::singleShot(1, [&] { release = true; });
    {
        DeviceJobs::Press press(&jobs, &button);
        ASSERT_TRUE(press);
        EXPECT_TRUE(release) << "the window's events ran while the tick ended";
        EXPECT_FALSE(jobs.busy());
        EXPECT_FALSE(jobs.startTick([] {})) << "no tick starts during the press";

        std::atomic<bool> stepDone{false};
        bool samePressed = true, otherPressed = true, pressedInWindowCall = true;
        QTimer::singleShot(1, [&] {
            samePressed = bool(DeviceJobs::Press(&jobs, &button));
            otherPressed = bool(DeviceJobs::Press(&jobs, &other));
            stepDone = true;
        });
        EXPECT_TRUE(jobs.runAndWait([&] {
            while (!stepDone)
                jobs.waitMs(1);
            jobs.onWindow([&] { pressedInWindowCall = bool(DeviceJobs::Press(&jobs, &other)); });
        }));
        EXPECT_FALSE(samePressed);
        EXPECT_FALSE(otherPressed);
        EXPECT_FALSE(pressedInWindowCall);
        EXPECT_EQ(told, 2) << "the other control, twice; the same one never";
    }
    EXPECT_TRUE(jobs.startTick([] {}));
    jobs.waitIdle();
    // Pressed through a tick's window call, where the tick waits for the
    // press to return, it cannot wait: refused and told.
    bool pressedInTick = true;
    ASSERT_TRUE(jobs.startTick(
        [&] { jobs.onWindow([&] { pressedInTick = bool(DeviceJobs::Press(&jobs, &other)); }); }));
    jobs.waitIdle();
    EXPECT_FALSE(pressedInTick);
    EXPECT_EQ(told, 3);
}

// A press during a new round waits for the round to settle, the ticks and
// the window's events running meanwhile; another control pressed then is
// told, the same one again is that press. Once the round has settled the
// press waits for the tick under way and only then holds the thread. A
// round that never settles holds a press no longer than the bound from the
// round's start, and once. Each tick here starts when the one before has
// ended, and each step waits for what it needs, never for a time.
TEST(DeviceJobs, APressDuringANewRoundWaitsForItToSettle) {
    DeviceJobs jobs;
    int told = 0;
    jobs.setRefusalNotice([&] { ++told; });
    const char button = 0, other = 0;
    jobs.roundBegins();
    ASSERT_TRUE(jobs.roundUnderWay());
    int ticks = 0;
    bool otherPressed = true, samePressed = true, refusedTick = false, pressDuringTicks = false;
    std::atomic<bool> lastTickHeld{false};
    // The round's ticks, one after another while the press waits: the
    // third settles the round and is still running then.
    std::function<void()> tick = [&] {
        pressDuringTicks = pressDuringTicks || jobs.pressUnderWay();
        ++ticks;
        if (ticks == 1) {
            otherPressed = bool(DeviceJobs::Press(&jobs, &other));
            samePressed = bool(DeviceJobs::Press(&jobs, &button));
        }
        if (ticks < 3) {
            refusedTick =
                refusedTick || !jobs.startTick([] {}, nullptr, [&] { QTimer::singleShot(0, tick); });
            return;
        }
        refusedTick = refusedTick || !jobs.startTick([&] {
            while (!lastTickHeld)
                jobs.waitMs(1);
        });
        jobs.roundSettled();
    };
    QTimer::singleShot(0, tick);
    // The last tick ends only once the press holds the ticks: the press must
    // wait for it.
    QTimer held;
    QObject::connect(&held, &QTimer::timeout, [&] {
        if (jobs.pressUnderWay()) lastTickHeld = true;
    });
    held.start(1);
    {
        DeviceJobs::Press press(&jobs, &button);
        ASSERT_TRUE(press);
        EXPECT_EQ(ticks, 3);
        EXPECT_TRUE(lastTickHeld) << "the press went on before the tick under way ended";
        EXPECT_FALSE(jobs.roundUnderWay());
        EXPECT_FALSE(jobs.busy()) << "the last tick ended first";
        EXPECT_FALSE(jobs.startTick([] {})) << "no tick starts during the press";
    }
    held.stop();
    EXPECT_FALSE(pressDuringTicks);
    EXPECT_FALSE(refusedTick) << "a tick was refused while the press waited for the round";
    EXPECT_FALSE(otherPressed);
    EXPECT_FALSE(samePressed);
    EXPECT_EQ(told, 1);

    // Never settled: the press goes on at the bound, and the next one at
    // once. Nothing else wakes the wait here: a cancel long after the bound
    // would end it only if the bound never came.
    jobs.setRoundWaitMs(300);
    QElapsedTimer t;
    t.start();
    jobs.roundBegins();
    bool cancelled = false;
    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, [&] {
        cancelled = true;
        jobs.cancel();
    });
    late.start(120'000);
    EXPECT_TRUE(DeviceJobs::Press(&jobs, &button));
    late.stop();
    EXPECT_FALSE(cancelled) << "the bound did not end the wait";
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_FALSE(jobs.roundUnderWay());
    EXPECT_TRUE(DeviceJobs::Press(&jobs, &other));
    // A cancel (the window unloads) lets a waiting press go on.
    jobs.setRoundWaitMs(60'000);
    jobs.roundBegins();
    QTimer::singleShot(5, [&] { jobs.cancel(); });
    t.restart();
    EXPECT_TRUE(DeviceJobs::Press(&jobs, &button));
    EXPECT_LT(t.elapsed(), 30'000) << "the cancel did not end the wait";
}

// The collector's read failing while a press waits, for the round or for
// the tick under way, ends the press unserved and without a word (the user
// has just been told to start over); a press after it goes on. Each case's
// settle comes from the window's events the waiting press turns.
TEST(DeviceJobs, APressThatWaitedThroughAFailedReadEndsUnservedAndSilent) {
    struct Case {
        const char* what;
        std::function<void(DeviceJobs&)> before; // on the window thread, before the press
        bool served;
    };
    const Case cases[] = {
        {"the round's read fails while the press waits",
         [](DeviceJobs& j) {
             j.roundBegins();
             QTimer::singleShot(0, &j, [&j] { j.roundFailed(); });
         },
         false},
        {"the tick under way fails the read, no round begun",
         [](DeviceJobs& j) { ASSERT_TRUE(j.startTick([&j] { j.onWindow([&j] { j.roundFailed(); }); })); },
         false},
        {"the round reads the collector while the press waits",
         [](DeviceJobs& j) {
             j.roundBegins();
             QTimer::singleShot(0, &j, [&j] { j.roundSettled(); });
         },
         true},
        {"the failure was told before the press",
         [](DeviceJobs& j) {
             j.roundBegins();
             j.roundFailed();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceJobs jobs;
        // Far beyond any wait here: only the case's own settle ends it.
        jobs.setRoundWaitMs(600'000);
        int told = 0;
        jobs.setRefusalNotice([&] { ++told; });
        const char button = 0;
        c.before(jobs);
        EXPECT_EQ(bool(DeviceJobs::Press(&jobs, &button)), c.served);
        EXPECT_EQ(told, 0);
        EXPECT_FALSE(jobs.roundUnderWay());
        EXPECT_FALSE(jobs.busy());
        EXPECT_FALSE(jobs.pressUnderWay());
        // The next press goes on at once.
        EXPECT_TRUE(DeviceJobs::Press(&jobs, &button));
        EXPECT_EQ(told, 0);
    }
}

TEST(DeviceJobs, CancelStopsAJobAtItsNextWaitOrWindowCall) {
    for (const bool inWindowCall : {false, true}) {
        DeviceJobs jobs;
        std::atomic<bool> after{false};
        std::atomic<bool> waiting{false};
        ASSERT_TRUE(jobs.startTick([&] {
            waiting = true;
            if (inWindowCall)
                jobs.onWindow([] {}); // never run: the window thread is in stop() below
            else
                jobs.waitMs(60'000);
            after = true;
        }));
        while (!waiting)
            QThread::msleep(1);
        if (inWindowCall) QThread::msleep(5);
        jobs.stop();
        EXPECT_FALSE(after) << inWindowCall;
        // Its end still reaches the window, and a new job may start.
        jobs.waitIdle();
        EXPECT_TRUE(jobs.runAndWait([] {})) << inWindowCall;
    }
}

TEST(DeviceJobs, RunAndWaitReportsACancelledJob) {
    DeviceJobs jobs;
    QTimer::singleShot(5, &jobs, [&] { jobs.cancel(); });
    EXPECT_FALSE(jobs.runAndWait([&] { jobs.waitMs(60'000); }));
}

} // namespace
} // namespace qv
