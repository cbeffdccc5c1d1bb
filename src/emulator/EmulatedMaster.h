#pragma once

#include "emulator/OneWireBus.h"
#include "platform/ThreadRecord.h"
#include "platform/tmex/OneWireMaster.h"

#include <chrono>

namespace qv {

// The adapter of the emulated bus: every slot goes to the bus, so the
// devices answer as on a wire and the bus adds up the time.
class EmulatedMaster final : public OneWireMaster {
public:
    explicit EmulatedMaster(OneWireBus& bus) : m_bus(bus) {}

    ResetAnswer reset() override;
    bool touchBit(bool bit) override;
    std::uint8_t touchByte(std::uint8_t out) override;
    std::size_t block(std::span<std::uint8_t> bytes) override;
    // Slot by slot at once: a fault set for the next block stays with it.
    void writeAhead(std::span<const std::uint8_t> bytes) override;

    // The slowed demo: each exchange returns only once the host has spent,
    // from the exchange's start, the bus time it modelled, so the program
    // feels a real adapter's pace (after an idle spell too).
    void setRealTimePace(bool on);

    // Fault: the next block stops after n bytes (an adapter losing its link).
    void cutNextBlockAfter(std::size_t n) { m_cutAfter = static_cast<long>(n); }
    // Fault: every exchange with the adapter (a reset, a byte, a block)
    // answers right, but only after `ms` of bus time: an adapter that answers
    // each call at the end of its timeout, or a slow converter. A search's
    // single slots go at the wire's pace, as on the adapters that search by
    // themselves in one exchange. 0: off.
    void holdEachExchange(int ms) { m_holdUs = static_cast<std::int64_t>(ms) * 1000; }

    OneWireBus& bus() { return m_bus; }
    // The threads the program called this adapter from.
    const ThreadRecord& callThreads() const { return m_threads; }

private:
    // One exchange, however many slots it makes: paced (and held, unless it
    // is a search's slot) once, at its end.
    class Exchange {
    public:
        explicit Exchange(EmulatedMaster& m, bool held = true) : m_m(m), m_held(held) {
            if (m_m.m_depth++ == 0) m_m.exchangeStarted();
        }
        ~Exchange() {
            if (--m_m.m_depth == 0) m_m.exchangeEnded(m_held);
        }
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;

    private:
        EmulatedMaster& m_m;
        bool m_held;
    };
    void exchangeStarted();
    void exchangeEnded(bool held);

    OneWireBus& m_bus;
    long m_cutAfter = -1;
    std::int64_t m_holdUs = 0;
    int m_depth = 0;
    bool m_paced = false;
    // Where the exchange under way began, on the bus and on the host.
    std::int64_t m_exchangeBusStartUs = 0;
    std::chrono::steady_clock::time_point m_exchangeHostStart;
    ThreadRecord m_threads;
};

} // namespace qv
