#pragma once

#include "emulator/OneWireDevice.h"

#include <array>
#include <cstdint>

namespace qv {

// A ThermoPoint temperature button: family 0x28 (12-bit reading in 1/16 °C,
// configuration byte, conversion time by resolution) or family 0x10 (1/2 °C
// reading with COUNT_REMAIN and COUNT_PER_C, 750 ms conversion).
//   0x44 Convert T     read slots give 0 while converting, then 1
//   0xBE Read Scratchpad: 9 bytes, the last the CRC-8 of the others
//   0x4E Write Scratchpad: TH, TL (and the configuration on 0x28)
//   0x48 Copy Scratchpad to EEPROM (busy 10 ms), 0xB8 Recall, 0xB4 power supply
// It powers up reading 85 °C with no alarm. Each conversion sets the alarm
// flag (the alarm search's answer) from the reading's whole degrees: at TL or
// below, and at TH or above (family 0x28) or above TH (family 0x10).
class ThermoPoint final : public OneWireDevice {
public:
    ThermoPoint(const RomBytes& rom, const Clock& clock);

    // The temperature the next conversion measures.
    void setTemperature(double celsius) { m_celsius = celsius; }
    const std::array<std::uint8_t, 9>& scratchpad();
    std::uint8_t eepromTH() const { return m_eeprom[0]; }
    std::uint8_t eepromTL() const { return m_eeprom[1]; }
    std::uint8_t eepromConfig() const { return m_eeprom[2]; }
    int conversions() const { return m_conversions; }
    int eepromWrites() const { return m_eepromWrites; }
    int conversionMs() const;
    // Fault: every conversion takes this much longer (a button that hangs busy).
    void setExtraBusyMs(int ms) { m_extraBusyMs = ms; }
    bool alarming() override;

private:
    void selected() override;
    std::uint8_t nextByte() override;
    void byteDone(std::uint8_t line) override;
    void finishConversion();
    void seal();
    bool busy() const;

    bool m_family28;
    double m_celsius = 20.0;
    std::array<std::uint8_t, 9> m_pad{};
    std::array<std::uint8_t, 3> m_eeprom{};
    std::uint8_t m_cmd = 0;
    int m_index = 0;
    std::int64_t m_busyUntilMs = -1;
    bool m_converting = false;
    bool m_alarm = false;
    int m_conversions = 0;
    int m_eepromWrites = 0;
    int m_extraBusyMs = 0;
};

} // namespace qv
