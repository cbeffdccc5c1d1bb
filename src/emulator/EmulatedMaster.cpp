#include "emulator/EmulatedMaster.h"

#include <thread>

namespace qv {

void EmulatedMaster::setRealTimePace(bool on) {
    m_paced = on;
    m_paceBusStartUs = m_bus.timeUs();
    m_paceHostStart = std::chrono::steady_clock::now();
}

void EmulatedMaster::pace() {
    if (!m_paced) return;
    const auto due = m_paceHostStart + std::chrono::microseconds(m_bus.timeUs() - m_paceBusStartUs);
    std::this_thread::sleep_until(due);
}

ResetAnswer EmulatedMaster::reset() {
    m_threads.note();
    const ResetAnswer r = m_bus.reset();
    pace();
    return r;
}

bool EmulatedMaster::touchBit(bool bit) {
    m_threads.note();
    const bool r = m_bus.touchBit(bit);
    pace();
    return r;
}

std::size_t EmulatedMaster::block(std::span<std::uint8_t> bytes) {
    m_threads.note();
    std::size_t n = bytes.size();
    if (m_cutAfter >= 0) {
        n = std::min(n, static_cast<std::size_t>(m_cutAfter));
        m_cutAfter = -1;
    }
    // Slot by slot on the bus, paced once for the whole block.
    const bool paced = m_paced;
    m_paced = false;
    for (std::size_t k = 0; k < n; ++k)
        bytes[k] = touchByte(bytes[k]);
    m_paced = paced;
    pace();
    return n;
}

void EmulatedMaster::writeAhead(std::span<const std::uint8_t> bytes) {
    const bool paced = m_paced;
    m_paced = false;
    for (std::uint8_t b : bytes)
        touchByte(b);
    m_paced = paced;
    pace();
}

} // namespace qv
