#pragma once

#include "emulator/PtyAdapterEmulator.h"
#include "platform/tmex/OneWireMaster.h"

#include <atomic>

namespace qv {

// A DS9097U (DS2480B line driver) on a pseudo-terminal, driving the
// emulated bus through `wire`. It powers up, and comes back from a master
// reset, at 9600 baud in command mode, waiting for the timing byte 0xC1.
//
//   command mode: 0xE1 data mode; reset 110xSS01 -> 110011RR; bit
//                 100VSSP1 -> its upper six bits and 00 or 11, and with P
//                 a strong pull-up after the slot that ends with a pulse
//                 response byte 0xEC; search accelerator 101ASS01 (no
//                 reply); pulse 111V11A1 (A: pull-up after every data
//                 byte) -> its byte with bit 0 clear when the pulse ends;
//                 0xF1 ends a pulse of endless duration (no reply of its
//                 own, and nothing at all when no pulse runs); configuration
//                 write 0PPPVVV1 -> 0PPPVVV0, read 0000PPP1 -> 0000VVV0
//                 (PPP 011 the pull-up duration, 111 endless; 111 the line
//                 rate, 011 115,200).
//   data mode:    0xE3 then a command byte: back to command mode; 0xE3 0xE3
//                 is a data byte 0xE3; each data byte is eight slots (four
//                 search bits with the accelerator on) and comes back read.
//
// The chip takes in one byte while the 1-Wire side works on the one before
// it: a byte that arrives while that buffer is still full is lost, as on
// the chip, so a program that sends faster than the wire goes loses bytes
// (and then waits for replies that never come). Times: a slot 65 us, a
// reset 1,096 us (512 low, 584 high), a search byte twelve slots; a reply
// crosses the line at the chip's rate once the work it answers is done.
//
// Master reset: a 0x00 that arrives at 4800 baud (what a break looks like
// to the chip, and all a pseudo-terminal can carry), or any byte sent with
// a space parity bit (which a pseudo-terminal drops, so it is seen only
// where the line settings keep it). A 0x00 at the chip's own rate is an ordinary
// (ignored) byte. The rate change answers at the new rate.
class Ds2480bEmulator final : public PtyAdapterEmulator {
public:
    explicit Ds2480bEmulator(EmulatedMaster& wire);
    ~Ds2480bEmulator() override { stop(); }

    int chipBaud() const { return m_baud; }
    int chipResets() const { return m_chipResets; }
    // Strong pull-ups run (after a data byte or a single bit) since made.
    int pullUps() const { return m_pullUps; }
    // Bytes lost because they came while the chip's buffer was full.
    int overruns() const { return m_overruns; }

protected:
    void byteIn(std::uint8_t byte, const Line& line, std::vector<std::uint8_t>& out) override;

private:
    void chipReset();
    // Each returns the 1-Wire time of what it did, in nanoseconds.
    std::int64_t command(std::uint8_t cmd, std::vector<std::uint8_t>& out);
    std::int64_t data(std::uint8_t byte, std::vector<std::uint8_t>& out);
    std::uint8_t searchByte(std::uint8_t in);
    std::int64_t pullUpNs() const;
    void startPulse(std::uint8_t reply, std::int64_t& busyNs, std::vector<std::uint8_t>& out);

    std::atomic<int> m_baud{9600};
    bool m_calibrated = false;
    bool m_dataMode = false;
    bool m_escape = false;
    bool m_accelerator = false;
    bool m_armed = false;
    bool m_pulsing = false;
    std::uint8_t m_pulseReply = 0;
    std::uint8_t m_params[8] = {};
    std::atomic<int> m_chipResets{0};
    int m_pullUps = 0;
    std::atomic<int> m_overruns{0};
    // Model times (ns): when the 1-Wire side is done with its byte, when the
    // byte last taken started (until then it sits in the buffer), and when
    // the reply line is free.
    std::int64_t m_busyUntil = 0;
    std::int64_t m_lastStart = 0;
    std::int64_t m_replyFree = 0;
};

} // namespace qv
