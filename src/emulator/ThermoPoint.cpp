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
    // The alarm compares the register's whole degrees (bits 11..4, or 8..1
    // on family 0x10), rounded down as an arithmetic shift does: -0.5 is -1.
    int whole = 0;
    if (m_family28) {
        const auto raw = static_cast<std::int16_t>(std::lround(m_celsius * 16.0));
        m_pad[0] = static_cast<std::uint8_t>(raw);
        m_pad[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(raw) >> 8);
        whole = raw >> 4;
    } else {
        // The reading in half degrees, to the nearest; the register without
        // its half-degree bit (TEMP_READ) and COUNT_REMAIN of 16 per degree
        // give the finer value as TEMP_READ - 0.25 + (16 - COUNT_REMAIN) / 16.
        const auto halves = static_cast<std::int16_t>(std::floor(m_celsius * 2.0 + 0.5));
        whole = halves >> 1;
        int remain = 16 - static_cast<int>(std::lround((m_celsius - whole + 0.25) * 16.0));
        remain = remain < 0 ? 0 : (remain > 16 ? 16 : remain);
        m_pad[0] = static_cast<std::uint8_t>(halves);
        m_pad[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(halves) >> 8);
        m_pad[6] = static_cast<std::uint8_t>(remain);
        m_pad[7] = 0x10;
    }
    // As the makers give it: the DS18B20 alarms at TH and above, the DS18S20
    // only above TH; both at TL and below. The flag holds until the next
    // conversion, whatever TH and TL become meanwhile.
    const int th = static_cast<std::int8_t>(m_pad[2]);
    const int tl = static_cast<std::int8_t>(m_pad[3]);
    m_alarm = (m_family28 ? whole >= th : whole > th) || whole <= tl;
    seal();
}

const std::array<std::uint8_t, 9>& ThermoPoint::scratchpad() {
    finishConversion();
    return m_pad;
}

bool ThermoPoint::alarming() {
    finishConversion();
    return m_alarm;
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
