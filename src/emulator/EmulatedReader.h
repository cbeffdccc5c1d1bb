#pragma once

#include "core/MemoryImage.h"
#include "emulator/CollectorMemoryBuilder.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace qv {

// What the emulated reader can be told to get wrong.
struct ReaderFaults {
    int unplugAfterBlocks = -1; // the reader drops off the bus after sending this many blocks
    int loseAckOfBlock = -1;    // the acknowledge of this block never reaches the reader
    int badBlock = -1;          // this block's data arrive damaged ...
    int badTimes = 1;           // ... this many times
    int stallAfterBlocks = -1;  // the reader goes silent after sending this many blocks
    int wrongNumberBlock = -1;  // this block's header carries a wrong number, once ...
    int announcedAs = -1;       // ... this one (-1: a number past the download)
    int cutShortBlock = -1;     // this block's header comes too short to hold its fields
};

// The USB reader QVReader as the program sees it through its HID reports: it
// answers status polls, reports buttons and ThermoPoints touched to it, and
// downloads the collector's memory in 256-byte blocks, each announced with its
// CRC-16 and sent again until acknowledged.
//
//   host: 0x0C new round -> reader: its collector's header page, as a download of one block
//                           (a download still running is dropped)
//   host: 0x0F read -> reader: download start (block 0), 4 raw reports
//   host: 0x08 ack k -> reader: header of block k + 1, 4 raw reports ...
//   host: 0x09 resend k -> reader: header of block k, 4 raw reports
//   no answer for kAckTimeoutMs -> the block again (given up after 3 tries)
//
// The collector commands change the collector on the reader as the
// collector would take them, so the next download (and the next status
// answer) reads back what they wrote; only these answer:
//   0x05 0 (status)             the collector announced again
//   0x05 1, 2, 5 (deletion)     its records erased, then the collector
//                               announced again, as a new round shows it
//   0x05 3, 4 (certification)   the mode value 100 (on) or 3 (off)
//   0x10 clock                  the clock, and the time of the last setting
//   0x11 logging settings       overwrite, standby time, logging begin
//   0x12 limits                 the three limit rows (row 1 is the clocks')
//   0x13 repair                 the interval count restarts from the value
//                               less 2 (a limit out of range becomes it)
//   0x14 mechanical status      the shock maximum and total
//   0x15 note, 0x18 temperature calibration (at the reader's own
//   temperature), 0x1A time correction (the index)
// A frame whose data fail their own CRC-8 changes nothing.
//
// Reports leave the reader one per `reportIntervalMs` of its own time, which
// `advance` moves (0: at once, as tests want).
class EmulatedReader {
public:
    struct Identity {
        int vendorId = 0x03EB;
        int productId = 0x2013;
        QString vendorName = QStringLiteral("Quorivan");
        QString productName = QStringLiteral("Quorivan Reader");
        QString serialNumber = QStringLiteral("QV21R0001");
        int version = 0x123;
        int inputReportLength = 65; // report ID + 64
        int outputReportLength = 65;
    };
    struct Received {
        std::uint8_t cmd = 0;
        std::uint8_t subCmd = 0;
        std::vector<std::uint8_t> data;
    };

    static constexpr std::int64_t kAckTimeoutMs = 1000;
    static constexpr int kSendsPerBlock = 3;

    EmulatedReader();
    explicit EmulatedReader(Identity identity);

    const Identity& identity() const { return m_identity; }

    // The collector on the reader: its image with `pages` record pages. The
    // download carries the header page and those pages; the header gets the
    // data-file magic and page count in front, as the reader's download does.
    void setCollector(const Memory_Image& image, int pages);
    const Memory_Image& collector() const { return m_image; }
    int collectorPages() const { return m_pages; }
    void setCollectorClock(std::uint32_t secs) { m_clock = secs; }
    std::uint32_t collectorClock() const { return m_clock; }
    // The collector's clock status, interval count (counting down from now,
    // once a second, from the limit again at 0) and interval limit.
    void setStatusValues(std::uint16_t clockStatus, std::uint32_t intervalCount, std::uint32_t intervalLimit);
    std::uint32_t intervalCount() const;
    std::uint32_t intervalLimit() const { return m_limit; }
    // The reader's own temperature, the reference of a calibration, in 1/16 degree.
    void setReferenceTemperature(std::int16_t sixteenths) { m_reference = sixteenths; }

    ReaderFaults faults;
    void setReportIntervalMs(std::int64_t ms) { m_interval = ms; }

    // Host to reader: one output report, report ID first. Frames with a bad
    // length or CRC are dropped, as the reader does.
    void receive(std::span<const std::uint8_t> report);
    // Reader to host: the next report that is due, report ID first.
    std::optional<std::vector<std::uint8_t>> takeReport();
    bool reportDue() const;
    void advance(std::int64_t ms);
    std::int64_t now() const { return m_now; }
    // The reader has dropped off the bus (the unplug fault).
    bool wantsUnplug() const { return m_unplug; }

    // Answers the reader sends unasked.
    void touchButton(const Rom& rom);
    void touchThermo(const Rom& rom, std::int16_t sixteenths);
    void alert();
    // Any report at all, as it stands (report ID first): answers no sound
    // reader sends.
    void sendRaw(std::vector<std::uint8_t> report) { queue(std::move(report)); }
    void abortDownload();
    // A collector put on the reader: its header page as a download of one block.
    void sendHeaderOnly();

    // What reached the reader, in order.
    const std::vector<Received>& received() const { return m_received; }
    bool downloading() const { return m_total > 0; }
    int blocksSent() const { return m_blocksSent; }

private:
    std::vector<std::uint8_t> frame(std::uint8_t code, std::uint8_t byte2,
                                    std::span<const std::uint8_t> fields, int length = 0) const;
    void queue(std::vector<std::uint8_t> report);
    void startDownload(int blocks);
    void sendBlock(int k, bool first);
    std::span<const std::uint8_t> blockBytes(int k) const;
    void status();
    void deleteRecords();
    void service(std::uint8_t subCmd);
    void setClock(const Received& r);
    void setLogging(const Received& r);
    void setLimits(const Received& r);
    void repair(const Received& r);
    void calibrate();
    void setTimeCorrection(const Received& r);
    void setModeValue(std::uint16_t mode);
    std::uint32_t clockNow() const;

    Identity m_identity;
    Memory_Image m_image;
    int m_pages = 0;
    bool m_hasCollector = false;
    std::uint32_t m_clock = 0;
    std::uint16_t m_clockStatus = 0;
    std::uint32_t m_countBase = 3600, m_limit = 3600;
    std::int64_t m_countSetAt = 0;
    std::int16_t m_reference = 20 * 16;

    struct Pending {
        std::vector<std::uint8_t> bytes;
        std::int64_t due = 0;
    };
    std::deque<Pending> m_out;
    std::int64_t m_now = 0;
    std::int64_t m_lastDue = 0;
    std::int64_t m_interval = 0;

    // Download.
    int m_total = 0;    // blocks of the download, 0 when none runs
    int m_current = -1; // the block waiting for its acknowledge
    int m_sends = 0;    // times the current block went out
    std::int64_t m_sentAt = 0;
    int m_blocksSent = 0;
    bool m_unplug = false;
    std::vector<Received> m_received;
};

} // namespace qv
