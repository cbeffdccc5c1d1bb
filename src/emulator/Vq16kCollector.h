#pragma once

#include "emulator/MemoryDevice.h"
#include "emulator/Vq16kClockDevice.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qv {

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

// The note as the collectors store it from address 0: L, the characters, CRC-8.
std::vector<std::uint8_t> noteBytes(const QString& note);

} // namespace qv
