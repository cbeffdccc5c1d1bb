#include "emulator/EmulatedMaster.h"

#include <thread>

namespace qv {

void EmulatedMaster::setRealTimePace(bool on) {
    m_paced = on;
}

void EmulatedMaster::exchangeStarted() {
    // The time the bus lay idle has passed on the wire too.
    m_bus.catchUp();
    m_exchangeBusStartUs = m_bus.timeUs();
    m_exchangeHostStart = std::chrono::steady_clock::now();
}

void EmulatedMaster::exchangeEnded(bool held) {
    if (held && m_holdUs > 0) m_bus.idle(m_holdUs);
    if (!m_paced) return;
    std::this_thread::sleep_until(m_exchangeHostStart +
                                  std::chrono::microseconds(m_bus.timeUs() - m_exchangeBusStartUs));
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
