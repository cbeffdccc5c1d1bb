/*
 * Models a serial 1-Wire line-driver chip that takes host bytes one at a time through byteIn.
 * byteIn first looks for a master reset, a rate mismatch or a buffer overrun, then passes the byte
 * to data() or command() according to the mode. Each of those returns how long the 1-Wire side
 * stays busy. byteIn uses that time to move the model clock (m_busyUntil) on and to time each
 * reply byte at the chip's line rate through m_replyFree. Until a reset command calibrates the
 * chip, every byte is swallowed without a reply.
 */
#include "emulator/Ds2480bEmulator.h"

#include <algorithm>

namespace qv {
namespace {

constexpr int RateParam = 7;
constexpr int PullUpParam = 3;
constexpr int EndlessPullUp = 7;
constexpr std::int64_t SlotNs = 65'000;
constexpr std::int64_t ResetNs = 1'096'000;
constexpr std::uint8_t BitPulseReply = 0xEC;

// Only the low two bits of the code count, so codes 4 to 7 map like 0 to 3: code 3 gives 115200,
// and code 5 gives 19200.
int baudOfCode(int code) {
    switch (code & 3) {
    case 0:
        return 9600;
    case 1:
        return 19200;
    case 2:
        return 57600;
    default:
        return 115200;
    }
}

} // namespace

Ds2480bEmulator::Ds2480bEmulator(EmulatedMaster& wire) : PtyAdapterEmulator(wire) {
    // chipReset counts itself, so the counter is cleared after it and power-up does not show as a
    // master reset.
    chipReset();
    m_chipResets = 0;
    start();
}

// Leaves the model times, the pull-up count and the overrun count alone; byteIn sets the times
// itself after a master reset.
void Ds2480bEmulator::chipReset() {
    m_baud = 9600;
    m_calibrated = false;
    m_dataMode = false;
    m_escape = false;
    m_accelerator = false;
    m_armed = false;
    m_pulsing = false;
    for (auto& p : m_params)
        p = 0;
    ++m_chipResets;
}

void Ds2480bEmulator::byteIn(std::uint8_t byte, const Line& line, std::vector<std::uint8_t>& out) {
    // Tested before the rate check, because the break byte arrives at 4800 baud and not at the
    // chip's rate.
    if (line.spaceParity || (byte == 0x00 && line.baud == 4800)) {
        chipReset();
        // Both marks move to the arrival time, so the next byte starts at once and is never taken
        // as an overrun.
        m_busyUntil = m_lastStart = line.arrivalNs;
        return;
    }
    if (line.baud != m_baud) return; // garbled on the chip's side
    // m_lastStart is when the previous byte left the buffer for the wire. Example: the wire is
    // busy until 520 us, and byte A arrives at 100 us, so it starts at 520. Byte B then arrives at
    // 300 us, which is before 520, so it is lost.
    if (line.arrivalNs < m_lastStart) {
        // The byte before this one still waits in the buffer.
        ++m_overruns;
        return;
    }
    const std::int64_t start = std::max(line.arrivalNs, m_busyUntil);
    m_lastStart = start;
    if (!m_calibrated) {
        // Only a reset command times the chip; it gets no reply.
        if ((byte & 0xE3) == 0xC1) m_calibrated = true;
        m_busyUntil = start;
        return;
    }
    // Marks where this byte's replies begin, so only those replies are timed below.
    const std::size_t before = out.size();
    wireAt(start);
    std::int64_t busy = 0;
    // The pending pulse reply goes out before any reply that this byte produces. For 0xF1 busy
    // stays 0, so the pulse reply is all it yields.
    if (m_pulsing) {
        // An endless pulse ends with the next byte; 0xF1 does only that.
        m_pulsing = false;
        out.push_back(m_pulseReply);
        if (byte != 0xF1) busy = m_dataMode ? data(byte, out) : command(byte, out);
    } else {
        busy = m_dataMode ? data(byte, out) : command(byte, out);
    }
    m_busyUntil = start + busy;
    // The chip's own times (its longer reset, a strong pull-up) are bus time.
    wireAt(m_busyUntil);
    // Each reply starts when both the line and the work are free, and takes one character time.
    // Example: work done at T, with the line free before T, gives two replies ending at T+c and
    // T+2c.
    for (std::size_t k = before; k < out.size(); ++k) {
        m_replyFree = std::max(m_replyFree, m_busyUntil) + characterNs(m_baud);
        repliedAt(m_replyFree);
    }
}

std::int64_t Ds2480bEmulator::pullUpNs() const {
    // 16.4 ms doubling per step up to 1,048 ms; the endless one is ended by the host.
    static constexpr std::int64_t Ms[] = {16, 65, 131, 262, 524, 1048, 1048, 0};
    // Entry 7 is 0, so an endless pull-up adds no busy time. Setting 2 gives 131 ms, which is
    // 131,000,000 ns.
    return Ms[m_params[PullUpParam] & 7] * 1'000'000;
}

void Ds2480bEmulator::startPulse(std::uint8_t reply, std::int64_t& busyNs, std::vector<std::uint8_t>& out) {
    ++m_pullUps;
    // With an endless duration the reply is held in m_pulseReply until byteIn sees the next byte;
    // a timed pulse adds its length and replies at once.
    if (m_params[PullUpParam] == EndlessPullUp) {
        m_pulsing = true;
        m_pulseReply = reply;
        return;
    }
    busyNs += pullUpNs();
    out.push_back(reply);
}

std::int64_t Ds2480bEmulator::data(std::uint8_t byte, std::vector<std::uint8_t>& out) {
    // After an escape, a second 0xE3 falls through as a data byte 0xE3. Any other byte leaves data
    // mode and runs as a command: 0xE3 0xC1 resets the bus.
    if (m_escape) {
        m_escape = false;
        if (byte != 0xE3) {
            m_dataMode = false;
            return command(byte, out);
        }
    } else if (byte == 0xE3) {
        m_escape = true;
        return 0;
    }
    if (m_accelerator) {
        out.push_back(searchByte(byte));
        return 12 * SlotNs;
    }
    const std::uint8_t read = wire().touchByte(byte);
    out.push_back(read);
    std::int64_t busy = 8 * SlotNs;
    // Bit 1 of the last pulse command arms a pull-up after every data byte. It is counted, and
    // adds time only when its duration is not endless.
    if (m_armed) {
        ++m_pullUps;
        if (m_params[PullUpParam] != EndlessPullUp) busy += pullUpNs();
    }
    return busy;
}

// Bit 2j+1 of the input holds the wanted direction for the j-th of four search bits. Bit 2j of the
// result flags a discrepancy, and bit 2j+1 gives the direction taken. Example: input 0x02 with id
// 0 and cmp 0 is a discrepancy, so direction 1 is taken and the first pair gives 0x03.
std::uint8_t Ds2480bEmulator::searchByte(std::uint8_t in) {
    std::uint8_t back = 0;
    for (int j = 0; j < 4; ++j) {
        const bool wanted = (in >> (2 * j + 1)) & 1;
        const bool id = wire().touchBit(true);
        const bool cmp = wire().touchBit(true);
        const bool discrepancy = id == cmp;
        const bool dir = discrepancy ? wanted : id;
        wire().touchBit(dir);
        if (discrepancy) back |= static_cast<std::uint8_t>(1 << (2 * j));
        if (dir) back |= static_cast<std::uint8_t>(1 << (2 * j + 1));
    }
    return back;
}

std::int64_t Ds2480bEmulator::command(std::uint8_t cmd, std::vector<std::uint8_t>& out) {
    // Bit 7 clear means configuration, and bit 0 clear is ignored. Example: 0x71 sets parameter 7
    // to 0, which is 9600 baud, and echoes 0x70. 0x07 reads parameter 3 and replies with its value
    // shifted left one place.
    if (!(cmd & 0x80)) {
        if (!(cmd & 1)) return 0;
        const int param = (cmd >> 4) & 7;
        if (param == 0) { // read
            const int which = (cmd >> 1) & 7;
            out.push_back(static_cast<std::uint8_t>(m_params[which] << 1));
            return 0;
        }
        m_params[param] = static_cast<std::uint8_t>((cmd >> 1) & 7);
        out.push_back(static_cast<std::uint8_t>(cmd & 0xFE));
        // The rate changes after the echo is queued, and byteIn times replies with m_baud only
        // after command returns, so the echo crosses at the new rate.
        if (param == RateParam) m_baud = baudOfCode(m_params[param]);
        return 0;
    }
    if (cmd == 0xE1) {
        m_dataMode = true;
        return 0;
    }
    // In command mode 0xE3 is no escape and does nothing.
    if (cmd == 0xE3 || cmd == 0xF1) return 0; // 0xF1 with no pulse running: nothing
    std::int64_t busy = 0;
    // Bits 7-5 choose the command family.
    switch (cmd & 0xE0) {
    case 0xE0: // pulse
        m_armed = (cmd & 0x02) != 0;
        startPulse(static_cast<std::uint8_t>(cmd & 0xFE), busy, out);
        return busy;
    case 0xC0: {
        const ResetAnswer a = wire().reset();
        // Any answer other than the three named ones reports code 3.
        std::uint8_t rr = 3;
        if (a == ResetAnswer::Short) rr = 0;
        if (a == ResetAnswer::Presence) rr = 1;
        if (a == ResetAnswer::AlarmingPresence) rr = 2;
        out.push_back(static_cast<std::uint8_t>(0xCC | rr));
        return ResetNs;
    }
    case 0x80: {
        // Bit 4 is the bit written. Reading a 1 sets both low bits, so 0x91 answers 0x93; with bit
        // 1 set, a pull-up follows with its own 0xEC reply.
        const bool bit = wire().touchBit((cmd & 0x10) != 0);
        out.push_back(static_cast<std::uint8_t>((cmd & 0xFC) | (bit ? 3 : 0)));
        busy = SlotNs;
        if (cmd & 0x02) startPulse(BitPulseReply, busy, out);
        return busy;
    }
    case 0xA0:
        // Bit 4 switches the search accelerator on or off for later data bytes, with no reply.
        m_accelerator = (cmd & 0x10) != 0;
        return 0;
    default:
        return 0;
    }
}

} // namespace qv
