#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace qv {

// The nine scratchpad bytes of a ThermoPoint, the last the CRC-8 of the others.
using ThermoScratchpad = std::array<std::uint8_t, 9>;

// What a sound scratchpad holds:
//   Celsius   a temperature (0x28: 1/16 degree, two's complement; 0x10: 1/2
//             degree refined by COUNT_REMAIN and COUNT_PER_C)
//   NoValue   a family-0x10 COUNT_PER_C of 0, or nine zero bytes (a line held low)
//   PowerOn   the 85 degrees a button holds before its first conversion
struct ThermoReading {
    enum class Kind { Celsius, NoValue, PowerOn };
    Kind kind = Kind::NoValue;
    float celsius = 0.0F;
};
ThermoReading decodeThermo(const ThermoScratchpad& pad, std::uint8_t family);

// The reading as the main window's box and the entlisting window's box show it.
QString thermoText11(float celsius);
QString thermoLajstromText1(float celsius);
// The text both boxes show when the button answered without a value.
inline const QString ThermoNoValue = QStringLiteral("  ---------  ");

} // namespace qv
