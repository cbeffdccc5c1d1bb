#pragma once

#include "emulator/MemoryButton.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// The VQ-16K's clock and control device (family 0x04): the note from 0x0000,
// the control page 0x0200-0x021F with its ticking clock at 0x0203, the
// logging-mode byte 0x0210, the record count 0x021A-0x021C and the version
// byte 0x021D.
class Vq16kClockDevice final : public MemoryButton {
public:
    static constexpr std::size_t Size = 0x220;
    Vq16kClockDevice(const RomBytes& rom, const Clock& clock);
    std::span<std::uint8_t> bytes() { return m_mem; }
    std::uint32_t clockSeconds() const;
    void setClock(std::uint32_t secs);

protected:
    std::uint8_t memoryRead(std::uint16_t a) override;
    void memoryWrite(std::uint16_t a, std::uint8_t v) override {
        if (a < Size) m_mem[a] = v;
    }
    void copied(std::uint16_t address, int count) override;

private:
    std::vector<std::uint8_t> m_mem = std::vector<std::uint8_t>(Size, 0);
    std::uint32_t m_clockBase = 0;
    std::int64_t m_clockSetMs = 0;
};

} // namespace qv
