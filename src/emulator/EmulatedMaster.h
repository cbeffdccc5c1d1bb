#pragma once

#include "emulator/OneWireBus.h"
#include "emulator/PaceClock.h"
#include "platform/ThreadRecord.h"
#include "platform/tmex/OneWireMaster.h"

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

    // The slowed demo, and a bus that outside programs should meet at a
    // wire's pace: the host gets each answer only once real time has caught
    // up with the bus, counted over the whole traffic (the exchanges' bus
    // time and the host's time between them), so the traffic as a whole
    // takes what it takes on a wire, however short the exchanges.
    void setRealTimePace(bool on, PaceClock& clock = PaceClock::steady());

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

    // One exchange, however many slots it makes: the host's time since the
    // last one passes on the bus as it starts, and it is paced (and held,
    // unless it is a search's slot) once, at its end. An adapter's emulator
    // opens one for each of its turns, so its slots and line time go as one.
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

private:
    void exchangeStarted();
    void exchangeEnded(bool held);

    OneWireBus& m_bus;
    long m_cutAfter = -1;
    std::int64_t m_holdUs = 0;
    int m_depth = 0;
    bool m_paced = false;
    PaceClock* m_pace = &PaceClock::steady();
    // The bus time where the exchange under way began; on the pace clock,
    // when the traffic so far is due and when the last exchange ended.
    std::int64_t m_exchangeBusStartUs = 0;
    std::int64_t m_dueUs = 0;
    std::int64_t m_restedUs = 0;
    ThreadRecord m_threads;
};

} // namespace qv
