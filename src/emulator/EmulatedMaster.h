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
    std::size_t block(std::span<std::uint8_t> bytes) override;
    // Slot by slot at once: a fault set for the next block stays with it.
    void writeAhead(std::span<const std::uint8_t> bytes) override;

    // The slowed demo: each call returns only once the host has spent the
    // bus time it modelled, so the program feels a real adapter's pace.
    void setRealTimePace(bool on);

    // Fault: the next block stops after n bytes (an adapter losing its link).
    void cutNextBlockAfter(std::size_t n) { m_cutAfter = static_cast<long>(n); }

    OneWireBus& bus() { return m_bus; }
    // The threads the program called this adapter from.
    const ThreadRecord& callThreads() const { return m_threads; }

private:
    void pace();

    OneWireBus& m_bus;
    long m_cutAfter = -1;
    bool m_paced = false;
    std::int64_t m_paceBusStartUs = 0;
    std::chrono::steady_clock::time_point m_paceHostStart;
    ThreadRecord m_threads;
};

} // namespace qv
