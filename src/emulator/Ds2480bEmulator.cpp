#include "emulator/Ds2480bEmulator.h"

namespace qv {
namespace {

constexpr int RateParam = 7;
constexpr int PullUpParam = 3;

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

Ds2480bEmulator::Ds2480bEmulator(OneWireMaster& wire) : m_wire(wire) {
    chipReset();
    m_chipResets = 0;
    start();
}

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

void Ds2480bEmulator::byteIn(std::uint8_t byte, int baud, std::vector<std::uint8_t>& out) {
    if (byte == 0x00 && (!m_dataMode || baud != m_baud)) {
        chipReset();
        return;
    }
    const bool rateChange =
        !m_dataMode && m_calibrated && (byte & 0x81) == 0x01 && ((byte >> 4) & 7) == RateParam;
    if (baud != m_baud && !rateChange) return; // garbled on the chip's side
    if (!m_calibrated) {
        // Only a reset command times the chip; it gets no reply.
        if ((byte & 0xE3) == 0xC1) m_calibrated = true;
        return;
    }
    if (m_dataMode)
        data(byte, out);
    else
        command(byte, out);
}

void Ds2480bEmulator::data(std::uint8_t byte, std::vector<std::uint8_t>& out) {
    if (m_escape) {
        m_escape = false;
        if (byte != 0xE3) {
            m_dataMode = false;
            command(byte, out);
            return;
        }
    } else if (byte == 0xE3) {
        m_escape = true;
        return;
    }
    if (m_accelerator) {
        out.push_back(searchByte(byte));
        return;
    }
    const std::uint8_t read = m_wire.touchByte(byte);
    out.push_back(read);
    if (m_armed) ++m_pullUps;
}

std::uint8_t Ds2480bEmulator::searchByte(std::uint8_t in) {
    std::uint8_t back = 0;
    for (int j = 0; j < 4; ++j) {
        const bool wanted = (in >> (2 * j + 1)) & 1;
        const bool id = m_wire.touchBit(true);
        const bool cmp = m_wire.touchBit(true);
        const bool discrepancy = id == cmp;
        const bool dir = discrepancy ? wanted : id;
        m_wire.touchBit(dir);
        if (discrepancy) back |= static_cast<std::uint8_t>(1 << (2 * j));
        if (dir) back |= static_cast<std::uint8_t>(1 << (2 * j + 1));
    }
    return back;
}

void Ds2480bEmulator::command(std::uint8_t cmd, std::vector<std::uint8_t>& out) {
    if (!(cmd & 0x80)) {
        if (!(cmd & 1)) return;
        const int param = (cmd >> 4) & 7;
        if (param == 0) { // read
            const int which = (cmd >> 1) & 7;
            out.push_back(static_cast<std::uint8_t>(m_params[which] << 1));
            return;
        }
        m_params[param] = static_cast<std::uint8_t>((cmd >> 1) & 7);
        out.push_back(static_cast<std::uint8_t>(cmd & 0xFE));
        if (param == RateParam) m_baud = baudOfCode(m_params[param]);
        return;
    }
    if (cmd == 0xE1) {
        m_dataMode = true;
        return;
    }
    if (cmd == 0xE3) return;
    if (cmd == 0xF1) {
        if (m_pulsing) out.push_back(m_pulseReply);
        m_pulsing = false;
        return;
    }
    if ((cmd & 0xFD) == 0xED) {
        m_armed = (cmd & 0x02) != 0;
        m_pulseReply = static_cast<std::uint8_t>(cmd & 0xFE);
        // An endless pulse runs until 0xF1; a timed one answers at its end.
        if (m_params[PullUpParam] == 7)
            m_pulsing = true;
        else
            out.push_back(m_pulseReply);
        return;
    }
    switch (cmd & 0xE0) {
    case 0xC0: {
        const ResetAnswer a = m_wire.reset();
        std::uint8_t rr = 3;
        if (a == ResetAnswer::Short) rr = 0;
        if (a == ResetAnswer::Presence) rr = 1;
        if (a == ResetAnswer::AlarmingPresence) rr = 2;
        out.push_back(static_cast<std::uint8_t>(0xCC | rr));
        return;
    }
    case 0x80: {
        const bool bit = m_wire.touchBit((cmd & 0x10) != 0);
        out.push_back(static_cast<std::uint8_t>((cmd & 0xFC) | (bit ? 3 : 0)));
        return;
    }
    case 0xA0:
        m_accelerator = (cmd & 0x10) != 0;
        return;
    default:
        return;
    }
}

} // namespace qv
