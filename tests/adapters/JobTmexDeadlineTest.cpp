// A user action's deadline, at the TMEX calls: the adapter's time beyond the
// calls' modelled bus time counts, nothing else; past the deadline the calls
// fail as a dead adapter's without reaching it, and the session still ends.
#include "emulator/BusClock.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/OneWireDevice.h"
#include "platform/DeviceJobs.h"
#include "platform/tmex/JobTmex.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct Deadline : ::testing::Test {
    EmulatedOneWire road;
    BusClock clock{road.bus(), QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    DeviceJobs jobs;
    JobTmex tmex{road.tmex(), jobs, clock};
    Tmex::StateBuffer state{};

    void SetUp() override {
        road.bus().attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), clock));
    }
    // Runs `steps` as a device job over one session.
    void inSession(const std::function<void(long)>& steps) {
        ASSERT_TRUE(jobs.runAndWait([&] {
            const long h = tmex.TMExtendedStartSession(1, 5, nullptr);
            ASSERT_GT(h, 0);
            steps(h);
            tmex.TMEndSession(h);
        }));
        EXPECT_EQ(road.tmex().openSessions(), 0);
    }
    // Resets until one fails; how many answered (the limit when none failed).
    int resetsAnswered(long h, int limit) {
        for (int n = 0; n < limit; ++n)
            if (tmex.TMTouchReset(h) != Tmex::ResetPresence) return n;
        return limit;
    }
};

TEST_F(Deadline, StallingAdapterIsCutOnlyWithinAUserActionAndEachActionStartsAfresh) {
    road.master().holdEachExchange(1000);
    // No action open (a polling tick): every call goes to the adapter.
    inSession([&](long h) { EXPECT_EQ(resetsAnswered(h, 30), 30); });

    for (int action = 0; action < 2; ++action) {
        DeviceJobs::UserAction deadline(&jobs);
        inSession([&](long h) {
            // About ten seconds of stalled calls answer, then none does.
            const int answered = resetsAnswered(h, 30);
            EXPECT_GE(answered, 9);
            EXPECT_LT(answered, 30);
            const std::int64_t bus = road.bus().timeUs();
            std::array<std::uint8_t, 4> b{0x33, 0xFF, 0xFF, 0xFF};
            EXPECT_EQ(tmex.TMTouchByte(h, 0xCC), 0xFF);
            EXPECT_EQ(tmex.TMBlockStream(h, b), 0);
            EXPECT_EQ(tmex.TMAccess(h, state), 0);
            EXPECT_EQ(tmex.TMFirst(h, state), 0);
            EXPECT_EQ(tmex.TMSetup(h), 0);
            EXPECT_EQ(road.bus().timeUs(), bus) << "nothing went to the adapter";
        });
        // A later job of the same action: its session opens and ends, its calls fail.
        inSession([&](long h) { EXPECT_EQ(tmex.TMTouchReset(h), Tmex::ResetNoDevice); });
    }
}

TEST_F(Deadline, WaitsBetweenCallsAndAnAdapterAtItsModelledPaceAreNeverCut) {
    DeviceJobs::UserAction deadline(&jobs);
    inSession([&](long h) {
        for (int n = 0; n < 50; ++n) {
            // The procedure's own wait (a collector's reply, a question's answer).
            road.bus().idle(60'000'000);
            ASSERT_EQ(tmex.TMTouchReset(h), Tmex::ResetPresence) << n;
        }
        // A converter's 16 ms at every exchange, for many minutes of calls.
        road.master().holdEachExchange(16);
        std::array<std::uint8_t, 32> b{};
        for (int n = 0; n < 20'000; ++n) {
            b.fill(0xFF);
            ASSERT_EQ(tmex.TMBlockStream(h, b), 32) << n;
        }
    });
}

} // namespace
} // namespace qv
