#pragma once

#include "emulator/OneWireDevice.h"
#include "platform/tmex/OneWireMaster.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class Clock;

// An in-process 1-Wire bus at time-slot level: every attached device answers
// each slot, and the answers combine as a wired AND, so a search, a
// collision and a missing device behave as on a wire. It also adds up the
// bus time each reset and slot takes at standard speed (nothing sleeps).
class OneWireBus {
public:
    // Standard speed: reset low 480 us plus 480 us for the presence window; a slot 65 us.
    static constexpr std::int64_t ResetUs = 960;
    static constexpr std::int64_t SlotUs = 65;

    void attach(std::shared_ptr<OneWireDevice> device);
    void detach(const OneWireDevice* device);
    void detachAll() { m_devices.clear(); }
    const std::vector<std::shared_ptr<OneWireDevice>>& devices() const { return m_devices; }

    ResetAnswer reset();
    bool touchBit(bool bit);

    // Faults of the wire itself.
    void setShorted(bool on) { m_shorted = on; }
    void setNoPresence(bool on) { m_noPresence = on; }
    void setAlarmingPresence(bool on) { m_alarming = on; }

    // Modelled bus time since the bus was made; idle() lets time pass with
    // the bus quiet (a host's wait), idleUntil() up to a given bus time.
    // Read by the window's clock while the device thread drives the bus.
    std::int64_t timeUs() const { return m_timeUs.load(std::memory_order_relaxed); }
    void idle(std::int64_t us) { m_timeUs += us; }
    void idleUntil(std::int64_t us);
    // A bus beside a host's clock. The host's time between two exchanges
    // passes on the wire as well, whether the bus ran ahead of the host (it
    // answers faster than a wire would) or not, so a device's delay started
    // on the bus is over once the host has waited it out; and the bus never
    // falls behind the host. wake() as an exchange starts, rest() as it ends.
    void followHost(const Clock& host);
    void wake();
    void rest();
    std::int64_t resetCount() const { return m_resets; }
    std::int64_t slotCount() const { return m_slots; }

private:
    std::vector<std::shared_ptr<OneWireDevice>> m_devices;
    bool m_shorted = false;
    bool m_noPresence = false;
    bool m_alarming = false;
    std::atomic<std::int64_t> m_timeUs{0};
    const Clock* m_host = nullptr;
    std::int64_t m_hostStartMs = 0;
    std::int64_t m_busStartUs = 0;
    std::int64_t m_restedAtMs = 0;
    std::int64_t m_resets = 0;
    std::int64_t m_slots = 0;
};

} // namespace qv
