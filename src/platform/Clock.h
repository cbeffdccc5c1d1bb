#pragma once

#include <QDateTime>
#include <cstdint>

namespace qv {

// Local wall-clock time and a monotonic millisecond tick, behind one interface so
// tests can fix the time and step the tick.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Monotonic: never wraps and never jumps with the wall clock.
    virtual std::int64_t tickMs() const = 0;
};

// Before any thread starts: the system's time zone is read once, not at
// every local time (a read-out works out thousands).
void readTimeZoneOnce();

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::int64_t tickMs() const override;
};

// A clock that only moves when told to; waits that poll it advance it themselves.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    std::int64_t tickMs() const override { return m_tick; }
    void advanceMs(std::int64_t ms) {
        m_tick += ms;
        m_now = m_now.addMSecs(ms);
    }
    void set(QDateTime t) { m_now = std::move(t); }

private:
    QDateTime m_now;
    std::int64_t m_tick = 0;
};

} // namespace qv
