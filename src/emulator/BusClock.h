#pragma once

#include "emulator/OneWireBus.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <algorithm>

namespace qv {

// A clock that reads the bus's modelled time, from a given start: devices
// that tick (collector clocks, conversions) run on bus time in tests and
// benchmarks.
class BusClock final : public Clock {
public:
    BusClock(const OneWireBus& bus, QDateTime start) : m_bus(bus), m_start(std::move(start)) {}
    QDateTime now() const override { return m_start.addMSecs(tickMs()); }
    std::int64_t tickMs() const override { return m_bus.timeUs() / 1000; }

private:
    const OneWireBus& m_bus;
    QDateTime m_start;
};

// The clock of devices that the program itself talks to: it runs with the
// host's clock, and ahead of it while the bus is busier than the host is
// slow (the emulated bus answers faster than a wire would), so a device's
// delays (a reply, a conversion) always pass with the bus time they need.
// Its bus should follow the same host (OneWireBus::followHost): the host's
// time between exchanges then passes on the bus too, so a delay started on
// the bus is over once the host has waited it out, however far ahead of the
// host a long transfer put the bus.
class EmulationClock final : public Clock {
public:
    EmulationClock(const OneWireBus& bus, const Clock& host)
        : m_bus(bus), m_host(host), m_start(host.now()), m_hostStart(host.tickMs()),
          m_busStart(bus.timeUs()) {}
    QDateTime now() const override { return m_start.addMSecs(tickMs()); }
    std::int64_t tickMs() const override {
        return std::max(m_host.tickMs() - m_hostStart, (m_bus.timeUs() - m_busStart) / 1000);
    }

private:
    const OneWireBus& m_bus;
    const Clock& m_host;
    QDateTime m_start;
    std::int64_t m_hostStart;
    std::int64_t m_busStart;
};

} // namespace qv
