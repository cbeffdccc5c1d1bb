#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "core/RomId.h"
#include "onewire/CollectorLink.h"
#include "onewire/ThermoReading.h"
#include "onewire/TmexFrame.h"
#include "platform/Clock.h"

#include <cmath>

namespace qv {
namespace {

constexpr std::uint32_t LightGrey = 0xE0E0E0;
constexpr std::uint8_t ConvertT = 0x44;
constexpr std::uint8_t CopyToEeprom = 0x48;
constexpr std::uint8_t WritePad = 0x4E;
constexpr std::uint8_t ReadPad = 0xBE;
constexpr std::uint8_t RecallEeprom = 0xB8;
constexpr std::uint8_t ReadPowerSupply = 0xB4;
constexpr std::uint8_t Config10Bit = 0x3F;
constexpr int MaxPolls = 32000;

bool thermoIdSound(const QString& RomID) {
    return romIdSound(RomID, 0x28) || romIdSound(RomID, 0x10);
}

// Writes reach only the button the polling tick met.
bool thermoWriteTarget(const CollectorLink& link, const QString& RomID) {
    return thermoIdSound(RomID) && RomID.compare(link.ow.Thermo_ROM, Qt::CaseInsensitive) == 0;
}

std::uint8_t familyOf(const CollectorLink& link) {
    return static_cast<std::uint8_t>(link.ow.ROM_Buf[0] & 0xFF);
}

// Read Scratchpad after a fresh selection; true when its CRC-8 holds.
bool readScratchpad(TmexSession& s, ThermoScratchpad& pad) {
    s.access();
    s.touch(ReadPad);
    for (auto& b : pad)
        b = s.read();
    return crc8(pad) == 0;
}

// Until the time of day, rounded to the whole second, has passed by one
// second: 0.5 s to 1.5 s. Measured as a span, so midnight does not stop it.
int secondTurnMs(const Clock& clock) {
    const double now = clock.now().time().msecsSinceStartOfDay() / 1000.0;
    const double t = vb::RoundHalfEven(now);
    return static_cast<int>(std::floor((t + 1.0 - now) * 1000.0)) + 1;
}

// A command that keeps the button busy (a conversion, a copy to EEPROM):
// sent, waited for, then polled until the button lets the line go.
//   1 done, 0 no session or still busy at the end, -1 no answer.
std::int16_t busyCommand(CollectorLink& link, TmexSession& s, std::uint8_t command) {
    if (s.touch(command) == 0) return -1;
    link.view.holdMs(secondTurnMs(link.clock));
    bool idle = false;
    for (int k = 0; k < MaxPolls && !idle; ++k)
        idle = s.read() == 0xFF;
    // A button still busy has no new value (or no copy) to give.
    if (!idle) return 0;
    return s.access() != 0 ? 1 : -1;
}

} // namespace

std::int16_t Start_Thermo_Conversion(CollectorLink& link, const QString& RomID) {
    if (!thermoIdSound(RomID)) return 0;
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    if (s.access() == 0) return -1;
    return busyCommand(link, s, ConvertT);
}

std::int16_t Read_Thermo_Temperature(CollectorLink& link, const QString& RomID) {
    if (!thermoIdSound(RomID)) return 0;
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    s.access(); // a button that did not answer fails the check after the read
    ThermoScratchpad pad{};
    s.touch(ReadPad);
    for (auto& b : pad)
        b = s.read();
    if (s.access() == 0) return 0;
    s.touch(ReadPowerSupply);
    s.read(); // the power supply answer: not used
    s.end();
    if (crc8(pad) != 0) {
        link.view.setText11(QString(), LightGrey);
        return 0;
    }
    const ThermoReading r = decodeThermo(pad, familyOf(link));
    if (r.kind != ThermoReading::Kind::Celsius) {
        link.view.setText11(ThermoNoValue, LightGrey);
        link.view.setLajstromText1(ThermoNoValue, LightGrey);
        // A power-on reading means no conversion ran: not a reading at all.
        return r.kind == ThermoReading::Kind::PowerOn ? 0 : 1;
    }
    link.view.setText11(thermoText11(r.celsius), Colour::WindowBackground);
    link.view.setLajstromText1(thermoLajstromText1(r.celsius), Colour::WindowBackground);
    return 1;
}

std::int16_t ThermoPoint_Write_Scratchpad(CollectorLink& link, const QString& RomID, std::uint8_t TH,
                                          std::uint8_t TL) {
    if (!thermoWriteTarget(link, RomID)) return 0;
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    s.access();
    const bool family28 = familyOf(link) == 0x28;
    s.touch(WritePad);
    s.touch(TH);
    s.touch(TL);
    if (family28) s.touch(Config10Bit);
    // Read back: the copy that may follow takes the scratchpad as it stands.
    ThermoScratchpad pad{};
    if (!readScratchpad(s, pad)) return 0;
    if (pad[2] != TH || pad[3] != TL || (family28 && pad[4] != Config10Bit)) return 0;
    return s.successTest();
}

std::int16_t ThermoPoint_Copy_Scratchpad(CollectorLink& link, const QString& RomID) {
    if (!thermoWriteTarget(link, RomID)) return 0;
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    if (s.access() == 0) return -1;
    const bool family28 = familyOf(link) == 0x28;
    ThermoScratchpad wanted{};
    if (!readScratchpad(s, wanted)) return 0;
    // EEPROM wears: recall what it holds and copy only when that differs.
    s.access();
    s.touch(RecallEeprom);
    for (int k = 0; k < MaxPolls && s.read() == 0; ++k) {
    }
    ThermoScratchpad stored{};
    if (!readScratchpad(s, stored)) return 0;
    const int settings = family28 ? 3 : 2;
    if (std::equal(wanted.begin() + 2, wanted.begin() + 2 + settings, stored.begin() + 2))
        return s.access() != 0 ? 1 : -1;
    // The recall overwrote the scratchpad's settings: put them back, check, copy.
    s.access();
    s.touch(WritePad);
    for (int k = 0; k < settings; ++k)
        s.touch(wanted[static_cast<std::size_t>(2 + k)]);
    ThermoScratchpad check{};
    if (!readScratchpad(s, check) ||
        !std::equal(wanted.begin() + 2, wanted.begin() + 2 + settings, check.begin() + 2))
        return 0;
    if (s.access() == 0) return -1;
    return busyCommand(link, s, CopyToEeprom);
}

} // namespace qv
