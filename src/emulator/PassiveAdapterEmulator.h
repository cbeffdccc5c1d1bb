#pragma once

#include "emulator/PtyAdapterEmulator.h"
#include "platform/tmex/OneWireMaster.h"

namespace qv {

// A DS9097E passive adapter on a pseudo-terminal, in front of the emulated
// bus through `wire`. The adapter only joins the serial line to the 1-Wire
// line, so what comes back is what the bus did to each byte:
//   9600 baud:    a byte is a reset pulse: it comes back unchanged with no
//                 presence, 0xE0 with a presence pulse, 0x00 when shorted;
//   115,200 baud: a byte is one slot: 0xFF writes 1 or reads (back 0xFF for
//                 a 1, 0xFE when a device held the line low), anything
//                 else writes 0 and comes back 0x00.
// Bytes at other rates come back as sent, as a loop without a bus would.
// A byte takes its ten bits on the line (1.04 ms at 9600 baud, 86.8 us at
// 115,200), longer than the reset (960 us) or the slot (65 us) it makes.
class PassiveAdapterEmulator final : public PtyAdapterEmulator {
public:
    explicit PassiveAdapterEmulator(EmulatedMaster& wire) : PtyAdapterEmulator(wire) { start(); }
    ~PassiveAdapterEmulator() override { stop(); }

protected:
    void byteIn(std::uint8_t byte, const Line& line, std::vector<std::uint8_t>& out) override;
};

} // namespace qv
