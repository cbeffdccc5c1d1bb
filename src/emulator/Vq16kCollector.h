#pragma once

#include "emulator/MemoryButton.h"

#include <QString>
#include <cstdint>
#include <memory>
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

// The three devices of one VQ-16K, with ROMs that the standard search meets
// in the order clock device, memory device 0 (record pages 0-31), memory
// device 1 (pages 32-63).
struct Vq16k {
    std::shared_ptr<Vq16kClockDevice> clock;
    std::shared_ptr<MemoryDevice> memory[2];
};

struct Vq16kSetup {
    std::uint64_t serial = 0x16'0000'4242ULL;
    int version = 10;          // 0-127
    int recordCount = 0;       // 0-1023
    bool mixedLogging = false; // below version 19 in bit 7 of 0x021D, else 0xAA at 0x0210
    QString note;              // at most 253 characters
    std::uint32_t clockSeconds = 0;
    std::uint32_t intervalLimit = 3600;
    std::span<const std::uint8_t> records; // up to 64 pages of 256 bytes
};

Vq16k makeVq16k(const Vq16kSetup& setup, const Clock& clock);

// A ROM with its CRC-8, family code first.
RomBytes makeRomBytes(std::uint8_t family, std::uint64_t serial48);
// The note as the collectors store it from address 0: L, the characters, CRC-8.
std::vector<std::uint8_t> noteBytes(const QString& note);

} // namespace qv
