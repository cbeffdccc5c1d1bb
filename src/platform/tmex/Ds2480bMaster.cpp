#include "platform/tmex/Ds2480bMaster.h"

#include "platform/tmex/Tmex.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace qv {
namespace {

// Command mode bytes. Resets, bits and the accelerator run at the flexible
// speed, so the slew rate and slot timings of the detect apply on long lines.
constexpr std::uint8_t DataMode = 0xE1;
constexpr std::uint8_t CommandMode = 0xE3;
constexpr std::uint8_t ResetFlex = 0xC5;     // 110 0 01 01
constexpr std::uint8_t BitFlex = 0x85;       // 100 V 01 0 1
constexpr std::uint8_t SearchOnFlex = 0xB5;  // 101 1 01 01
constexpr std::uint8_t SearchOffFlex = 0xA5; // 101 0 01 01
constexpr std::uint8_t PulseArm = 0xEF;      // strong pull-up after every byte
constexpr std::uint8_t PulseDisarm = 0xED;
constexpr std::uint8_t PulseStop = 0xF1;
constexpr std::uint8_t PullUpEndless = 0x3F; // write strong pull-up duration: 111
constexpr std::uint8_t RateTo115200 = 0x77;  // write RBR: 011
constexpr std::uint8_t ReadRate = 0x0F;      // read RBR

// Slew rate 1.37 V/us, write-1 low time 10 us, sample offset 8 us, read
// the line rate, one bit read at standard speed; and their replies.
constexpr std::array<std::uint8_t, 5> DetectConfig{0x17, 0x45, 0x5B, ReadRate, 0x91};

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int replyTimeoutMs(std::size_t bytes) {
    // 9600 baud is about 1 ms a byte, the slots under 1 ms: room for a busy host.
    return 250 + static_cast<int>(bytes) * 3;
}

} // namespace

long sessionFailureOf(SerialPort::OpenError error) {
    switch (error) {
    case SerialPort::OpenError::None:
        return 1;
    case SerialPort::OpenError::Missing:
    case SerialPort::OpenError::Busy:
    case SerialPort::OpenError::NotSerial:
        return Tmex::SessionPortBusy;
    case SerialPort::OpenError::PermissionDenied:
        return Tmex::SessionStartFailure;
    case SerialPort::OpenError::Other:
        break;
    }
    return -1;
}

Ds2480bMaster::Ds2480bMaster(QString device, LineRate rate) : m_device(std::move(device)), m_rate(rate) {}

long Ds2480bMaster::open() {
    if (m_port.isOpen() && !m_port.failed()) return 1;
    close();
    const SerialPort::OpenError e = m_port.open(m_device);
    if (e != SerialPort::OpenError::None) {
        m_openFailure = {m_device, e, m_port.lastErrno()};
        return sessionFailureOf(e);
    }
    m_openFailure = {};
    return 1;
}

void Ds2480bMaster::close() {
    m_port.close();
    m_detected = false;
    m_dataMode = false;
}

long Ds2480bMaster::acquire() {
    return open();
}

bool Ds2480bMaster::detect() {
    m_detected = false;
    m_dataMode = false;
    if (open() != 1) return false;
    // A break resets the chip to 9600 baud; a 0x00 at 4800 baud does the
    // same where no break gets through (some USB bridges, a pseudo-terminal).
    m_port.setBaud(9600);
    m_port.sendBreak();
    m_port.setBaud(4800);
    const std::uint8_t zero = 0;
    m_port.write({&zero, 1});
    m_port.drain();
    sleepMs(3);
    m_port.setBaud(9600);
    m_port.flushInput();
    // The first byte only times the chip's baud detection; it gets no reply.
    const std::uint8_t calibrate = 0xC1;
    if (!m_port.write({&calibrate, 1})) return false;
    m_port.drain();
    sleepMs(4);
    std::array<std::uint8_t, 5> in{};
    if (!exchange(DetectConfig, in)) return false;
    const bool ok = in[0] == 0x16 && in[1] == 0x44 && in[2] == 0x5A && (in[3] & 0xF1) == 0 &&
                    ((in[3] >> 1) & 0x07) == 0 && (in[4] & 0xF0) == 0x90;
    if (!ok) return false;
    if (m_rate == LineRate::Baud115200) {
        // The reply to the rate change comes at the new rate, often before
        // the UART has switched: drop it and ask the chip its rate instead.
        const std::uint8_t to115 = RateTo115200;
        if (!m_port.write({&to115, 1})) return false;
        m_port.drain();
        sleepMs(1);
        if (!m_port.setBaud(115200)) return false;
        sleepMs(2);
        m_port.flushInput();
        const std::uint8_t ask = ReadRate;
        std::uint8_t rate = 0;
        if (!exchange({&ask, 1}, {&rate, 1})) return false;
        // The change's own reply, when it came only after the flush.
        if (rate == 0x76 && m_port.read({&rate, 1}, replyTimeoutMs(1)) != 1) return false;
        if (rate != 0x06) return false;
    }
    m_detected = true;
    return true;
}

bool Ds2480bMaster::ensureDetected() {
    return m_detected || detect();
}

void Ds2480bMaster::lost() {
    ++m_replyFailures;
    m_detected = false;
    m_dataMode = false;
    if (m_port.failed()) {
        close();
        return;
    }
    m_port.flushInput();
    detect();
}

bool Ds2480bMaster::exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in) {
    if (!m_port.write(out)) return false;
    return m_port.read(in, replyTimeoutMs(in.size() + out.size())) == in.size();
}

bool Ds2480bMaster::toCommandMode(std::vector<std::uint8_t>& out) {
    if (m_dataMode) out.push_back(CommandMode);
    m_dataMode = false;
    return true;
}

void Ds2480bMaster::toDataMode(std::vector<std::uint8_t>& out) {
    if (!m_dataMode) out.push_back(DataMode);
    m_dataMode = true;
}

void Ds2480bMaster::appendData(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) {
        out.push_back(b);
        if (b == CommandMode) out.push_back(b);
    }
}

short Ds2480bMaster::setup() {
    if (!ensureDetected()) return 0;
    std::vector<std::uint8_t> out;
    toCommandMode(out);
    out.push_back(ResetFlex);
    std::uint8_t r = 0;
    if (!exchange(out, {&r, 1}) || (r & 0xC0) != 0xC0) {
        lost();
        return 0;
    }
    return (r & 0x03) == 0 ? 2 : 1;
}

ResetAnswer Ds2480bMaster::reset() {
    if (!ensureDetected()) return ResetAnswer::NoDevice;
    std::vector<std::uint8_t> out;
    toCommandMode(out);
    out.push_back(ResetFlex);
    std::uint8_t r = 0;
    if (!exchange(out, {&r, 1}) || (r & 0xC0) != 0xC0) {
        lost();
        return ResetAnswer::NoDevice;
    }
    switch (r & 0x03) {
    case 0:
        return ResetAnswer::Short;
    case 1:
        return ResetAnswer::Presence;
    case 2:
        return ResetAnswer::AlarmingPresence;
    default:
        return ResetAnswer::NoDevice;
    }
}

bool Ds2480bMaster::touchBit(bool bit) {
    // A failed adapter reads as an idle line.
    if (!ensureDetected()) return true;
    std::vector<std::uint8_t> out;
    toCommandMode(out);
    const auto cmd = static_cast<std::uint8_t>(BitFlex | (bit ? 0x10 : 0));
    out.push_back(cmd);
    std::uint8_t r = 0;
    if (!exchange(out, {&r, 1}) || (r & 0xFC) != (cmd & 0xFC) || ((r & 0x03) != 0 && (r & 0x03) != 3)) {
        lost();
        return true;
    }
    return (r & 0x03) == 3;
}

std::uint8_t Ds2480bMaster::touchByte(std::uint8_t out) {
    if (m_pullUpMs <= 0) {
        std::uint8_t b = out;
        return dataBlock({&b, 1}) == 1 ? b : 0xFF;
    }
    const int ms = std::exchange(m_pullUpMs, 0);
    if (!ensureDetected()) return 0xFF;
    // Endless pull-up armed for the byte, ended by us after `ms`.
    std::vector<std::uint8_t> cmd;
    toCommandMode(cmd);
    cmd.insert(cmd.end(), {PullUpEndless, PulseArm, PulseStop});
    std::array<std::uint8_t, 2> armed{};
    if (!exchange(cmd, armed) || armed[0] != 0x3E || (armed[1] & 0xFC) != 0xEC) {
        lost();
        return 0xFF;
    }
    std::uint8_t b = out;
    if (dataBlock({&b, 1}) != 1) return 0xFF;
    sleepMs(ms);
    cmd.clear();
    toCommandMode(cmd);
    cmd.insert(cmd.end(), {PulseDisarm, PulseStop});
    std::uint8_t done = 0;
    if (!exchange(cmd, {&done, 1}) || (done & 0xFC) != 0xEC) {
        lost();
        return 0xFF;
    }
    return b;
}

std::size_t Ds2480bMaster::block(std::span<std::uint8_t> bytes) {
    return dataBlock(bytes);
}

std::size_t Ds2480bMaster::dataBlock(std::span<std::uint8_t> bytes) {
    if (!ensureDetected()) return 0;
    // Pieces small enough that a lost reply is noticed within a short time.
    constexpr std::size_t Piece = 64;
    std::size_t done = 0;
    std::vector<std::uint8_t> out;
    while (done < bytes.size()) {
        const std::size_t n = std::min(Piece, bytes.size() - done);
        const auto piece = bytes.subspan(done, n);
        out.clear();
        toDataMode(out);
        appendData(out, piece);
        if (!exchange(out, piece)) {
            lost();
            return done;
        }
        done += n;
    }
    return done;
}

bool Ds2480bMaster::acceleratedSearch(SearchState& s, bool& found) {
    found = false;
    if (!ensureDetected()) return true;
    // Bit 2i+1 of the 16 bytes is the branch to take at ROM bit i when the
    // devices disagree there: the last ROM's bits up to the last
    // discrepancy, 1 at it, 0 after it.
    std::array<std::uint8_t, 16> path{};
    for (int i = 0; i < 64; ++i) {
        const int bit = i + 1;
        bool dir = false;
        if (bit < s.lastDiscrepancy)
            dir = (s.rom[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1;
        else
            dir = bit == s.lastDiscrepancy;
        if (dir) path[static_cast<std::size_t>(i / 4)] |= static_cast<std::uint8_t>(1 << ((i % 4) * 2 + 1));
    }
    std::vector<std::uint8_t> out;
    toCommandMode(out);
    out.push_back(SearchOnFlex);
    out.push_back(DataMode);
    appendData(out, path);
    out.push_back(CommandMode);
    out.push_back(SearchOffFlex);
    m_dataMode = false;
    std::array<std::uint8_t, 16> in{};
    if (!exchange(out, in)) {
        lost();
        return true;
    }
    // Back: bit 2i is set where the devices disagreed, bit 2i+1 is the ROM bit taken.
    int lastZero = 0;
    SearchState next = s;
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t pair =
            static_cast<std::uint8_t>(in[static_cast<std::size_t>(i / 4)] >> ((i % 4) * 2));
        const bool discrepancy = pair & 1;
        const bool romBit = pair & 2;
        auto& byte = next.rom[static_cast<std::size_t>(i / 8)];
        const auto mask = static_cast<std::uint8_t>(1 << (i % 8));
        byte = romBit ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
        if (discrepancy && !romBit) {
            lastZero = i + 1;
            if (lastZero < 9) next.lastFamilyDiscrepancy = lastZero;
        }
    }
    next.lastDiscrepancy = lastZero;
    next.lastDevice = lastZero == 0;
    s = next;
    found = true;
    return true;
}

bool Ds2480bMaster::strongPullUp(int ms) {
    if (ms <= 0) return false;
    m_pullUpMs = ms;
    return true;
}

} // namespace qv
