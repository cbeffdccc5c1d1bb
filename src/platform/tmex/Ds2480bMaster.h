#pragma once

#include "platform/serial/SerialPort.h"
#include "platform/tmex/OneWireMaster.h"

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

// The DS9097U: a DS2480B line driver on a serial port. The chip talks in
// two modes: command mode (reset, single bits, the search accelerator, the
// configuration) and data mode (each byte is eight time slots and comes
// back as read); 0xE3 switches to command mode, so a data byte 0xE3 is sent
// twice. A reply that is missing or not of the command's form means the
// chip and we no longer agree: the call fails and the next call first
// detects the chip again.
class Ds2480bMaster final : public OneWireMaster {
public:
    // Line rates the chip runs at after the detect.
    enum class LineRate { Baud9600, Baud115200 };

    explicit Ds2480bMaster(QString device, LineRate rate = LineRate::Baud115200);

    long acquire() override;
    void release() override {}
    short setup() override;
    ResetAnswer reset() override;
    bool touchBit(bool bit) override;
    std::uint8_t touchByte(std::uint8_t out) override;
    std::size_t block(std::span<std::uint8_t> bytes) override;
    bool acceleratedSearch(SearchState& state, bool& found) override;
    bool strongPullUp(int ms) override;

    // Opens the port when it is not open (1, or the session start's failure).
    long open();
    void close();
    const AdapterOpenFailure& lastOpenFailure() const { return m_openFailure; }
    bool detected() const { return m_detected; }
    // Calls that failed on a bad or missing reply since the adapter was made.
    int replyFailures() const { return m_replyFailures; }
    SerialPort& port() { return m_port; }

private:
    bool detect();
    bool ensureDetected();
    bool toCommandMode(std::vector<std::uint8_t>& out);
    void toDataMode(std::vector<std::uint8_t>& out);
    static void appendData(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data);
    bool exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in);
    void lost();
    std::size_t dataBlock(std::span<std::uint8_t> bytes);

    QString m_device;
    LineRate m_rate;
    SerialPort m_port;
    AdapterOpenFailure m_openFailure;
    bool m_detected = false;
    bool m_dataMode = false;
    int m_pullUpMs = 0;
    int m_replyFailures = 0;
};

} // namespace qv
