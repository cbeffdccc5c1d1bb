#include "platform/tmex/PassiveSerialMaster.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

// A byte takes 1 ms at 9600 baud: the rest is room for a busy host.
constexpr int SlotTimeoutMs = 250;
constexpr int FirstBackOffMs = 2000;
constexpr int LastBackOffMs = 60000;

} // namespace

long PassiveSerialMaster::acquire() {
    m_sessionFailed = m_holdUntil != 0 && m_clock() < m_holdUntil;
    return m_sessionFailed ? 1 : open();
}

void PassiveSerialMaster::noReply() {
    if (!m_answered && m_port.isOpen()) {
        m_sessionFailed = true;
        m_backOffMs = std::clamp(m_backOffMs * 2, FirstBackOffMs, LastBackOffMs);
        m_holdUntil = m_clock() + m_backOffMs;
    }
    // An adapter that answered before is tried again by the next call.
    m_port.close();
}

long PassiveSerialMaster::open() {
    if (m_sessionFailed) return -1;
    if (m_port.isOpen() && !m_port.failed()) return 1;
    m_port.close();
    return m_open.open(m_port, m_device, m_clock());
}

std::optional<std::uint8_t> PassiveSerialMaster::resetPulse() {
    if (open() != 1 || !m_port.setBaud(9600)) return std::nullopt;
    m_port.flushInput();
    const std::uint8_t pulse = 0xF0;
    std::uint8_t back = 0;
    if (!m_port.write({&pulse, 1}) || m_port.read({&back, 1}, SlotTimeoutMs) != 1) {
        noReply();
        return std::nullopt;
    }
    m_answered = true;
    m_holdUntil = 0;
    m_backOffMs = 0;
    return back;
}

short PassiveSerialMaster::setup() {
    const auto back = resetPulse();
    if (!back) return 0;
    return *back == 0x00 ? 2 : 1;
}

ResetAnswer PassiveSerialMaster::reset() {
    const auto back = resetPulse();
    if (!back || *back == 0xF0) return ResetAnswer::NoDevice;
    // A line held low the whole byte long is shorted.
    if (*back == 0x00) return ResetAnswer::Short;
    return ResetAnswer::Presence;
}

bool PassiveSerialMaster::lineSlots(std::span<std::uint8_t> bytes) {
    if (open() != 1 || !m_port.setBaud(115200)) return false;
    m_port.flushInput();
    if (!m_port.write(bytes) ||
        m_port.read(bytes, SlotTimeoutMs + static_cast<int>(bytes.size())) != bytes.size()) {
        if (m_port.failed() || !m_answered) noReply();
        return false;
    }
    m_answered = true;
    return true;
}

bool PassiveSerialMaster::touchBit(bool bit) {
    std::uint8_t b = bit ? 0xFF : 0x00;
    // No adapter reads as an idle line.
    if (!lineSlots({&b, 1})) return true;
    return b == 0xFF;
}

std::uint8_t PassiveSerialMaster::touchByte(std::uint8_t out) {
    return block({&out, 1}) == 1 ? out : 0xFF;
}

std::size_t PassiveSerialMaster::block(std::span<std::uint8_t> bytes) {
    // 32 data bytes (256 slots, 22 ms at 115,200 baud) per write: one
    // round trip for a whole frame, and a lost reply is noticed soon.
    constexpr std::size_t Piece = 32;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = std::min(Piece, bytes.size() - done);
        std::array<std::uint8_t, Piece * 8> line{};
        for (std::size_t k = 0; k < n * 8; ++k)
            line[k] = ((bytes[done + k / 8] >> (k % 8)) & 1) ? 0xFF : 0x00;
        if (!lineSlots(std::span(line).first(n * 8))) return done;
        for (std::size_t j = 0; j < n; ++j) {
            std::uint8_t in = 0;
            for (std::size_t k = 0; k < 8; ++k)
                if (line[j * 8 + k] == 0xFF) in |= static_cast<std::uint8_t>(1 << k);
            bytes[done + j] = in;
        }
        done += n;
    }
    return done;
}

} // namespace qv
