// The device thread: jobs off the calling thread, window calls back on it,
// the busy rule and cancelling.
#include "platform/DeviceJobs.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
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
    ASSERT_TRUE(jobs.start(
        [&] {
            while (!release)
                jobs.waitMs(1);
        },
        nullptr, [&] { done = true; }));
    EXPECT_TRUE(jobs.busy());
    EXPECT_FALSE(jobs.windowOwnsState());
    EXPECT_FALSE(jobs.start([] {}));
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

TEST(DeviceJobs, CancelStopsAJobAtItsNextWaitOrWindowCall) {
    for (const bool inWindowCall : {false, true}) {
        DeviceJobs jobs;
        std::atomic<bool> after{false};
        std::atomic<bool> waiting{false};
        ASSERT_TRUE(jobs.start([&] {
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
