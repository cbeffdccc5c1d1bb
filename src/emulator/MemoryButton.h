#pragma once

#include "emulator/OneWireDevice.h"

#include <array>
#include <cstdint>

namespace qv {

// The memory commands of a 1-Wire memory button with a 32-byte scratchpad:
//   0x0F Write Scratchpad  TA1 TA2 data...      (data from offset TA & 31)
//   0xAA Read Scratchpad   -> TA1 TA2 E/S data  (offset TA & 31 up to E)
//   0x55 Copy Scratchpad   TA1 TA2 E/S          (copies when all three match)
//   0xF0 Read Memory       TA1 TA2 -> bytes     (address counts up)
// E/S: bits 0-4 the ending offset E, 0x20 a partial write, 0x80 copied.
// Subclasses give the memory behind the addresses.
class MemoryButton : public OneWireDevice {
public:
    using OneWireDevice::OneWireDevice;

    static constexpr std::uint8_t PartialFlag = 0x20;
    static constexpr std::uint8_t CopiedFlag = 0x80;

    const std::array<std::uint8_t, 32>& scratchpad() const { return m_pad; }
    std::uint16_t targetAddress() const { return m_ta; }
    std::uint8_t endingStatus() const { return m_es; }
    int copies() const { return m_copies; }

protected:
    // A byte of memory as Read Memory gives it (0xFF where nothing is).
    virtual std::uint8_t memoryRead(std::uint16_t address) = 0;
    // A copied byte; a read-only or missing address ignores it.
    virtual void memoryWrite(std::uint16_t address, std::uint8_t value) = 0;
    // After a copy of `count` bytes to `address`, and before a Read
    // Scratchpad: hooks for devices whose firmware reacts to them.
    virtual void copied(std::uint16_t address, int count) {
        (void)address;
        (void)count;
    }
    virtual void readingScratchpad() {}
    virtual void writingScratchpad() {}
    // An unknown command: the subclass may take it (returns true).
    virtual bool otherCommand(std::uint8_t command) {
        (void)command;
        return false;
    }
    virtual std::uint8_t otherNextByte() { return 0xFF; }
    virtual void otherByteDone(std::uint8_t line) { (void)line; }

    // The firmware puts a reply into the scratchpad.
    void loadScratchpad(std::uint16_t ta, const std::uint8_t* bytes, int count);

    std::array<std::uint8_t, 32> m_pad{};
    std::uint16_t m_ta = 0;
    std::uint8_t m_es = 0;

private:
    enum class Cmd { None, WritePad, ReadPad, CopyPad, ReadMem, Other, Ignore };

    void selected() override;
    std::uint8_t nextByte() override;
    void byteDone(std::uint8_t line) override;

    Cmd m_cmd = Cmd::None;
    int m_index = 0; // bytes of the command after the command byte
    std::uint8_t m_ta1 = 0, m_ta2 = 0;
    std::uint16_t m_address = 0;
    int m_offset = 0;
    std::uint8_t m_auth[3] = {};
    int m_copies = 0;
};

} // namespace qv
