/*
 * Drives a DS2490 USB 1-Wire bridge as a OneWireMaster. Each bus action is a vendor COMM request
 * on endpoint 0. The master then polls the status endpoint until the bridge is idle, collecting
 * result bytes, and reads any read-back from the bulk-in endpoint. Bytes queued by writeAhead, and
 * a Search ROM byte held after a presence (m_searchPending), are sent in front of the next block,
 * bit or byte, or are used up by acceleratedSearch. Every transfer failure goes through failed(),
 * which clears that queued state. It then either drops the handle (gone or timed out, with a
 * doubling back-off) or flushes the bridge's buffers.
 */
#include "platform/tmex/Ds2490Master.h"

#include "platform/tmex/Ds2490.h"
#include "platform/tmex/Tmex.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

using namespace ds2490;

// Timeout of each single USB transfer, whether control, bulk or interrupt.
constexpr int TransferTimeoutMs = 1000;
// Status reads come each millisecond; a search or a long block stays well under this.
constexpr int MaxStatusReads = 2000;
// failed() doubles m_backOffMs and clamps it into this range: from 0 the first timeout gives
// 0*2=0, raised to 1000 ms, then 2000, 4000, 8000, and 16000 for every timeout after that.
constexpr int FirstBackOffMs = 1000;
constexpr int LastBackOffMs = 16000;

} // namespace

// Returns 1 when a handle is held or was just opened and set up, otherwise a Tmex session failure
// code, with the usb:: cause kept in m_openError. During a back-off it returns 1 with no handle,
// so every bus call then fails at once.
long Ds2490Master::open() {
    if (m_usb) return 1;
    // Held off after a timeout: the session starts, its calls fail at once.
    if (m_reopenAt != 0 && m_clock() < m_reopenAt) return 1;
    if (!m_backend.available()) {
        m_openError = usb::NoDriver;
        return Tmex::SessionDriverMissing;
    }
    int error = 0;
    // The backend fills m_where even when opening fails, so messages can name the device.
    m_usb = m_backend.open(m_index, error, m_where);
    m_openError = m_usb ? 0 : error;
    if (!m_usb) {
        // Missing, unplugged or claimed devices report a busy port; a permission refusal reports a
        // start failure.
        switch (error) {
        case usb::NotFound:
        case usb::Gone:
        case usb::Busy:
            return Tmex::SessionPortBusy;
        case usb::Access:
            return Tmex::SessionStartFailure;
        case usb::NoDriver:
            return Tmex::SessionDriverMissing;
        default:
            return -1;
        }
    }
    std::span<std::uint8_t> none;
    // Resets the bridge, then sets speed 0 (standard) and a pulse enable of 0, so no pulse can be
    // asked for until touchByte enables the strong pull-up for one byte.
    int r = m_usb->control(RequestType, ControlCmd, CtlResetDevice, 0, none, TransferTimeoutMs);
    if (r >= 0) r = m_usb->control(RequestType, ModeCmd, ModSpeed, 0, none, TransferTimeoutMs);
    if (r >= 0) r = m_usb->control(RequestType, ModeCmd, ModPulseEnable, 0, none, TransferTimeoutMs);
    if (r < 0) {
        // One that does not answer is held off like any other timeout.
        if (r == usb::Timeout)
            failed(r);
        else
            m_usb.reset();
        m_openError = usb::Io;
        return -1;
    }
    // A freshly opened bridge has nothing held back.
    m_afterPresence = m_searchPending = false;
    return 1;
}

// Held bytes and flags are cleared first, because whatever they led up to is lost. With no handle,
// nothing more is done.
void Ds2490Master::failed(int result) {
    m_afterPresence = m_searchPending = false;
    m_ahead.clear();
    if (!m_usb) return;
    if (result == usb::Gone) {
        m_usb.reset();
        return;
    }
    if (result == usb::Timeout) {
        // A bridge that stopped answering would time out on every flush too.
        m_usb.reset();
        // Worked values: with m_backOffMs at 4000, the next timeout waits 8000 ms; at 16000 it
        // stays 16000.
        m_backOffMs = std::clamp(m_backOffMs * 2, FirstBackOffMs, LastBackOffMs);
        m_reopenAt = m_clock() + m_backOffMs;
        return;
    }
    // Whatever the bridge still holds belongs to the failed call.
    std::span<std::uint8_t> none;
    // A flush that itself reports gone or timeout recurses with that result. That call drops the
    // handle, so the recursion ends there.
    for (std::uint16_t c : {CtlFlushCommCmds, CtlFlushRcvBuffer, CtlFlushXmtBuffer}) {
        const int r = m_usb->control(RequestType, ControlCmd, c, 0, none, TransferTimeoutMs);
        if (r == usb::Gone || r == usb::Timeout) {
            failed(r);
            return;
        }
    }
}

// wValue carries the command code and its flags, and wIndex carries its parameter; a negative
// usb:: result fails the session.
bool Ds2490Master::comm(std::uint16_t command, std::uint16_t index) {
    if (!m_usb) return false;
    const int r = m_usb->control(RequestType, CommCmd, command, index, {}, TransferTimeoutMs);
    if (r < 0) failed(r);
    return r >= 0;
}

// Only status packets of at least 16 bytes count. Idle means the idle flag is set, the strong
// pull-up is not active and the comm command buffer is empty. Result bytes past the 16-byte header
// are appended to `results`.
bool Ds2490Master::waitIdle(std::vector<std::uint8_t>& results, std::uint8_t* readBuffer) {
    std::array<std::uint8_t, 32> st{};
    for (int k = 0; k < MaxStatusReads && m_usb; ++k) {
        const int n = m_usb->interruptIn(EpStatus, st, TransferTimeoutMs);
        if (n < 0) {
            failed(n);
            return false;
        }
        if (n < StatusSize) continue;
        results.insert(results.end(), st.begin() + StatusSize, st.begin() + n);
        const std::uint8_t flags = st[StatusFlags];
        if ((flags & StIdle) && !(flags & StSpua) && st[StatusCommBuffer] == 0) {
            // Status byte 13 is the number of bytes waiting in EP3; acceleratedSearch uses it.
            if (readBuffer) *readBuffer = st[StatusReadBuffer];
            // The bridge answers again: the next timeout starts a short back-off.
            m_backOffMs = 0;
            m_reopenAt = 0;
            return true;
        }
    }
    // Never reaching idle within MaxStatusReads packets is handled as a timeout, which drops the
    // handle and starts the back-off.
    failed(usb::Timeout);
    return false;
}

// Success needs exactly into.size() bytes; a short read is failed as an I/O error, which flushes
// the bridge.
bool Ds2490Master::readData(std::span<std::uint8_t> into) {
    if (!m_usb) return false;
    const int r = m_usb->bulkIn(EpDataIn, into, TransferTimeoutMs);
    if (r == static_cast<int>(into.size())) return true;
    failed(r < 0 ? r : usb::Io);
    return false;
}

std::optional<ResetAnswer> Ds2490Master::busReset() {
    // Held bytes go out before the reset.
    if (open() != 1 || !flushPending()) return std::nullopt;
    m_searchPending = false;
    m_afterPresence = false;
    std::vector<std::uint8_t> results;
    if (!comm(Reset | FlagIm | FlagNtf, 0) || !waitIdle(results)) return std::nullopt;
    ResetAnswer a = ResetAnswer::Presence;
    // 0xA5 (a new device) is skipped. A byte with none of the short, no-presence or alarm bits
    // leaves Presence. A later byte overrides an earlier one, so {0xA5, 0x01} gives NoDevice.
    for (std::uint8_t r : results) {
        if (r == ResNewDevice) continue;
        if (r & ResShort)
            a = ResetAnswer::Short;
        else if (r & ResNoPresence)
            a = ResetAnswer::NoDevice;
        else if (r & ResAlarming)
            a = ResetAnswer::AlarmingPresence;
    }
    // Only a presence lets touchByte hold back a following Search ROM byte.
    m_afterPresence = a == ResetAnswer::Presence || a == ResetAnswer::AlarmingPresence;
    return a;
}

// 0 when the bridge cannot be reached, 2 for a shorted bus, 1 otherwise.
short Ds2490Master::setup() {
    const auto a = busReset();
    if (!a) return 0;
    return *a == ResetAnswer::Short ? 2 : 1;
}

ResetAnswer Ds2490Master::reset() {
    // An unreachable bridge reads as a bus without devices.
    return busReset().value_or(ResetAnswer::NoDevice);
}

// Queued, not sent. A held Search ROM byte is queued first, so the wire sees bytes in call order.
void Ds2490Master::writeAhead(std::span<const std::uint8_t> bytes) {
    if (m_searchPending) {
        m_searchPending = false;
        m_ahead.push_back(0xF0);
    }
    m_afterPresence = false;
    m_ahead.insert(m_ahead.end(), bytes.begin(), bytes.end());
}

bool Ds2490Master::flushPending() {
    if (m_searchPending) {
        m_searchPending = false;
        m_ahead.insert(m_ahead.begin(), 0xF0);
    }
    // With nothing queued, success is only whether a handle is held. Otherwise every queued byte
    // must go through one blockIo.
    if (m_ahead.empty()) return m_usb != nullptr;
    std::vector<std::uint8_t> bytes = std::move(m_ahead);
    // A moved-from vector is valid but of unspecified contents; clear() makes it empty for the
    // next queue.
    m_ahead.clear();
    return blockIo(bytes) == bytes.size();
}

void Ds2490Master::release() {
    // Sends whatever is still held; the handle stays open.
    flushPending();
}

bool Ds2490Master::touchBit(bool bit) {
    m_afterPresence = false;
    std::vector<std::uint8_t> results;
    std::uint8_t b = 1;
    // A failed adapter reads as an idle line.
    if (!flushPending() || !comm(static_cast<std::uint16_t>(BitIo | FlagIm | (bit ? FlagD : 0)), 0) ||
        !waitIdle(results) || !readData({&b, 1}))
        return true;
    return (b & 1) != 0;
}

std::uint8_t Ds2490Master::touchByte(std::uint8_t out) {
    // A Search ROM byte right after a presence, with no pull-up asked for, is held back.
    // acceleratedSearch then lets the bridge send it; any other call sends 0xF0 first.
    if (out == 0xF0 && m_afterPresence && m_pullUpMs == 0) {
        m_afterPresence = false;
        m_searchPending = true;
        return out; // the line carries what we write while nothing pulls it low
    }
    m_afterPresence = false;
    // The pull-up request applies to this one byte only.
    const int ms = std::exchange(m_pullUpMs, 0);
    // Without a pull-up, the byte joins the held bytes in one block. With a pull-up, held bytes
    // are flushed first, so the pull-up follows this byte alone.
    if (ms == 0 && (m_searchPending || !m_ahead.empty())) {
        // One block with the bytes held back.
        std::uint8_t b = out;
        return block({&b, 1}) == 1 ? b : 0xFF;
    }
    if (!flushPending()) return 0xFF;
    std::uint16_t flags = FlagIm;
    std::span<std::uint8_t> none;
    if (ms > 0) {
        // The duration is in 16 ms units, rounded up: ms=100 gives 115/16=7 units (112 ms), ms=1
        // gives 1, and anything over 4080 ms is capped at 255.
        const int units = std::clamp((ms + 15) / 16, 1, 255);
        if (m_usb->control(RequestType, ModeCmd, ModPullUpDuration, static_cast<std::uint16_t>(units), none,
                           TransferTimeoutMs) < 0 ||
            m_usb->control(RequestType, ModeCmd, ModPulseEnable, PulseStrongPullUp, none, TransferTimeoutMs) <
                0) {
            failed(usb::Io);
            return 0xFF;
        }
        flags |= FlagSpu;
    }
    std::vector<std::uint8_t> results;
    std::uint8_t b = 0xFF;
    const bool ok =
        comm(static_cast<std::uint16_t>(ByteIo | flags), out) && waitIdle(results) && readData({&b, 1});
    // The pull-up is disabled again whether or not the byte went through, so later bytes cannot
    // trigger one.
    if (ms > 0 && m_usb) m_usb->control(RequestType, ModeCmd, ModPulseEnable, 0, none, TransferTimeoutMs);
    return ok ? b : 0xFF;
}

// Returns how many of the caller's bytes were exchanged; their read-back replaces them in `bytes`.
std::size_t Ds2490Master::block(std::span<std::uint8_t> bytes) {
    m_afterPresence = false;
    if (m_searchPending) {
        m_searchPending = false;
        m_ahead.insert(m_ahead.begin(), 0xF0);
    }
    if (m_ahead.empty()) return blockIo(bytes);
    // The held bytes go first, in the same block; their read-back is dropped.
    std::vector<std::uint8_t> all = std::move(m_ahead);
    m_ahead.clear();
    const std::size_t held = all.size();
    all.insert(all.end(), bytes.begin(), bytes.end());
    const std::size_t done = blockIo(all);
    // Example: 3 held plus 5 given bytes with done=8 copies and returns 5. With done=3, none of
    // the caller's bytes went out, so the result is 0.
    if (done <= held) return 0;
    std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(held), done - held, bytes.begin());
    return done - held;
}

// Each piece is written to EP2, run with BLOCK_IO (length in wIndex), waited on, and read back
// over itself. 130 bytes go as 64, 64 and 2, and the result is the count done before the first
// failure.
std::size_t Ds2490Master::blockIo(std::span<std::uint8_t> bytes) {
    if (!m_usb) return 0;
    // One bulk packet at a time keeps both FIFOs far from full.
    constexpr std::size_t Piece = 64;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = std::min(Piece, bytes.size() - done);
        const auto piece = bytes.subspan(done, n);
        const int w = m_usb ? m_usb->bulkOut(EpDataOut, piece, TransferTimeoutMs) : usb::Gone;
        if (w != static_cast<int>(n)) {
            failed(w < 0 ? w : usb::Io);
            return done;
        }
        std::vector<std::uint8_t> results;
        if (!comm(BlockIo | FlagIm, static_cast<std::uint16_t>(n)) || !waitIdle(results) || !readData(piece))
            return done;
        done += n;
    }
    return done;
}

// Returns false only when no Search ROM byte is held, so the caller searches slot by slot. True
// means the call was handled: `found` tells whether `s` now holds a new ROM, and it stays false on
// any failure.
bool Ds2490Master::acceleratedSearch(SearchState& s, bool& found) {
    found = false;
    if (!m_searchPending) return false;
    m_searchPending = false;
    // The bridge takes the seed's bit wherever the devices disagree: the
    // last ROM's bits below the last discrepancy, 1 at it, 0 above.
    std::array<std::uint8_t, 8> seed{};
    // Example with lastDiscrepancy 5: bits 1 to 4 come from the last ROM, bit 5 is 1 and bits 6 to
    // 64 are 0. With lastDiscrepancy 0 the seed is all zero.
    for (int i = 0; i < 64; ++i) {
        const int bit = i + 1;
        bool dir = false;
        if (bit < s.lastDiscrepancy)
            dir = (s.rom[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1;
        else
            dir = bit == s.lastDiscrepancy;
        if (dir) seed[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1 << (i % 8));
    }
    const int w = m_usb ? m_usb->bulkOut(EpDataOut, seed, TransferTimeoutMs) : usb::Gone;
    if (w != 8) {
        failed(w < 0 ? w : usb::Io);
        return true;
    }
    // One device a pass (the limit in the high byte of wIndex).
    std::vector<std::uint8_t> results;
    std::uint8_t waiting = 0;
    // wIndex low byte 0xF0 is the search command the bridge sends; the high byte 1 is the device
    // limit.
    if (!comm(SearchAccess | FlagIm | FlagSm | FlagRts, static_cast<std::uint16_t>(0x0100 | 0xF0)) ||
        !waitIdle(results, &waiting))
        return true;
    // No presence or a short ends the pass with `s` left unchanged.
    for (std::uint8_t r : results)
        if (r != ResNewDevice && (r & (ResNoPresence | ResShort))) return true;
    // Back: the ROM found and, only while devices remain, a bit set at each
    // place the devices disagreed on the way to it.
    if (waiting != 8 && waiting != 16) {
        failed(usb::Io);
        return true;
    }
    std::array<std::uint8_t, 16> in{};
    if (!readData(std::span(in).first(waiting))) return true;
    // Decoding works on a copy, so `s` changes only once the whole answer is read.
    SearchState next = s;
    int lastZero = 0;
    for (int i = 0; i < 64; ++i) {
        const auto byte = static_cast<std::size_t>(i / 8);
        const auto mask = static_cast<std::uint8_t>(1 << (i % 8));
        next.rom[byte] = in[byte];
        // A discrepancy taken with a 0 bit is where the next pass turns to 1. The loop ascends, so
        // the highest one wins. Positions 1 to 8 also set the family discrepancy.
        if (waiting == 16 && (in[8 + byte] & mask) && !(in[byte] & mask)) {
            lastZero = i + 1;
            if (lastZero < 9) next.lastFamilyDiscrepancy = lastZero;
        }
    }
    next.lastDiscrepancy = lastZero;
    next.lastDevice = waiting == 8;
    s = next;
    found = true;
    return true;
}

// Opens the bridge to check it is there, then only records the duration for the next touchByte.
bool Ds2490Master::strongPullUp(int ms) {
    if (ms <= 0 || open() != 1) return false;
    m_pullUpMs = ms;
    return true;
}

} // namespace qv
