#include "core/Waits.h"

#include "platform/Clock.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace qv {
namespace {

// A clock that a repeating timer steps forward, so a wait only ends if it
// lets queued events run while it polls the tick.
class SteppedClock {
public:
    SteppedClock(QDateTime start, std::int64_t stepMs) : clock(std::move(start)) {
        QObject::connect(&timer, &QTimer::timeout, [this, stepMs] {
            clock.advanceMs(stepMs);
            ++ticks;
        });
        timer.start(0);
    }

    FixedClock clock;
    QTimer timer;
    int ticks = 0;
};

TEST(Waits, EventsRunAndTheTickDecides) {
    SteppedClock s(QDateTime(QDate(2024, 5, 1), QTime(10, 0)), 50);
    Wait_ms(200, s.clock);
    // Ended once the tick reached 200, not long after.
    EXPECT_GE(s.clock.tickMs(), 200);
    EXPECT_LT(s.clock.tickMs(), 400);

    const std::int64_t before = s.clock.tickMs();
    Wait_Seconds(1, s.clock);
    EXPECT_GE(s.clock.tickMs() - before, 1000);
    EXPECT_LT(s.clock.tickMs() - before, 1200);
}

TEST(Waits, AcrossMidnightEndsAfterTheAskedTime) {
    // The wall clock passes midnight during the wait; only the tick counts.
    SteppedClock s(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59, 500)), 100);
    Wait_Seconds(1, s.clock);
    EXPECT_GE(s.clock.tickMs(), 1000);
    EXPECT_LT(s.clock.tickMs(), 1200);
    EXPECT_EQ(s.clock.now().date(), QDate(2024, 5, 2));
}

TEST(Waits, ZeroOrNegativeReturnsBeforeAnyEvent) {
    SteppedClock s(QDateTime(QDate(2024, 5, 1), QTime(10, 0)), 50);
    Wait_ms(0, s.clock);
    Wait_ms(-5, s.clock);
    Wait_Seconds(0, s.clock);
    Wait_Seconds(-1, s.clock);
    EXPECT_EQ(s.ticks, 0);
}

TEST(Waits, RealClockWaitsAtLeastTheAskedTime) {
    const SystemClock clock;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    const std::int64_t start = clock.tickMs();
    Wait_ms(30);
    EXPECT_GE(clock.tickMs() - start, 30);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace qv
