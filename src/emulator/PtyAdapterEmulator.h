#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace qv {

// A serial adapter's end of a pseudo-terminal pair: the program opens
// devicePath() as it would open /dev/ttyUSB0, and a thread here answers
// what it sends, byte by byte, as the adapter would.
//
// A pseudo-terminal has no wire: no break reaches us and no baud rate is
// applied. The rate of each byte is read from the line settings the program
// made on its end (the pair shares them), which is what the adapter would
// see; a byte sent at a rate the adapter is not running at is lost, as it
// would arrive garbled. We keep the terminal end open ourselves, so the
// program may close and open the port again while we run.
//
// The thread touches the adapter's state and the bus behind it only while
// the program waits for a reply, so a test reads and changes them between
// its calls without a lock.
class PtyAdapterEmulator {
public:
    PtyAdapterEmulator();
    virtual ~PtyAdapterEmulator();
    PtyAdapterEmulator(const PtyAdapterEmulator&) = delete;
    PtyAdapterEmulator& operator=(const PtyAdapterEmulator&) = delete;

    // Empty when no pseudo-terminal could be made.
    const QString& devicePath() const { return m_path; }

    // Faults: the adapter is pulled out (the device disappears); the adapter
    // answers nothing; the next reply byte has the bits of mask flipped.
    void unplug();
    void setSilent(bool on) { m_silent = on; }
    void garbleNextReply(std::uint8_t mask) { m_garbleMask = mask; }

    // Bytes each way, and the time the sent ones take on the line at the
    // rates they were sent at (8N1: ten bits a byte).
    std::int64_t bytesReceived() const { return m_received; }
    std::int64_t bytesSent() const { return m_sent; }
    std::int64_t lineTimeNs() const { return m_lineNs; }

protected:
    // Starts the thread; the subclass calls it once it is fully made.
    void start();
    // Stops the thread; every subclass destructor calls it first.
    void stop();
    // One byte from the program, at `baud`; replies go to `out`.
    virtual void byteIn(std::uint8_t byte, int baud, std::vector<std::uint8_t>& out) = 0;

private:
    void run();
    int lineBaud() const;

    int m_ptm = -1;
    int m_keeper = -1;
    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<std::uint8_t> m_garbleMask{0};
    std::atomic<std::int64_t> m_received{0};
    std::atomic<std::int64_t> m_sent{0};
    std::atomic<std::int64_t> m_lineNs{0};
};

} // namespace qv
