#pragma once

#include "emulator/EmulatedMaster.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace qv {

// A serial adapter's end of a pseudo-terminal pair: the program opens
// devicePath() as it would open /dev/ttyUSB0, and a thread here answers
// what it sends, byte by byte, as the adapter would.
//
// A pseudo-terminal has no wire: no break reaches us and no baud rate is
// applied. Each byte carries the line settings (rate, parity) the program's
// end had when it wrote the byte, which is what the adapter would see; a
// byte sent at a rate the adapter is not running at is lost, as it would
// arrive garbled. We keep the terminal end open ourselves, so the program
// may close and open the port again while we run.
//
// The pair shares its settings, but a pseudo-terminal applies a change at
// once and its drain waits for nothing, while a UART sends what it holds at
// the old settings first. So the emulated line stands in for tcsetattr() in
// the process it runs in: before a change to one of our terminals is passed
// on, the bytes written so far and not yet read here are taken, under the
// settings they were written with, whenever this thread gets to run.
//
// The thread touches the adapter's state and the bus behind it only while
// the program waits for a reply, so a test reads and changes them between
// its calls without a lock.
//
// Time runs on the bus behind the adapter: each of our turns (the bytes of
// one read and the replies to them) is one exchange on it, so the host's
// time since the last turn passes on the bus first, and a paced bus holds
// the replies until real time has caught up with them. Each byte arrives
// one character time (ten bits at its rate, start and stop bits included)
// after the one before it when the program sent them together (in one
// write, or more of them already waiting as a turn ends), else after the
// turn started; the bus runs on until the turn's last byte and its last
// reply have crossed the line, so the line's time is bus time as on a real
// adapter. An adapter uses these times to model what it can take in (the
// DS2480B's one-byte buffer) and when its 1-Wire side works (wireAt()).
//
// Latency: a USB-serial converter hands bytes to the host in timed
// packets (FTDI: every 16 ms by default, 1 ms at low latency), so each
// turn from the program's write to the adapter's reply costs about that
// long. setLatencyMs() holds every reply that long before it is written.
class PtyAdapterEmulator {
public:
    explicit PtyAdapterEmulator(EmulatedMaster& wire);
    virtual ~PtyAdapterEmulator();
    PtyAdapterEmulator(const PtyAdapterEmulator&) = delete;
    PtyAdapterEmulator& operator=(const PtyAdapterEmulator&) = delete;

    // A link to the terminal, gone with an unplug; empty when no
    // pseudo-terminal could be made.
    const QString& devicePath() const { return m_path; }

    // Faults: the adapter is pulled out (the device disappears); the adapter
    // answers nothing; the next reply byte has the bits of mask flipped.
    void unplug();
    void setSilent(bool on) { m_silent = on; }
    void garbleNextReply(std::uint8_t mask) { m_garbleMask = mask; }
    // The next reply carries `count` bytes more than it should (copies of its last).
    void addExtraReplyBytes(int count) { m_extra = count; }
    // Replies go out `bytes` at a time with a pause between, so the program
    // reads them in short pieces and meets "nothing yet" between them (0: whole).
    void setReplyPieces(int bytes) { m_pieces = bytes; }
    void setLatencyMs(int ms) { m_latencyMs = ms; }

    // Write-to-reply turns since the emulator was made: the round trips.
    std::int64_t turns() const { return m_turns; }

    // Bytes each way, and the time the sent ones take on the line at the
    // rates they were sent at (8N1: ten bits a byte).
    std::int64_t bytesReceived() const { return m_received; }
    std::int64_t bytesSent() const { return m_sent; }
    std::int64_t lineTimeNs() const { return m_lineNs; }

protected:
    friend struct PtyLineSettings;
    // How one byte came over the line.
    struct Line {
        int baud = 0;               // the rate the program's end sent it at
        bool spaceParity = false;   // sent with a parity bit of 0 (8S1)
        std::int64_t arrivalNs = 0; // bus time when its stop bit is in
    };
    // Starts the thread; the subclass calls it once it is fully made.
    void start();
    // Stops the thread; every subclass destructor calls it first.
    void stop();
    // One byte from the program; replies go to `out`.
    virtual void byteIn(std::uint8_t byte, const Line& line, std::vector<std::uint8_t>& out) = 0;
    EmulatedMaster& wire() { return m_wire; }
    // The 1-Wire side starts on something at bus time `ns` (the bus lies
    // quiet until then, when that is later than now).
    void wireAt(std::int64_t ns);
    // The bus time at which the replies given so far have reached the program.
    void repliedAt(std::int64_t ns) { m_repliedNs = std::max(m_repliedNs, ns); }
    // Ten bits at `baud`, in nanoseconds (0 for an unknown rate).
    static std::int64_t characterNs(int baud) { return baud > 0 ? 10'000'000'000LL / baud : 0; }

private:
    struct Sent {
        std::uint8_t byte = 0;
        Line line;
    };
    void run();
    Line lineSettings() const;
    // Under m_inputLock: the bytes on the terminal now, with the settings in force.
    void takeWritten(std::vector<Sent>& into);
    // The bytes taken before a change of settings, then those written since.
    void takeInput(std::vector<Sent>& into);
    bool inputWaiting();
    void send(const std::vector<std::uint8_t>& out);
    void removeLink();

    EmulatedMaster& m_wire;
    int m_ptm = -1;
    int m_keeper = -1;
    dev_t m_terminal = 0;
    QByteArray m_linkDir; // a folder of our own, holding the link the program opens
    QByteArray m_link;
    QString m_path;
    // Orders our reads of the terminal with the program's changes of its settings.
    std::mutex m_inputLock;
    std::vector<Sent> m_taken;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<std::uint8_t> m_garbleMask{0};
    std::atomic<int> m_extra{0};
    std::atomic<int> m_pieces{0};
    std::atomic<int> m_latencyMs{0};
    std::atomic<std::int64_t> m_turns{0};
    std::int64_t m_lineFreeNs = 0;
    bool m_continued = false;
    std::int64_t m_repliedNs = 0;
    std::atomic<std::int64_t> m_received{0};
    std::atomic<std::int64_t> m_sent{0};
    std::atomic<std::int64_t> m_lineNs{0};
};

} // namespace qv
