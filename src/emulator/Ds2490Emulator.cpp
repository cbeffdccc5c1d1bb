/*
 * Models a USB 1-Wire bridge behind the UsbTransport calls, with each COMM request run at once
 * against the wire. Three queues carry data between calls. bulkOut fills m_toBus with block bytes
 * or a search seed, bulkIn drains m_fromBus, and the status read in interruptIn drains m_results.
 * Every transfer checks the unplugged and hung faults first. EmulatedUsbBackend hands out
 * EmulatedHandle wrappers that forward each call to the chosen emulator. The wrappers keep a
 * shared count of open handles.
 */
#include "emulator/Ds2490Emulator.h"

#include "platform/tmex/Ds2490.h"

#include <algorithm>

namespace qv {
namespace {

using namespace ds2490;

// The opened device: calls go to the emulator while it is plugged in.
class EmulatedHandle final : public UsbTransport {
public:
    // The shared_ptr keeps the counter alive for as long as any handle lives, even past the
    // backend that made it.
    EmulatedHandle(Ds2490Emulator& d, std::shared_ptr<int> live) : m_d(d), m_live(std::move(live)) { ++*m_live; }
    ~EmulatedHandle() override { --*m_live; }
    int control(std::uint8_t t, std::uint8_t r, std::uint16_t v, std::uint16_t i,
                std::span<std::uint8_t> data, int ms) override {
        return m_d.control(t, r, v, i, data, ms);
    }
    int bulkOut(std::uint8_t ep, std::span<const std::uint8_t> data, int ms) override {
        return m_d.bulkOut(ep, data, ms);
    }
    int bulkIn(std::uint8_t ep, std::span<std::uint8_t> data, int ms) override {
        return m_d.bulkIn(ep, data, ms);
    }
    int interruptIn(std::uint8_t ep, std::span<std::uint8_t> data, int ms) override {
        return m_d.interruptIn(ep, data, ms);
    }

private:
    Ds2490Emulator& m_d;
    std::shared_ptr<int> m_live;
};

} // namespace

int Ds2490Emulator::control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                            std::uint16_t index, std::span<std::uint8_t>, int) {
    // An unplugged device is checked before counting, so its calls never count; hung calls are
    // counted and then time out.
    if (m_gone) return usb::Gone;
    ++m_transfers;
    if (m_hung) return usb::Timeout;
    if (requestType != RequestType) return usb::Stall;
    switch (request) {
    case ControlCmd:
        // A device reset clears all three queues and the pulse enable; each flush clears just its
        // own queue.
        if (value == CtlResetDevice || value == CtlFlushRcvBuffer) m_fromBus.clear();
        if (value == CtlResetDevice || value == CtlFlushXmtBuffer) m_toBus.clear();
        if (value == CtlResetDevice || value == CtlFlushCommCmds) m_results.clear();
        if (value == CtlResetDevice) m_pulseEnable = 0;
        return 0;
    case ModeCmd:
        // Only pulse enable is stored; other mode requests succeed with no effect. A refused
        // request leaves m_pulseEnable unchanged.
        if (value == ModPulseEnable) {
            if (index & PulseProgramming) {
                ++m_refused;
                return usb::Stall;
            }
            m_pulseEnable = index;
        }
        return 0;
    case CommCmd:
        // The fault is used up by this request, and the refused command is neither counted nor
        // run.
        if (std::exchange(m_stallNext, false)) return usb::Stall;
        ++m_commands;
        comm(value, index);
        return 0;
    default:
        return usb::Stall;
    }
}

void Ds2490Emulator::comm(std::uint16_t value, std::uint16_t index) {
    // Only the bits in 0x00F6 choose the case; any other bits of value leave the choice unchanged.
    switch (value & 0x00F6) {
    case Reset: {
        const ResetAnswer a = m_wire.reset();
        // A plain presence adds a result byte only when FlagNtf asks for one, and then it is 0x00.
        if (a == ResetAnswer::Short)
            m_results.push_back(ResShort);
        else if (a == ResetAnswer::NoDevice)
            m_results.push_back(ResNoPresence);
        else if (a == ResetAnswer::AlarmingPresence)
            m_results.push_back(ResAlarming);
        else if (value & FlagNtf)
            m_results.push_back(0x00);
        return;
    }
    case BitIo:
        m_fromBus.push_back(m_wire.touchBit((value & FlagD) != 0) ? 1 : 0);
        return;
    case ByteIo:
        m_fromBus.push_back(m_wire.touchByte(static_cast<std::uint8_t>(index)));
        // The pull-up is only counted, never timed, and only when the command asks for it and
        // pulse enable allows it.
        if ((value & FlagSpu) && (m_pulseEnable & PulseStrongPullUp)) ++m_pullUps;
        return;
    case BlockIo: {
        // Takes at most index bytes from what is queued. Example: index 10 with 4 bytes queued
        // touches 4 bytes and reads back 4.
        const std::size_t n = std::min<std::size_t>(index, m_toBus.size());
        for (std::size_t k = 0; k < n; ++k) {
            m_fromBus.push_back(m_wire.touchByte(m_toBus.front()));
            m_toBus.pop_front();
        }
        return;
    }
    case SearchAccess:
        search(value, index);
        return;
    default:
        return;
    }
}

// The seed comes from up to eight queued bytes, with missing ones left zero. A high index byte of
// 0 means 256 passes. Only the first pass resets when FlagRst is clear.
void Ds2490Emulator::search(std::uint16_t value, std::uint16_t index) {
    std::array<std::uint8_t, 8> seed{};
    for (auto& b : seed) {
        if (m_toBus.empty()) break;
        b = m_toBus.front();
        m_toBus.pop_front();
    }
    const int limit = (index >> 8) == 0 ? 256 : (index >> 8);
    for (int found = 0; found < limit; ++found) {
        // Each pass after the first starts with a reset of its own.
        if ((value & FlagRst) || found > 0) {
            const ResetAnswer a = m_wire.reset();
            if (a != ResetAnswer::Presence && a != ResetAnswer::AlarmingPresence) {
                m_results.push_back(a == ResetAnswer::Short ? ResShort : ResNoPresence);
                return;
            }
        }
        // The low byte of index is the search command sent to the devices.
        m_wire.touchByte(static_cast<std::uint8_t>(index & 0xFF));
        std::array<std::uint8_t, 8> rom{};
        std::array<std::uint8_t, 8> disagreed{};
        int lastZero = 0;
        for (int i = 0; i < 64; ++i) {
            const auto byte = static_cast<std::size_t>(i / 8);
            const auto mask = static_cast<std::uint8_t>(1 << (i % 8));
            const bool id = m_wire.touchBit(true);
            const bool cmp = m_wire.touchBit(true);
            // Both bits high means no device answered this bit.
            if (id && cmp) {
                m_results.push_back(ResNoPresence);
                return;
            }
            bool dir = id;
            if (id == cmp) {
                dir = (seed[byte] & mask) != 0;
                disagreed[byte] |= mask;
                // lastZero is the 1-based position of the last discrepancy where 0 was taken; it
                // stays 0 when every discrepancy took 1.
                if (!dir) lastZero = i + 1;
            }
            m_wire.touchBit(dir);
            if (dir) rom[byte] |= mask;
        }
        m_fromBus.insert(m_fromBus.end(), rom.begin(), rom.end());
        if (lastZero == 0) return; // the last device: nothing follows
        // The limit is reached while devices remain, so with RTS this pass's discrepancy bytes
        // follow its ROM.
        if (found + 1 == limit) {
            if (value & FlagRts) m_fromBus.insert(m_fromBus.end(), disagreed.begin(), disagreed.end());
            return;
        }
        // The next pass: this ROM's path up to its last 0-branch, 1 there.
        for (int i = 0; i < 64; ++i) {
            const auto byte = static_cast<std::size_t>(i / 8);
            const auto mask = static_cast<std::uint8_t>(1 << (i % 8));
            // Example: lastZero 5 copies ROM bits 0-3, sets bit 4 and clears bits 5-63.
            const bool bit = i + 1 < lastZero ? (rom[byte] & mask) != 0 : i + 1 == lastZero;
            seed[byte] = bit ? static_cast<std::uint8_t>(seed[byte] | mask) : static_cast<std::uint8_t>(seed[byte] & ~mask);
        }
    }
}

int Ds2490Emulator::bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, int) {
    if (m_gone) return usb::Gone;
    ++m_transfers;
    if (m_hung) return usb::Timeout;
    // A transfer that would overflow FifoSize is refused whole, with nothing taken.
    if (endpoint != EpDataOut || m_toBus.size() + data.size() > FifoSize) return usb::Stall;
    m_toBus.insert(m_toBus.end(), data.begin(), data.end());
    return static_cast<int>(data.size());
}

int Ds2490Emulator::bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> data, int) {
    if (m_gone) return usb::Gone;
    ++m_transfers;
    if (m_hung) return usb::Timeout;
    if (endpoint != EpDataIn) return usb::Stall;
    const std::size_t n = std::min(data.size(), m_fromBus.size());
    for (std::size_t k = 0; k < n; ++k) {
        data[k] = m_fromBus.front();
        m_fromBus.pop_front();
    }
    // The fault mask goes to the first byte returned and is then cleared; an empty read keeps it
    // for later.
    if (n > 0) data[0] ^= std::exchange(m_garble, 0);
    return static_cast<int>(n);
}

int Ds2490Emulator::interruptIn(std::uint8_t endpoint, std::span<std::uint8_t> data, int) {
    if (m_gone) return usb::Gone;
    ++m_transfers;
    if (m_hung) return usb::Timeout;
    // Status always shows idle, and the read-buffer count is capped at 255.
    if (endpoint != EpStatus || data.size() < StatusSize) return usb::Stall;
    std::fill(data.begin(), data.begin() + StatusSize, 0);
    data[StatusFlags] = StIdle;
    data[StatusReadBuffer] = static_cast<std::uint8_t>(std::min<std::size_t>(m_fromBus.size(), 0xFF));
    // Result bytes fill the space after the status bytes; any that don't fit wait for the next
    // read. Example: a 20-byte buffer takes up to 4 results.
    const std::size_t n = std::min(data.size() - StatusSize, m_results.size());
    std::copy_n(m_results.begin(), n, data.begin() + StatusSize);
    m_results.erase(m_results.begin(), m_results.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(StatusSize + n);
}

std::unique_ptr<UsbTransport> EmulatedUsbBackend::open(int index, int& error, QString& where) {
    // Every attempt is counted, failed ones too. where is set before the checks so errors carry
    // it, and index 0 shows as #1.
    ++m_opens;
    where = QStringLiteral("emulated DS2490 #%1").arg(index + 1);
    if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size() ||
        m_devices[static_cast<std::size_t>(index)].emulator->unplugged()) {
        error = usb::NotFound;
        return nullptr;
    }
    const Device& d = m_devices[static_cast<std::size_t>(index)];
    if (d.openError != 0) {
        error = d.openError;
        return nullptr;
    }
    error = 0;
    return std::make_unique<EmulatedHandle>(*d.emulator, m_live);
}

} // namespace qv
