#pragma once

#include <array>
#include <cstdint>

namespace qv {

class Clock;

using RomBytes = std::array<std::uint8_t, 8>; // family code first, CRC-8 last

// A ROM with its CRC-8: the family code, then the 48-bit serial number low byte first.
RomBytes makeRomBytes(std::uint8_t family, std::uint64_t serial48);

// A device on the emulated 1-Wire bus, answering time slot by time slot.
// This class is the ROM layer every 1-Wire device shares (Read, Match, Skip
// and Search ROM, the alarm search); subclasses add their function commands
// byte by byte through nextByte() and byteDone().
//
// A slot: the bus asks every device for the bit it drives (false pulls the
// line low), ANDs them with the master's bit and tells every device what the
// line carried.
class OneWireDevice {
public:
    OneWireDevice(const RomBytes& rom, const Clock& clock);
    virtual ~OneWireDevice() = default;

    const RomBytes& rom() const { return m_rom; }

    // Bus side. busReset() returns whether the device sends a presence pulse.
    bool busReset();
    bool driveBit();
    void sampleBit(bool line);
    bool present() const { return !m_gone; }

    // Faults: the device leaves the bus after n more function bytes; the
    // n-th function byte from now has the bits of mask flipped on the wire.
    void goneAfterBytes(long n) { m_goneAfter = n; }
    void flipBitsAtByte(long n, std::uint8_t mask) {
        m_flipAt = n;
        m_flipMask = mask;
    }
    void setGone(bool gone) { m_gone = gone; }

    // Taking part in the alarm search (0xEC); a device may first bring its
    // state up to the present.
    virtual bool alarming() { return false; }

protected:
    // A ROM command addressed this device: its function commands start.
    virtual void selected() {}
    // The byte the device drives in the next eight slots (0xFF listens).
    virtual std::uint8_t nextByte() { return 0xFF; }
    // The byte the eight slots carried.
    virtual void byteDone(std::uint8_t line) { (void)line; }

    const Clock& clock() const { return m_clock; }

private:
    enum class Mode { Asleep, RomCommand, ReadRom, MatchRom, SearchRom, Function };
    bool romBit(int k) const { return ((m_rom[static_cast<std::size_t>(k / 8)] >> (k % 8)) & 1) != 0; }
    void romCommand(std::uint8_t cmd);

    RomBytes m_rom;
    const Clock& m_clock;
    Mode m_mode = Mode::Asleep;
    int m_bit = 0; // bit within the current byte or ROM
    int m_sub = 0; // slot within a search bit (bit, complement, direction)
    std::uint8_t m_shift = 0;
    std::uint8_t m_out = 0xFF;
    bool m_gone = false;
    long m_goneAfter = -1;
    long m_flipAt = -1;
    std::uint8_t m_flipMask = 0;
};

} // namespace qv
