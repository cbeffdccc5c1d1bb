#include "emulator/ThermoPoint.h"

#include "core/Crc.h"
#include "platform/Clock.h"

#include <cmath>

namespace qv {

ThermoPoint::ThermoPoint(const RomBytes& rom, const Clock& clock)
    : OneWireDevice(rom, clock), m_family28(rom[0] == 0x28) {
    m_eeprom = {0x4B, 0x46, 0x7F};
    if (m_family28)
        m_pad = {0x50, 0x05, m_eeprom[0], m_eeprom[1], m_eeprom[2], 0xFF, 0x0C, 0x10, 0};
    else
        m_pad = {0xAA, 0x00, m_eeprom[0], m_eeprom[1], 0xFF, 0xFF, 0x0C, 0x10, 0};
    seal();
}

void ThermoPoint::seal() {
    m_pad[8] = crc8(std::span<const std::uint8_t>(m_pad.data(), 8));
}

int ThermoPoint::conversionMs() const {
    if (!m_family28) return 750;
    switch ((m_pad[4] >> 5) & 3) {
    case 0:
        return 94;
    case 1:
        return 188;
    case 2:
        return 375;
    default:
        return 750;
    }
}

bool ThermoPoint::busy() const {
    return m_busyUntilMs >= 0 && clock().tickMs() < m_busyUntilMs;
}

void ThermoPoint::finishConversion() {
    if (!m_converting || busy()) return;
    m_converting = false;
    if (m_family28) {
        const auto raw = static_cast<std::int16_t>(std::lround(m_celsius * 16.0));
        m_pad[0] = static_cast<std::uint8_t>(raw);
        m_pad[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(raw) >> 8);
    } else {
        // Half degrees below the reading, the rest in COUNT_REMAIN of 16 per degree.
        const double whole = std::floor(m_celsius);
        const auto raw = static_cast<std::int16_t>(whole * 2);
        int remain = 16 - static_cast<int>(std::lround((m_celsius - whole + 0.25) * 16.0));
        remain = remain < 0 ? 0 : (remain > 16 ? 16 : remain);
        m_pad[0] = static_cast<std::uint8_t>(raw);
        m_pad[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(raw) >> 8);
        m_pad[6] = static_cast<std::uint8_t>(remain);
        m_pad[7] = 0x10;
    }
    seal();
}

const std::array<std::uint8_t, 9>& ThermoPoint::scratchpad() {
    finishConversion();
    return m_pad;
}

bool ThermoPoint::alarming() const {
    const auto reading = static_cast<std::int16_t>(m_pad[0] | (m_pad[1] << 8));
    const int degrees = m_family28 ? reading / 16 : reading / 2;
    return degrees > static_cast<std::int8_t>(m_pad[2]) || degrees < static_cast<std::int8_t>(m_pad[3]);
}

void ThermoPoint::selected() {
    m_cmd = 0;
    m_index = 0;
}

std::uint8_t ThermoPoint::nextByte() {
    switch (m_cmd) {
    case 0x44:
    case 0x48:
        return busy() ? 0x00 : 0xFF;
    case 0xBE:
        finishConversion();
        return m_index < 9 ? m_pad[static_cast<std::size_t>(m_index)] : 0xFF;
    default:
        return 0xFF;
    }
}

void ThermoPoint::byteDone(std::uint8_t line) {
    if (m_cmd == 0) {
        finishConversion();
        m_cmd = line;
        m_index = 0;
        switch (line) {
        case 0x44:
            m_converting = true;
            m_busyUntilMs = clock().tickMs() + conversionMs() + m_extraBusyMs;
            ++m_conversions;
            break;
        case 0x48:
            m_eeprom = {m_pad[2], m_pad[3], m_family28 ? m_pad[4] : std::uint8_t{0xFF}};
            ++m_eepromWrites;
            m_busyUntilMs = clock().tickMs() + 10;
            break;
        case 0xB8:
            m_pad[2] = m_eeprom[0];
            m_pad[3] = m_eeprom[1];
            if (m_family28) m_pad[4] = m_eeprom[2];
            seal();
            break;
        default:
            break;
        }
        return;
    }
    const int index = m_index++;
    if (m_cmd == 0x4E) {
        if (index == 0) m_pad[2] = line;
        if (index == 1) m_pad[3] = line;
        if (index == 2 && m_family28) m_pad[4] = static_cast<std::uint8_t>((line & 0x60) | 0x1F);
        seal();
    }
}

} // namespace qv
