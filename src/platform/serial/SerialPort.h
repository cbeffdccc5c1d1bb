#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

// A serial port on POSIX termios, as the 1-Wire line adapters need it:
// opened for this program alone, raw 8N1, no flow control, a settable baud
// rate and reads that wait at most a given time. Every byte in and out
// passes write() and read(), so the category "qv.serial" shows them all.
class SerialPort {
public:
    enum class OpenError { None, Missing, Busy, PermissionDenied, NotSerial, Other };

    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device exclusively (TIOCEXCL and an advisory lock, since the
    // superuser passes TIOCEXCL), raw 8N1 at 9600 baud, low latency when the
    // driver offers it. The errno of a failure stays in lastErrno().
    OpenError open(const QString& device);
    // Lets go of the device, its exclusive use first: the next open, ours or
    // another program's, finds it free.
    void close();
    // Opens tried on this port, whether they succeeded or not (any thread may ask).
    int opens() const { return m_opens.load(std::memory_order_relaxed); }
    bool isOpen() const { return m_fd >= 0; }
    const QString& device() const { return m_device; }
    int lastErrno() const { return m_errno; }
    // The driver took the low-latency flag (USB-serial chips wait up to 16 ms otherwise).
    bool lowLatency() const { return m_lowLatency; }
    // The device failed or went away (a hang-up or an I/O error): only close() helps.
    bool failed() const { return m_failed; }

    // 4800, 9600, 19200, 57600 or 115200; waits until earlier output left.
    bool setBaud(int baud);
    int baud() const { return m_baud; }

    bool write(std::span<const std::uint8_t> bytes);
    // Reads until `into` is full or timeoutMs passed; returns the count read.
    std::size_t read(std::span<std::uint8_t> into, int timeoutMs);
    // Drops what arrived and was not read yet.
    void flushInput();
    // Waits until the output has left.
    void drain();
    // A break of at least 0.25 s; a pseudo-terminal carries none.
    bool sendBreak();

private:
    void fail();

    int m_fd = -1;
    QString m_device;
    int m_errno = 0;
    int m_baud = 0;
    bool m_lowLatency = false;
    bool m_failed = false;
    std::atomic<int> m_opens{0};
};

} // namespace qv
