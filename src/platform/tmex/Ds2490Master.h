#pragma once

#include "platform/tmex/OneWireMaster.h"
#include "platform/tmex/UsbTransport.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

// The USB2490: a DS2490 bridge behind a UsbTransport. Every 1-Wire call is
// a COMM request run at once; the master then reads the status endpoint
// until the bridge is idle, collecting its result bytes, and fetches the
// bytes read from EP3.
//
// The ROM search runs in the bridge (SEARCH_ACCESS), which sends the search
// command itself: so a Search ROM byte right after a reset with presence is
// held back, and sent as a plain byte only when anything but the search
// follows it.
//
// A bridge that stops answering (a transfer times out) is let go at once:
// its handle is dropped, and it is opened again only after a back-off that
// doubles with each timeout in a row (1 s up to 16 s), so a stalled bridge
// costs one timeout per back-off, not several per call. Until then every
// call fails at once, as with no adapter. An unplugged bridge is opened
// again by the next call.
class Ds2490Master final : public OneWireMaster {
public:
    // The index-th DS2490 that `backend` finds (0 first).
    Ds2490Master(UsbBackend& backend, int index, MsClock clock = steadyMs)
        : m_backend(backend), m_index(index), m_clock(std::move(clock)) {}

    long acquire() override { return open(); }
    void release() override;
    short setup() override;
    ResetAnswer reset() override;
    bool touchBit(bool bit) override;
    std::uint8_t touchByte(std::uint8_t out) override;
    std::size_t block(std::span<std::uint8_t> bytes) override;
    void writeAhead(std::span<const std::uint8_t> bytes) override;
    bool acceleratedSearch(SearchState& state, bool& found) override;
    bool strongPullUp(int ms) override;

    // 1, or the session start's failure for the device.
    long open();
    void close() { m_usb.reset(); }
    bool isOpen() const { return m_usb != nullptr; }
    // Opening is held off after a timeout until this time (steady ms); 0 when not.
    std::int64_t reopenAt() const { return m_reopenAt; }
    // The device of the last open and the usb:: failure (0 when it opened).
    const QString& where() const { return m_where; }
    int lastOpenError() const { return m_openError; }

private:
    bool comm(std::uint16_t command, std::uint16_t index);
    bool waitIdle(std::vector<std::uint8_t>& results, std::uint8_t* readBuffer = nullptr);
    bool readData(std::span<std::uint8_t> into);
    bool flushPending();
    std::size_t blockIo(std::span<std::uint8_t> bytes);
    void failed(int result);
    std::optional<ResetAnswer> busReset();

    UsbBackend& m_backend;
    int m_index;
    MsClock m_clock;
    std::unique_ptr<UsbTransport> m_usb;
    std::vector<std::uint8_t> m_ahead;
    std::int64_t m_reopenAt = 0;
    int m_backOffMs = 0;
    QString m_where;
    int m_openError = 0;
    bool m_afterPresence = false;
    bool m_searchPending = false;
    int m_pullUpMs = 0;
};

} // namespace qv
