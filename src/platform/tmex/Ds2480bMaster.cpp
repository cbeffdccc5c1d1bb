#include "platform/tmex/Ds2480bMaster.h"

#include "platform/tmex/Tmex.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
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
constexpr std::uint8_t PulseStop = 0xF1;
constexpr std::uint8_t PullUpEndless = 0x3F; // write strong pull-up duration: 111
constexpr std::uint8_t PullUpBit = 0x02;     // single bit: strong pull-up after the slot
constexpr std::uint8_t ReadRate = 0x0F;      // read RBR

// Slew rate 1.37 V/us, write-1 low time 10 us, sample offset 8 us, read
// the line rate, one bit read at standard speed; and their replies.
constexpr std::array<std::uint8_t, 5> DetectConfig{0x17, 0x45, 0x5B, ReadRate, 0x91};

// Data bytes per exchange: a page window and its select go in one.
constexpr std::size_t Piece = 320;
constexpr int FirstBackOffMs = 2000;
constexpr int LastBackOffMs = 60000;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int replyTimeoutMs(std::size_t bytes) {
    // 9600 baud is about 1 ms a byte each way, the slots under 1 ms: room for a busy host.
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

Ds2480bMaster::Ds2480bMaster(QString device, MsClock clock)
    : m_device(std::move(device)), m_clock(std::move(clock)) {}

long SerialOpen::open(SerialPort& port, const QString& device, std::int64_t now) {
    if (retryAt != 0 && now < retryAt) return sessionFailureOf(failure.error);
    const SerialPort::OpenError e = port.open(device);
    if (e != SerialPort::OpenError::None) {
        failure = {device, e, port.lastErrno()};
        // A missing device is a look-up and touches nothing: one plugged in
        // (again) is taken at the next tick.
        retryAt = e == SerialPort::OpenError::Missing ? 0 : now + RetryMs;
        return sessionFailureOf(e);
    }
    failure = {};
    retryAt = 0;
    return 1;
}

long Ds2480bMaster::open() {
    if (m_port.isOpen() && !m_port.failed()) return 1;
    close();
    return m_open.open(m_port, m_device, m_clock());
}

void Ds2480bMaster::close() {
    m_port.close();
    m_detected = false;
    m_dataMode = false;
    m_answered = false;
    m_ahead.clear();
}

void Ds2480bMaster::forgetFailures() {
    m_backOffMs = 0;
    m_holdUntil = 0;
    m_open.forget();
}

long Ds2480bMaster::acquire() {
    m_sessionFailed = false;
    m_ahead.clear();
    if (m_holdUntil != 0 && m_clock() < m_holdUntil) {
        // Held off: the session starts, and fails its calls without a byte sent.
        m_sessionFailed = true;
        return 1;
    }
    return open();
}

void Ds2480bMaster::release() {
    // What was held back still goes out, as the wire would have carried it.
    if (!m_ahead.empty() && usable()) {
        std::vector<std::uint8_t> out;
        prefix(out);
        std::vector<std::uint8_t> none;
        if (!exchange(out, none)) lost();
    }
    m_ahead.clear();
}

bool Ds2480bMaster::detect() {
    // A chip that missed the reset (a break lost on the way) gets a second one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ++m_detections;
        if (detectOnce()) {
            m_answered = true;
            m_detected = true;
            m_backOffMs = 0;
            m_holdUntil = 0;
            return true;
        }
        // A device that never said a word gets no second break.
        if (!m_port.isOpen() || m_port.failed() || (!m_answered && m_lastReadCount == 0)) break;
    }
    return false;
}

bool Ds2480bMaster::detectOnce() {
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
    // The chip needs about 2 ms after its reset; a busy host may hand the
    // byte over late, so wait well beyond that (detection is rare).
    sleepMs(20);
    m_port.setBaud(9600);
    m_port.flushInput();
    // The first byte only times the chip's baud detection; it gets no reply.
    const std::uint8_t calibrate = 0xC1;
    if (!m_port.write({&calibrate, 1})) return false;
    m_port.drain();
    sleepMs(4);
    std::array<std::uint8_t, 5> in{};
    if (!exchange(DetectConfig, in)) return false;
    return in[0] == 0x16 && in[1] == 0x44 && in[2] == 0x5A && (in[3] & 0xF1) == 0 &&
           ((in[3] >> 1) & 0x07) == 0 && (in[4] & 0xF0) == 0x90;
}

void Ds2480bMaster::detectionFailed() {
    m_sessionFailed = true;
    if (!m_answered && m_port.isOpen()) {
        m_backOffMs = std::clamp(m_backOffMs * 2, FirstBackOffMs, LastBackOffMs);
        m_holdUntil = m_clock() + m_backOffMs;
    }
    close();
}

bool Ds2480bMaster::usable() {
    if (m_sessionFailed) return false;
    if (m_detected) return true;
    if (detect()) return true;
    detectionFailed();
    return false;
}

void Ds2480bMaster::lost() {
    ++m_replyFailures;
    m_detected = false;
    m_dataMode = false;
    m_ahead.clear();
    if (m_port.failed()) {
        m_sessionFailed = true;
        close();
        return;
    }
    // One new detection; when it fails too, so has the session.
    if (!detect()) detectionFailed();
}

bool Ds2480bMaster::exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in) {
    const std::size_t skip = std::exchange(m_aheadReplies, 0);
    // Nothing read now may belong to an earlier exchange.
    m_port.flushInput();
    if (!m_port.write(out)) return false;
    std::vector<std::uint8_t> all(skip + in.size());
    m_lastReadCount = m_port.read(all, replyTimeoutMs(all.size() + out.size()));
    if (m_lastReadCount != all.size()) return false;
    std::uint8_t more = 0;
    if (m_port.read({&more, 1}, 0) != 0) return false;
    std::copy(all.begin() + static_cast<std::ptrdiff_t>(skip), all.end(), in.begin());
    return true;
}

void Ds2480bMaster::prefix(std::vector<std::uint8_t>& out) {
    if (m_ahead.empty()) return;
    toDataMode(out);
    appendData(out, m_ahead);
    m_aheadReplies = m_ahead.size();
    m_ahead.clear();
}

void Ds2480bMaster::toCommandMode(std::vector<std::uint8_t>& out) {
    if (m_dataMode) out.push_back(CommandMode);
    m_dataMode = false;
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

std::optional<std::uint8_t> Ds2480bMaster::resetReply() {
    if (!usable()) return std::nullopt;
    std::vector<std::uint8_t> out;
    prefix(out);
    toCommandMode(out);
    out.push_back(ResetFlex);
    std::uint8_t r = 0;
    if (!exchange(out, {&r, 1}) || (r & 0xC0) != 0xC0) {
        lost();
        return std::nullopt;
    }
    return r;
}

short Ds2480bMaster::setup() {
    const auto r = resetReply();
    if (!r) return 0;
    return (*r & 0x03) == 0 ? 2 : 1;
}

ResetAnswer Ds2480bMaster::reset() {
    const auto r = resetReply();
    if (!r) return ResetAnswer::NoDevice;
    switch (*r & 0x03) {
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
    if (!usable()) return true;
    std::vector<std::uint8_t> out;
    prefix(out);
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
    if (const int ms = std::exchange(m_pullUpMs, 0); ms > 0) return pullUpByte(out, ms);
    std::uint8_t b = out;
    return dataBlock({&b, 1}) == 1 ? b : 0xFF;
}

std::uint8_t Ds2480bMaster::pullUpByte(std::uint8_t out, int ms) {
    if (!usable()) return 0xFF;
    // The byte as eight single bits, the last with the strong pull-up,
    // which lasts until we end it: duration endless first, then the bits.
    std::vector<std::uint8_t> cmd;
    prefix(cmd);
    toCommandMode(cmd);
    cmd.push_back(PullUpEndless);
    for (int k = 0; k < 8; ++k)
        cmd.push_back(static_cast<std::uint8_t>(BitFlex | (((out >> k) & 1) ? 0x10 : 0) | (k == 7 ? PullUpBit : 0)));
    std::array<std::uint8_t, 9> back{};
    bool sound = exchange(cmd, back) && back[0] == (PullUpEndless & 0xFE);
    std::uint8_t read = 0;
    for (int k = 0; k < 8 && sound; ++k) {
        const std::uint8_t r = back[static_cast<std::size_t>(k) + 1];
        sound = (r & 0xFC) == (cmd[cmd.size() - 8 + static_cast<std::size_t>(k)] & 0xFC) &&
                ((r & 0x03) == 0 || (r & 0x03) == 3);
        if ((r & 0x03) == 3) read |= static_cast<std::uint8_t>(1 << k);
    }
    if (!sound) {
        lost();
        return 0xFF;
    }
    sleepMs(ms);
    // 0xF1 ends the pull-up; the only reply is the pulse's own.
    const std::uint8_t stop = PulseStop;
    std::uint8_t done = 0;
    if (!exchange({&stop, 1}, {&done, 1}) || (done & 0xE0) != 0xE0) {
        lost();
        return 0xFF;
    }
    return read;
}

std::size_t Ds2480bMaster::block(std::span<std::uint8_t> bytes) {
    return dataBlock(bytes);
}

void Ds2480bMaster::writeAhead(std::span<const std::uint8_t> bytes) {
    if (m_sessionFailed) return;
    m_ahead.insert(m_ahead.end(), bytes.begin(), bytes.end());
}

std::size_t Ds2480bMaster::dataBlock(std::span<std::uint8_t> bytes) {
    if (!usable()) return 0;
    std::size_t done = 0;
    std::vector<std::uint8_t> out;
    while (done < bytes.size()) {
        const std::size_t n = std::min(Piece, bytes.size() - done);
        const auto piece = bytes.subspan(done, n);
        out.clear();
        prefix(out);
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
    if (!usable()) return true;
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
    prefix(out);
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
