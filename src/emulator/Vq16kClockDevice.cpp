#include "emulator/Vq16kClockDevice.h"

#include "platform/Clock.h"

namespace qv {

Vq16kClockDevice::Vq16kClockDevice(const RomBytes& rom, const Clock& clock) : MemoryButton(rom, clock) {
    m_clockSetMs = clock.tickMs();
}

std::uint32_t Vq16kClockDevice::clockSeconds() const {
    return m_clockBase + static_cast<std::uint32_t>((clock().tickMs() - m_clockSetMs) / 1000);
}

void Vq16kClockDevice::setClock(std::uint32_t secs) {
    m_clockBase = secs;
    m_clockSetMs = clock().tickMs();
}

std::uint8_t Vq16kClockDevice::memoryRead(std::uint16_t a) {
    if (a >= Size) return 0xFF;
    if (a >= 0x0203 && a < 0x0207) return static_cast<std::uint8_t>(clockSeconds() >> (8 * (a - 0x0203)));
    return m_mem[a];
}

void Vq16kClockDevice::copied(std::uint16_t address, int count) {
    if (address <= 0x0206 && address + count > 0x0203)
        setClock(static_cast<std::uint32_t>(m_mem[0x0203] | (m_mem[0x0204] << 8) | (m_mem[0x0205] << 16)) |
                 (static_cast<std::uint32_t>(m_mem[0x0206]) << 24));
}

} // namespace qv
