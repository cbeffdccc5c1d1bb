#include "emulator/MemoryButton.h"

namespace qv {

void MemoryButton::selected() {
    m_cmd = Cmd::None;
    m_index = 0;
}

void MemoryButton::loadScratchpad(std::uint16_t ta, const std::uint8_t* bytes, int count) {
    const int start = ta & 31;
    int end = start;
    for (int k = 0; k < count && start + k < 32; ++k) {
        m_pad[static_cast<std::size_t>(start + k)] = bytes[k];
        end = start + k;
    }
    m_ta = ta;
    m_es = static_cast<std::uint8_t>(end & 31);
}

std::uint8_t MemoryButton::nextByte() {
    switch (m_cmd) {
    case Cmd::ReadPad: {
        if (m_index == 0) return static_cast<std::uint8_t>(m_ta);
        if (m_index == 1) return static_cast<std::uint8_t>(m_ta >> 8);
        if (m_index == 2) return m_es;
        const int offset = (m_ta & 31) + m_index - 3;
        return offset <= (m_es & 31) ? m_pad[static_cast<std::size_t>(offset)] : 0xFF;
    }
    case Cmd::CopyPad:
        // After the authorisation the device answers with alternating bits: done.
        return m_index >= 3 && (m_es & CopiedFlag) ? 0xAA : 0xFF;
    case Cmd::ReadMem:
        return m_index >= 2 ? memoryRead(m_address) : 0xFF;
    case Cmd::Other:
        return otherNextByte();
    default:
        return 0xFF;
    }
}

void MemoryButton::byteDone(std::uint8_t line) {
    if (m_cmd == Cmd::None) {
        m_index = 0;
        switch (line) {
        case 0x0F:
            writingScratchpad();
            m_cmd = Cmd::WritePad;
            break;
        case 0xAA:
            readingScratchpad();
            m_cmd = Cmd::ReadPad;
            break;
        case 0x55:
            m_cmd = Cmd::CopyPad;
            break;
        case 0xF0:
            m_cmd = Cmd::ReadMem;
            break;
        default:
            m_cmd = otherCommand(line) ? Cmd::Other : Cmd::Ignore;
            break;
        }
        return;
    }
    const int index = m_index++;
    switch (m_cmd) {
    case Cmd::WritePad:
        if (index == 0) {
            m_ta1 = line;
        } else if (index == 1) {
            m_ta2 = line;
            m_ta = static_cast<std::uint16_t>(m_ta1 | (m_ta2 << 8));
            m_offset = m_ta & 31;
            // No whole data byte yet: partial until one arrives.
            m_es = static_cast<std::uint8_t>((m_offset & 31) | PartialFlag);
        } else if (m_offset < 32) {
            m_pad[static_cast<std::size_t>(m_offset)] = line;
            m_es = static_cast<std::uint8_t>(m_offset);
            ++m_offset;
        }
        break;
    case Cmd::CopyPad:
        if (index < 3) m_auth[index] = line;
        if (index == 2) {
            const bool match = m_auth[0] == static_cast<std::uint8_t>(m_ta) &&
                               m_auth[1] == static_cast<std::uint8_t>(m_ta >> 8) && m_auth[2] == m_es &&
                               !(m_es & PartialFlag);
            if (match) {
                const int start = m_ta & 31;
                const int end = m_es & 31;
                for (int k = start; k <= end; ++k)
                    memoryWrite(static_cast<std::uint16_t>(m_ta + (k - start)),
                                m_pad[static_cast<std::size_t>(k)]);
                m_es |= CopiedFlag;
                ++m_copies;
                copied(m_ta, end - start + 1);
            }
        }
        break;
    case Cmd::ReadMem:
        if (index == 0) {
            m_ta1 = line;
        } else if (index == 1) {
            m_ta2 = line;
            m_address = static_cast<std::uint16_t>(m_ta1 | (m_ta2 << 8));
        } else {
            ++m_address;
        }
        break;
    case Cmd::Other:
        otherByteDone(line);
        break;
    default:
        break;
    }
}

} // namespace qv
