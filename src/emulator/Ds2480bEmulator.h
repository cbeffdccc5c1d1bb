#pragma once

#include "emulator/PtyAdapterEmulator.h"
#include "platform/tmex/OneWireMaster.h"

namespace qv {

// A DS9097U (DS2480B line driver) on a pseudo-terminal, driving the
// emulated bus through `wire`. It powers up, and comes back from a reset, at
// 9600 baud in command mode, waiting for the timing byte 0xC1.
//
//   command mode: 0xE1 data mode; reset 110xSS01 -> 110011RR; bit
//                 100VSSP1 -> its upper six bits and 00 or 11; search
//                 accelerator 101ASS01 (no reply); pulse 111011A1 (armed
//                 pull-up after each byte), 0xF1 ends a pulse -> 111011A0;
//                 configuration write 0PPPVVV1 -> 0PPPVVV0, read 0000PPP1
//                 -> 0000VVV0 (PPP 111 is the line rate, 011 115,200).
//   data mode:    0xE3 then a command byte: back to command mode; 0xE3 0xE3
//                 is a data byte 0xE3; each data byte is eight slots (four
//                 search bits with the accelerator on) and comes back read.
// A 0x00 byte in command mode, or at another rate than the chip's, is taken
// as the chip's reset: on a wire it comes as the long low of a break or of
// a 0x00 at 4800 baud, which a pseudo-terminal cannot show. The rate change answers at the new rate and
// is taken whatever rate it came at, as the program switches its end right
// after sending it.
class Ds2480bEmulator final : public PtyAdapterEmulator {
public:
    explicit Ds2480bEmulator(OneWireMaster& wire);
    ~Ds2480bEmulator() override { stop(); }

    int chipBaud() const { return m_baud; }
    int chipResets() const { return m_chipResets; }
    // The strong pull-up ran after a byte (pull-ups since the emulator was made).
    int pullUps() const { return m_pullUps; }

protected:
    void byteIn(std::uint8_t byte, int baud, std::vector<std::uint8_t>& out) override;

private:
    void chipReset();
    void command(std::uint8_t cmd, std::vector<std::uint8_t>& out);
    void data(std::uint8_t byte, std::vector<std::uint8_t>& out);
    std::uint8_t searchByte(std::uint8_t in);

    OneWireMaster& m_wire;
    int m_baud = 9600;
    bool m_calibrated = false;
    bool m_dataMode = false;
    bool m_escape = false;
    bool m_accelerator = false;
    bool m_armed = false;
    bool m_pulsing = false;
    std::uint8_t m_pulseReply = 0;
    std::uint8_t m_params[8] = {};
    int m_chipResets = 0;
    int m_pullUps = 0;
};

} // namespace qv
