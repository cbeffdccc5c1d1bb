#include "emulator/OneWireDevice.h"

#include "core/Crc.h"

namespace qv {

RomBytes makeRomBytes(std::uint8_t family, std::uint64_t serial48) {
    RomBytes rom{};
    rom[0] = family;
    for (std::size_t k = 0; k < 6; ++k)
        rom[k + 1] = static_cast<std::uint8_t>(serial48 >> (8 * k));
    rom[7] = crc8(std::span<const std::uint8_t>(rom.data(), 7));
    return rom;
}

OneWireDevice::OneWireDevice(const RomBytes& rom, const Clock& clock) : m_rom(rom), m_clock(clock) {}

bool OneWireDevice::busReset() {
    if (m_gone) return false;
    m_mode = Mode::RomCommand;
    m_bit = 0;
    m_sub = 0;
    m_shift = 0;
    return true;
}

void OneWireDevice::romCommand(std::uint8_t cmd) {
    m_bit = 0;
    m_sub = 0;
    m_shift = 0;
    switch (cmd) {
    case 0x33:
    case 0x0F:
        m_mode = Mode::ReadRom;
        break;
    case 0x55:
        m_mode = Mode::MatchRom;
        break;
    case 0xCC:
        m_mode = Mode::Function;
        selected();
        break;
    case 0xF0:
        m_mode = Mode::SearchRom;
        break;
    case 0xEC:
        m_mode = alarming() ? Mode::SearchRom : Mode::Asleep;
        break;
    default:
        m_mode = Mode::Asleep;
        break;
    }
}

bool OneWireDevice::driveBit() {
    if (m_gone) return true;
    switch (m_mode) {
    case Mode::ReadRom:
        return romBit(m_bit);
    case Mode::SearchRom:
        if (m_sub == 0) return romBit(m_bit);
        if (m_sub == 1) return !romBit(m_bit);
        return true;
    case Mode::Function:
        if (m_bit == 0) {
            m_out = nextByte();
            if (m_flipAt == 0) m_out ^= m_flipMask;
        }
        return ((m_out >> m_bit) & 1) != 0;
    default:
        return true;
    }
}

void OneWireDevice::sampleBit(bool line) {
    if (m_gone) return;
    switch (m_mode) {
    case Mode::Asleep:
        return;
    case Mode::RomCommand:
        if (line) m_shift |= static_cast<std::uint8_t>(1 << m_bit);
        if (++m_bit == 8) romCommand(m_shift);
        return;
    case Mode::ReadRom:
        if (++m_bit == 64) {
            m_mode = Mode::Function;
            m_bit = 0;
            selected();
        }
        return;
    case Mode::MatchRom:
        if (line != romBit(m_bit)) {
            m_mode = Mode::Asleep;
            return;
        }
        if (++m_bit == 64) {
            m_mode = Mode::Function;
            m_bit = 0;
            selected();
        }
        return;
    case Mode::SearchRom:
        if (m_sub < 2) {
            ++m_sub;
            return;
        }
        m_sub = 0;
        if (line != romBit(m_bit)) {
            m_mode = Mode::Asleep;
            return;
        }
        if (++m_bit == 64) {
            m_mode = Mode::Function;
            m_bit = 0;
            selected();
        }
        return;
    case Mode::Function:
        if (line) m_shift |= static_cast<std::uint8_t>(1 << m_bit);
        if (++m_bit < 8) return;
        {
            const std::uint8_t byte = m_shift;
            m_bit = 0;
            m_shift = 0;
            if (m_flipAt >= 0) --m_flipAt;
            byteDone(byte);
            if (m_goneAfter > 0 && --m_goneAfter == 0) m_gone = true;
        }
        return;
    }
}

} // namespace qv
