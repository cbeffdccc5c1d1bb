#pragma once

#include "emulator/MemoryButton.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// A plain memory button of the VQ-16K (family 0x0C): 32 pages of 256
// bytes, written through its scratchpad and read with Read Memory.
class MemoryDevice final : public MemoryButton {
public:
    static constexpr std::size_t Size = 32 * 256;
    MemoryDevice(const RomBytes& rom, const Clock& clock) : MemoryButton(rom, clock) {}
    std::span<std::uint8_t> bytes() { return m_mem; }

protected:
    std::uint8_t memoryRead(std::uint16_t a) override { return a < Size ? m_mem[a] : 0xFF; }
    void memoryWrite(std::uint16_t a, std::uint8_t v) override {
        if (a < Size) m_mem[a] = v;
    }

private:
    std::vector<std::uint8_t> m_mem = std::vector<std::uint8_t>(Size, 0);
};

} // namespace qv
