/*
 * Turns a ThermoPoint's nine scratchpad bytes into a reading and formats it for the two display
 * boxes. decodeThermo rules out an all-zero pad first, then a power-on value, and only then
 * converts by family.
 */
#include "onewire/ThermoReading.h"

#include "core/Format.h"

#include <algorithm>

namespace qv {
namespace {

// What a button holds between power-up and its first conversion.
bool powerOnReading(const ThermoScratchpad& pad, std::uint8_t family) {
    return family == 0x28 ? pad[0] == 0x50 && pad[1] == 0x05 : pad[0] == 0xAA && pad[1] == 0x00;
}

} // namespace

ThermoReading decodeThermo(const ThermoScratchpad& pad, std::uint8_t family) {
    using Kind = ThermoReading::Kind;
    const int raw = pad[1] * 256 + pad[0];
    if (std::all_of(pad.begin(), pad.end(), [](std::uint8_t b) { return b == 0; })) return {Kind::NoValue};
    if (powerOnReading(pad, family)) return {Kind::PowerOn};
    // Adding 55 degrees makes the two's-complement reading non-negative.
    if (family == 0x28)
        return {Kind::Celsius, static_cast<float>(static_cast<double>((raw + 880) % 65536) / 16.0 - 55.0)};
    const int d = pad[7];
    if (d == 0) return {Kind::NoValue};
    // Family 0x10: +110 is 55*2 and the result is halved and truncated. The count bytes then
    // refine it: pad 0x32 0x00 with pad[6]=12 and pad[7]=16 gives 80 - 0.25 + 4/16 - 55 = 25.0. A
    // pad[7] of 0 is returned as NoValue above, which keeps the division from running.
    const double halves = static_cast<double>(vb::Fix(((raw + 110) % 65536) / 2.0));
    return {Kind::Celsius, static_cast<float>(halves - 0.25 + static_cast<double>(d - pad[6]) / d - 55.0)};
}

QString thermoText11(float celsius) {
    return vb::Format(celsius, QStringLiteral("  00.0°; -00.0°;   0.0°;  ---  "));
}

QString thermoLajstromText1(float celsius) {
    return vb::Format(celsius, QStringLiteral(" 00.0°C;-00.0°C;  0.0°C; ---  "));
}

} // namespace qv
