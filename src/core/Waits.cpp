/*
 * Waits keep the event loop turning until a clock's millisecond tick has moved on by the asked
 * time, napping at most one millisecond per turn. The overloads without a clock share one
 * function-local SystemClock, built on first use.
 */
#include "core/Waits.h"

#include "platform/Clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qv {
namespace {

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

} // namespace

void Wait_ms(std::int32_t Ms, const Clock& clock) {
    const std::int64_t start = clock.tickMs();
    // Elapsed starts at 0, so a wait of 0 or less ends before any event runs.
    for (std::int64_t elapsed = 0; elapsed < Ms; elapsed = clock.tickMs() - start) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A short nap per turn: events still run within a millisecond or two.
        const std::int64_t left = Ms - (clock.tickMs() - start);
        if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(left, 1)));
    }
}

void Wait_Seconds(std::int16_t Secs, const Clock& clock) {
    if (Secs <= 0) return;
    Wait_ms(static_cast<std::int32_t>(Secs) * 1000, clock);
}

void Wait_ms(std::int32_t Ms) {
    Wait_ms(Ms, systemClock());
}

void Wait_Seconds(std::int16_t Secs) {
    Wait_Seconds(Secs, systemClock());
}

} // namespace qv
