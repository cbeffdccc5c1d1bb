#pragma once

#include "platform/serial/SerialPort.h"
#include "platform/tmex/OneWireMaster.h"

#include <optional>
#include <vector>

namespace qv {

// Outcome of opening an adapter's device for a session, kept for the
// start procedure's message.
struct AdapterOpenFailure {
    QString device;
    SerialPort::OpenError error = SerialPort::OpenError::None;
    int errnoValue = 0;
};

// The session start's result for a device that could not be opened:
// missing, busy or not a serial port -> the port is invalid or busy (0);
// permission denied -> the session start failed (-200); else -1.
long sessionFailureOf(SerialPort::OpenError error);

// A serial adapter's port opened for a session: 1, or the session start's
// failure. A device that is there but could not be had (busy, not
// permitted, no serial port) is not tried again before a second has passed,
// the pace the program looks for a plugged-in reader at: the polling ticks
// (20 a second) get its failure meanwhile, and nothing touches the device.
// Every open the adapter makes goes through here.
struct SerialOpen {
    static constexpr int RetryMs = 1000;
    AdapterOpenFailure failure; // of the last open tried; empty once one succeeded
    std::int64_t retryAt = 0;   // no open before this time (0: none held)

    long open(SerialPort& port, const QString& device, std::int64_t now);
    void forget() { retryAt = 0; }
};

// The DS9097U: a DS2480B line driver on a serial port. The chip talks in
// two modes: command mode (reset, single bits, the search accelerator, the
// configuration) and data mode (each byte is eight time slots and comes
// back as read); 0xE3 switches to command mode, so a data byte 0xE3 is sent
// twice.
//
// Pacing. The chip holds one byte in a buffer while its 1-Wire side works
// on the byte before; a byte that arrives while the buffer is still full is
// lost, and the chip and we fall out of step. At standard speed a data byte
// takes 8 slots of about 65 us (0.52 ms), a search-accelerator byte 12
// slots (0.78 ms), a reset 1.1 ms. At 9,600 baud a byte takes 1.04 ms to
// arrive, longer than the wire needs for any of them (the reset's extra
// 0.06 ms is taken up by the buffer), so the chip can never be overrun
// however many bytes go in one write. At 115,200 baud a byte arrives every
// 87 us and a third byte in a row is lost. So the chip stays at the 9,600
// baud it powers up at, as OWFS and the maker's own drivers keep it for
// standard speed, and every exchange streams its bytes in one write.
// What the serial line costs is round trips: a USB-serial converter hands
// replies over in 1 ms to 16 ms packets, so each call gathers what it can
// into one exchange (a select goes with the bytes after it, see writeAhead).
//
// Failures. A reply that is missing, of the wrong form or followed by bytes
// nobody asked for means the chip and we no longer agree: the call fails
// and the chip is detected again once. When that detection fails the
// session has failed: every further call fails at once, without a byte on
// the line, and the port is closed, so nothing stays locked; the next
// session tries again. A port whose device never answered at all is not
// tried again for a back-off (2 s, doubling to 60 s), so a device that is
// no adapter gets no break and detection bytes at every poll.
class Ds2480bMaster final : public OneWireMaster {
public:
    explicit Ds2480bMaster(QString device, MsClock clock = steadyMs);

    long acquire() override;
    void release() override;
    short setup() override;
    ResetAnswer reset() override;
    bool touchBit(bool bit) override;
    std::uint8_t touchByte(std::uint8_t out) override;
    std::size_t block(std::span<std::uint8_t> bytes) override;
    void writeAhead(std::span<const std::uint8_t> bytes) override;
    bool acceleratedSearch(SearchState& state, bool& found) override;
    bool strongPullUp(int ms) override;

    // Opens the port when it is not open (1, or the session start's failure).
    long open();
    void close();
    // Forgets the back-off (the port's setting changed).
    void forgetFailures();
    const AdapterOpenFailure& lastOpenFailure() const { return m_open.failure; }
    bool detected() const { return m_detected; }
    bool sessionFailed() const { return m_sessionFailed; }
    // Calls that failed on a bad or missing reply since the adapter was made.
    int replyFailures() const { return m_replyFailures; }
    // Detection attempts (each with its break) since the adapter was made.
    int detections() const { return m_detections; }
    SerialPort& port() { return m_port; }

private:
    bool detect();
    bool detectOnce();
    std::optional<std::uint8_t> resetReply();
    bool usable();
    void detectionFailed();
    void prefix(std::vector<std::uint8_t>& out);
    void toCommandMode(std::vector<std::uint8_t>& out);
    void toDataMode(std::vector<std::uint8_t>& out);
    static void appendData(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data);
    bool exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in);
    void lost();
    std::size_t dataBlock(std::span<std::uint8_t> bytes);
    std::uint8_t pullUpByte(std::uint8_t out, int ms);

    QString m_device;
    MsClock m_clock;
    SerialPort m_port;
    SerialOpen m_open;
    bool m_detected = false;
    bool m_dataMode = false;
    bool m_sessionFailed = false;
    bool m_answered = false; // a sound reply came since the port was opened
    std::vector<std::uint8_t> m_ahead;
    std::size_t m_aheadReplies = 0;
    std::size_t m_lastReadCount = 0; // bytes the last exchange got back
    int m_pullUpMs = 0;
    int m_replyFailures = 0;
    int m_detections = 0;
    int m_backOffMs = 0;
    std::int64_t m_holdUntil = 0;
};

} // namespace qv
