#include "emulator/EmulatedMaster.h"

#include <algorithm>

namespace qv {

namespace {

// How far real time may run ahead of the paced traffic and be made up later
// (a sleep that overslept, an exchange the host was slower at than the
// wire): a little, or an idle spell would let the next transfer run unpaced.
constexpr std::int64_t PaceSlackUs = 5'000;

} // namespace

void EmulatedMaster::setRealTimePace(bool on, PaceClock& clock) {
    m_paced = on;
    m_pace = &clock;
    m_dueUs = m_restedUs = clock.nowUs();
}

void EmulatedMaster::exchangeStarted() {
    m_bus.wake();
    m_exchangeBusStartUs = m_bus.timeUs();
    if (!m_paced) return;
    const std::int64_t now = m_pace->nowUs();
    m_dueUs = std::max(m_dueUs + (now - m_restedUs), now - PaceSlackUs);
}

void EmulatedMaster::exchangeEnded(bool held) {
    if (held && m_holdUs > 0) m_bus.idle(m_holdUs);
    if (m_paced) {
        // Sleep only while the traffic is ahead of real time.
        m_dueUs += m_bus.timeUs() - m_exchangeBusStartUs;
        if (m_dueUs > m_pace->nowUs()) m_pace->sleepUntilUs(m_dueUs);
        m_restedUs = m_pace->nowUs();
    }
    m_bus.rest();
}

ResetAnswer EmulatedMaster::reset() {
    Exchange e(*this);
    m_threads.note();
    return m_bus.reset();
}

bool EmulatedMaster::touchBit(bool bit) {
    Exchange e(*this, false);
    m_threads.note();
    return m_bus.touchBit(bit);
}

std::uint8_t EmulatedMaster::touchByte(std::uint8_t out) {
    Exchange e(*this);
    return OneWireMaster::touchByte(out);
}

std::size_t EmulatedMaster::block(std::span<std::uint8_t> bytes) {
    Exchange e(*this);
    m_threads.note();
    std::size_t n = bytes.size();
    if (m_cutAfter >= 0) {
        n = std::min(n, static_cast<std::size_t>(m_cutAfter));
        m_cutAfter = -1;
    }
    // Slot by slot on the bus, as one exchange.
    for (std::size_t k = 0; k < n; ++k)
        bytes[k] = touchByte(bytes[k]);
    return n;
}

void EmulatedMaster::writeAhead(std::span<const std::uint8_t> bytes) {
    Exchange e(*this);
    for (std::uint8_t b : bytes)
        touchByte(b);
}

} // namespace qv
