#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace qv {

// Milliseconds of a steady clock, for an adapter's back-off; tests pass their own.
using MsClock = std::function<std::int64_t()>;
std::int64_t steadyMs();

// The four answers of a bus reset.
enum class ResetAnswer : short { NoDevice = 0, Presence = 1, AlarmingPresence = 2, Short = 3 };

enum class BusSpeed { Standard, Overdrive };

// Where a ROM search stands between passes (the standard 1-Wire search):
// the ROM found last, the bit of its last 0-branch taken at a discrepancy,
// that bit within the family code, and whether the last device was found.
struct SearchState {
    std::array<std::uint8_t, 8> rom{};
    int lastDiscrepancy = 0;
    int lastFamilyDiscrepancy = 0;
    bool lastDevice = false;
};

// What one 1-Wire adapter does on the wire. The TMEX calls are built once on
// top of these; every adapter (the emulated bus, the serial and USB adapters)
// implements only this. Bits and bytes go least significant bit first.
class OneWireMaster {
public:
    virtual ~OneWireMaster() = default;

    // Takes the adapter for a session: 1 when it is ready, else the session
    // start's failure code (Tmex::SessionPortBusy, SessionStartFailure, ...).
    virtual long acquire() { return 1; }
    virtual void release() {}
    // Adapter check: 1 ready, 2 the bus is shorted, 0 missing or not working.
    virtual short setup();
    // Line parameters; 1 when taken.
    virtual short line(std::span<const std::uint8_t>) { return 1; }

    virtual ResetAnswer reset() = 0;
    // Writes one time slot (true = write 1 / read) and returns the bit the slot carried.
    virtual bool touchBit(bool bit) = 0;
    virtual std::uint8_t touchByte(std::uint8_t out);
    // Sends the bytes and replaces each with the byte read back; returns the count done.
    virtual std::size_t block(std::span<std::uint8_t> bytes);
    // Bytes to write whose read-back nobody needs (a Match ROM and its ROM):
    // an adapter may hold them and send them ahead of its next call's bytes,
    // in one exchange with them, which saves a round trip to the adapter.
    // The wire carries the same bytes in the same order either way; a reset
    // or the end of the session sends what is held first.
    virtual void writeAhead(std::span<const std::uint8_t> bytes);

    // Optional: one whole search pass after the reset and the search command,
    // done by the adapter. Returns false when the adapter has no accelerator;
    // then `found` is not set and the search runs slot by slot.
    virtual bool acceleratedSearch(SearchState&, bool& found) {
        (void)found;
        return false;
    }
    virtual bool setSpeed(BusSpeed speed) { return speed == BusSpeed::Standard; }
    // Strong pull-up after the next byte for the given time; false when not supported.
    virtual bool strongPullUp(int ms) {
        (void)ms;
        return false;
    }
};

// The adapters that a TMEX session can open: by port type (1 to 6) and
// port number. One object per kind of adapter (emulated, serial, USB).
class OneWirePorts {
public:
    virtual ~OneWirePorts() = default;
    // The adapter at the port, or nullptr with the session start's failure code.
    virtual OneWireMaster* master(short portNum, short portType, long& failure) = 0;
    // Driver type text of a port type; empty when this object does not serve it.
    virtual QString typeVersion(short portType) const = 0;
    virtual QString driverVersion() const = 0;
};

} // namespace qv
