#pragma once

#include "onewire/CollectorLink.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// The id text (16 hex digits, CRC byte first, family code last) as the
// driver's ROM buffer, family code first. Lenient, as reads take it: a
// missing or non-hex pair gives 0, and an empty text a family code of 0,
// which makes TMRom read the current device instead of loading one.
Tmex::Rom romParse(const QString& RomID);

// An id sound enough to write to: 16 hex digits, its CRC-8 holds, and its
// family code is the one expected.
bool romIdSound(const QString& RomID, std::uint8_t family);

// The id text of a ROM buffer, family code last.
QString romText(const Tmex::Rom& rom);

// What a block write did to the device's memory. The copy is all or
// nothing inside the device, so a block is never half written:
//   Written      the copy was sent and the device confirmed it
//   Unchanged    the copy was never sent (no answer, or the scratchpad did
//                not hold the data): the memory is as it was
//   Unconfirmed  the copy was sent, but no confirmation came back: the
//                memory holds the old block or the new one, whole
enum class [[nodiscard]] WriteOutcome{Written, Unchanged, Unconfirmed};

// One TMEX session of a routine: opened on PortNum and PortType, ended on
// every path (also after a failed start, with the failed handle).
class TmexSession {
public:
    explicit TmexSession(CollectorLink& link);
    ~TmexSession() { end(); }
    TmexSession(const TmexSession&) = delete;
    TmexSession& operator=(const TmexSession&) = delete;

    bool open() const { return m_handle > 0; }
    long handle() const { return m_handle; }
    void end();

    std::int16_t access();
    std::int16_t touchReset();
    std::uint8_t touch(std::uint8_t out);
    std::uint8_t read() { return touch(0xFF); }
    std::int16_t block(std::span<std::uint8_t> bytes);
    std::int16_t loadRom();   // TMRom with ROM_Buf as parsed
    bool waitForCurrentRom(); // up to 4000 reads of the current ROM
    // The success test: a last access after the last command.
    std::int16_t successTest() { return access() != 0 ? 1 : 0; }

    // Write, read back and compare, then copy: true when the copy was sent
    // after the scratchpad held exactly `data` at `address`. `afterGroup`
    // (may be empty) runs after every 8 data bytes written.
    template <typename F>
    bool writeVerifyCopy(std::uint16_t address, std::span<const std::uint8_t> data, F afterGroup);
    bool writeVerifyCopy(std::uint16_t address, std::span<const std::uint8_t> data) {
        return writeVerifyCopy(address, data, [](int) {});
    }
    // writeVerifyCopy, then the scratchpad's status read again: the device
    // marks a copy it carried out.
    WriteOutcome writeConfirmed(std::uint16_t address, std::span<const std::uint8_t> data);

private:
    bool verifyAndCopy(std::uint16_t address, std::span<const std::uint8_t> data);

    CollectorLink& m_link;
    long m_handle = 0;
    bool m_ended = false;
};

template <typename F>
bool TmexSession::writeVerifyCopy(std::uint16_t address, std::span<const std::uint8_t> data, F afterGroup) {
    // Nothing is written to a device that did not answer its select.
    if (access() == 0) return false;
    touch(0x0F);
    touch(static_cast<std::uint8_t>(address & 0xFF));
    touch(static_cast<std::uint8_t>(address >> 8));
    for (std::size_t k = 0; k < data.size(); ++k) {
        touch(data[k]);
        if (k % 8 == 7) afterGroup(static_cast<int>(k / 8));
    }
    return verifyAndCopy(address, data);
}

} // namespace qv
