#include "emulator/OneWireBus.h"

#include "platform/Clock.h"

#include <algorithm>

namespace qv {

void OneWireBus::attach(std::shared_ptr<OneWireDevice> device) {
    m_devices.push_back(std::move(device));
}

void OneWireBus::detach(const OneWireDevice* device) {
    std::erase_if(m_devices, [device](const auto& d) { return d.get() == device; });
}

void OneWireBus::idleUntil(std::int64_t us) {
    if (us > m_timeUs) m_timeUs = us;
}

void OneWireBus::followHost(const Clock& host) {
    m_host = &host;
    m_hostStartMs = host.tickMs();
    m_busStartUs = m_timeUs;
    m_restedAtMs = m_hostStartMs;
}

void OneWireBus::wake() {
    if (!m_host) return;
    const std::int64_t hostMs = m_host->tickMs();
    const std::int64_t idled = m_timeUs + (hostMs - m_restedAtMs) * 1000;
    m_timeUs = std::max(idled, m_busStartUs + (hostMs - m_hostStartMs) * 1000);
    m_restedAtMs = hostMs;
}

void OneWireBus::rest() {
    if (m_host) m_restedAtMs = m_host->tickMs();
}

ResetAnswer OneWireBus::reset() {
    m_timeUs += ResetUs;
    ++m_resets;
    if (m_shorted) return ResetAnswer::Short;
    bool presence = false;
    for (const auto& d : m_devices)
        presence = d->busReset() || presence;
    if (!presence || m_noPresence) return ResetAnswer::NoDevice;
    return m_alarming ? ResetAnswer::AlarmingPresence : ResetAnswer::Presence;
}

bool OneWireBus::touchBit(bool bit) {
    m_timeUs += SlotUs;
    ++m_slots;
    if (m_shorted) return false;
    bool line = bit;
    for (const auto& d : m_devices)
        line = d->driveBit() && line;
    for (const auto& d : m_devices)
        d->sampleBit(line);
    return line;
}

} // namespace qv
