/*
 * Plays the reader's side of the HID report protocol. receive checks each host frame's length and
 * CRC-16, records it and dispatches on its command byte; the answers go through frame and queue
 * into a time-ordered outbox that takeReport drains once advance has moved the reader's time past
 * each report's due time. A download walks the image page by page: sendBlock queues a header frame
 * and then the page split into raw reports, an acknowledge or resend moves on or repeats, and
 * advance resends after kAckTimeoutMs. Collector commands rewrite fields of the header page in
 * m_image, which later downloads and status answers read back. Several faults in faults reset
 * themselves once they fire.
 */
#include "emulator/EmulatedReader.h"

#include "core/Crc.h"
#include "core/HeaderLayout.h"
#include "emulator/StatusBlockWriter.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {
// A block is 256 bytes; header frames carry it divided by eight (32) in their second byte.
constexpr int kBlock = 256;
// The length byte, byte 2, command, sub-command and two CRC bytes: a received frame of length L
// holds L - 6 data bytes, starting at byte 5.
constexpr int kFrameOverhead = 6;
// Commands the reader acts on.
constexpr std::uint8_t kService = 0x05, kAck = 0x08, kResend = 0x09, kPollA = 0x0A, kPollB = 0x0B,
                       kRestart = 0x0C, kRead = 0x0F, kSetClock = 0x10, kSetLogging = 0x11, kSetLimits = 0x12,
                       kRepair = 0x13, kMechStatus = 0x14, kWriteNote = 0x15, kCalibrate = 0x18,
                       kTimeCorrection = 0x1A;
// Its answers.
constexpr std::uint8_t kButtonId = 0x01, kThermoId = 0x02, kDownloadStart = 0x03, kBlockHeader = 0x04,
                       kAbort = 0x07, kStatus = 0x0E, kAlert = 0x17;
} // namespace

EmulatedReader::EmulatedReader() : EmulatedReader(Identity{}) {}

EmulatedReader::EmulatedReader(Identity identity) : m_identity(std::move(identity)) {}

void EmulatedReader::setCollector(const Memory_Image& image, int pages) {
    // The download sends the header page plus m_pages pages, so the count is clamped to fit the
    // image; a negative count gives a header-only download.
    m_pages = std::clamp(pages, 0, static_cast<int>(Memory_Image::PageCount) - 1);
    m_image = image;
    m_hasCollector = true;
    // The first eight bytes become the magic and then the page count as big-endian bytes, each
    // followed by its complement: 300 pages give 01 FE 2C D3.
    auto h = m_image.Header_Block();
    h[0] = 0x55;
    h[1] = 0xAA;
    h[2] = 0xAA;
    h[3] = 0x55;
    h[4] = static_cast<std::uint8_t>(m_pages >> 8);
    h[5] = static_cast<std::uint8_t>(~h[4]);
    h[6] = static_cast<std::uint8_t>(m_pages & 0xFF);
    h[7] = static_cast<std::uint8_t>(~h[6]);
}

void EmulatedReader::setStatusValues(std::uint16_t clockStatus, std::uint32_t intervalCount,
                                     std::uint32_t intervalLimit) {
    // The count is kept as a base and the reader time it was set, so intervalCount derives the
    // running value later without a ticking timer.
    m_clockStatus = clockStatus;
    m_countBase = intervalCount;
    m_countSetAt = m_now;
    m_limit = intervalLimit;
}

std::uint32_t EmulatedReader::intervalCount() const {
    // Whole seconds since the count was set. Below the base it counts down; after that it cycles
    // from the low 16 bits of the limit. Base 10, limit 3600: 4 s give 6, 10 s give 3600, 11 s
    // give 3599.
    const std::int64_t e = (m_now - m_countSetAt) / 1000;
    if (e < m_countBase) return static_cast<std::uint32_t>(m_countBase - e);
    const std::int64_t limit = m_limit & 0xFFFF;
    // A limit whose low 16 bits are zero yields 0 instead of a division by zero.
    if (limit <= 0) return 0;
    return static_cast<std::uint32_t>(limit - (e - m_countBase) % limit);
}

std::uint32_t EmulatedReader::clockNow() const {
    // m_clock is an offset that setClock lowers by the elapsed reader seconds, so adding them back
    // gives the collector's seconds now.
    return m_clock + static_cast<std::uint32_t>(m_now / 1000);
}

std::vector<std::uint8_t> EmulatedReader::frame(std::uint8_t code, std::uint8_t byte2,
                                                std::span<const std::uint8_t> fields, int length) const {
    // fields: B(4) onwards.
    std::vector<std::uint8_t> r(static_cast<std::size_t>(m_identity.inputReportLength), 0);
    // With no forced length, L is the fields plus five: 25 status fields give L 30, fields at 4 to
    // 28, CRC at 29 and 30.
    const int L = length > 0 ? length : static_cast<int>(fields.size()) + 5;
    r[1] = static_cast<std::uint8_t>(L);
    r[2] = byte2;
    r[3] = code;
    // Fields that would run into the CRC are dropped, so a forced length of 6 keeps only the field
    // byte at 4.
    for (std::size_t k = 0; k < fields.size() && 4 + k + 2 <= static_cast<std::size_t>(L); ++k)
        r[4 + k] = fields[k];
    // The CRC-16 covers bytes 1 to L - 2 and goes low byte first into L - 1 and L.
    const std::uint16_t crc =
        crc16(std::span<const std::uint8_t>(r).subspan(1, static_cast<std::size_t>(L) - 2));
    r[static_cast<std::size_t>(L) - 1] = static_cast<std::uint8_t>(crc & 0xFF);
    r[static_cast<std::size_t>(L)] = static_cast<std::uint8_t>(crc >> 8);
    return r;
}

void EmulatedReader::queue(std::vector<std::uint8_t> report) {
    // Each report is due no earlier than now and one interval after the previous: at 50 ms with
    // m_lastDue 0, three reports queued at 0 fall due at 50, 100 and 150; at 0 ms, at once.
    const std::int64_t due = std::max(m_now, m_lastDue + m_interval);
    m_lastDue = due;
    m_out.push_back({std::move(report), due});
}

bool EmulatedReader::reportDue() const {
    // Only the front is checked, since dues never decrease and reports leave in order.
    return !m_out.empty() && m_out.front().due <= m_now;
}

std::optional<std::vector<std::uint8_t>> EmulatedReader::takeReport() {
    if (!reportDue()) return std::nullopt;
    std::vector<std::uint8_t> r = std::move(m_out.front().bytes);
    m_out.pop_front();
    return r;
}

void EmulatedReader::advance(std::int64_t ms) {
    m_now += ms;
    // A block nobody acknowledged goes out again; after a few tries the
    // reader stops waiting.
    if (m_total > 0 && m_current >= 0 && m_out.empty() && m_now - m_sentAt >= kAckTimeoutMs) {
        // A resend waits until every queued report is taken and a full timeout has passed; with
        // kSendsPerBlock 3, the timeout after the third send ends the download.
        if (m_sends >= kSendsPerBlock) {
            m_total = 0;
            m_current = -1;
        } else {
            sendBlock(m_current, m_current == 0 && m_sends == 0);
        }
    }
}

std::span<const std::uint8_t> EmulatedReader::blockBytes(int k) const {
    // Block k is image page k, so block 0 is the header page.
    return m_image.page(static_cast<std::size_t>(k));
}

void EmulatedReader::sendBlock(int k, bool first) {
    // The stall fault ends the download with nothing more queued, so the host hears no further
    // block.
    if (faults.stallAfterBlocks >= 0 && m_blocksSent >= faults.stallAfterBlocks) {
        m_total = 0;
        m_current = -1;
        return;
    }
    const auto bytes = blockBytes(k);
    const std::uint16_t crc = crc16(bytes);
    // The wrong-number block announces announcedAs, or m_total + 5 when that is -1: with 10
    // blocks, 15.
    const int announced = k != faults.wrongNumberBlock ? k
                          : faults.announcedAs >= 0   ? faults.announcedAs
                                                      : m_total + 5;
    // Block 0 goes out as the download start, carrying the last block's index rather than its own:
    // 5 blocks give 4.
    if (first) {
        const int last = m_total - 1;
        const std::uint8_t f[] = {static_cast<std::uint8_t>(last & 0xFF),
                                  static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(crc & 0xFF),
                                  static_cast<std::uint8_t>(crc >> 8)};
        queue(frame(kDownloadStart, kBlock / 8, f));
    } else {
        const std::uint8_t f[] = {static_cast<std::uint8_t>(announced & 0xFF),
                                  static_cast<std::uint8_t>(announced >> 8),
                                  static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
        // The cut-short header is forced to length 6, leaving room for one field byte, and fires
        // once.
        const bool cut = k == faults.cutShortBlock;
        if (cut) faults.cutShortBlock = -1;
        queue(frame(kBlockHeader, kBlock / 8, f, cut ? 6 : 0));
    }
    if (k == faults.wrongNumberBlock) faults.wrongNumberBlock = -1;
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    // Only the copy is damaged, so the image stays whole and sends after badTimes runs out carry
    // the right data; pages of 17 bytes or fewer are never damaged.
    if (k == faults.badBlock && faults.badTimes > 0 && data.size() > 17) {
        data[17] ^= 0x5A;
        --faults.badTimes;
    }
    // Each raw report is a zero report ID and up to inputReportLength - 1 bytes, zero-padded: a
    // 256-byte page in 65-byte reports is four reports of 64.
    const std::size_t payload =
        static_cast<std::size_t>(std::clamp(m_identity.inputReportLength - 1, 1, 4096));
    for (std::size_t off = 0; off < data.size(); off += payload) {
        std::vector<std::uint8_t> r(1, 0);
        const auto from = data.begin() + static_cast<std::ptrdiff_t>(off);
        r.insert(r.end(), from, from + static_cast<std::ptrdiff_t>(std::min(payload, data.size() - off)));
        r.resize(payload + 1, 0);
        queue(std::move(r));
    }
    // The send time starts the acknowledge timeout; resends count towards m_blocksSent, so they
    // advance the stall and unplug faults too.
    m_current = k;
    ++m_sends;
    m_sentAt = m_now;
    ++m_blocksSent;
    if (faults.unplugAfterBlocks >= 0 && m_blocksSent >= faults.unplugAfterBlocks) m_unplug = true;
}

void EmulatedReader::startDownload(int blocks) {
    // The header page carries the collector's clock as it reads now.
    ByteWriter(m_image.Header_Block()).put32le(header::LoggerClock.offset, clockNow());
    m_total = blocks;
    // Resetting m_blocksSent restarts the stall fault's count for this download.
    m_sends = 0;
    m_blocksSent = 0;
    sendBlock(0, true);
}

void EmulatedReader::sendHeaderOnly() {
    startDownload(1);
}

void EmulatedReader::status() {
    // Fields sit at their frame position minus 4: clock status low byte first at 13 and 14, then
    // clock at 16, interval count at 21 and limit at 25, each four bytes low first; the rest stay
    // zero.
    std::uint8_t f[25] = {}; // B(4) to B(28)
    auto put32 = [&f](int at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            f[at - 4 + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    f[13 - 4] = static_cast<std::uint8_t>(m_clockStatus & 0xFF);
    f[14 - 4] = static_cast<std::uint8_t>(m_clockStatus >> 8);
    put32(16, clockNow());
    put32(21, intervalCount());
    put32(25, m_limit);
    queue(frame(kStatus, 0, f));
}

void EmulatedReader::receive(std::span<const std::uint8_t> report) {
    // Reports under 7 bytes, with L below 6 or not ending before the report does, or whose CRC-16
    // over bytes 1 to L is not zero, are dropped unrecorded.
    if (report.size() < 7) return;
    const int L = report[1];
    if (L < kFrameOverhead || static_cast<std::size_t>(L) >= report.size()) return;
    if (crc16(report.subspan(1, static_cast<std::size_t>(L))) != 0) return;
    // Every frame that passes is recorded, including those whose command the reader then ignores.
    Received r;
    r.cmd = report[3];
    r.subCmd = report[4];
    r.data.assign(report.begin() + 5, report.begin() + 5 + (L - kFrameOverhead));
    m_received.push_back(r);

    switch (r.cmd) {
    case kPollA:
    case kPollB:
        status();
        break;
    case kRead:
        // A read during a running download is ignored.
        if (m_total == 0) startDownload(m_pages + 1);
        break;
    case kRestart:
        // A new round: a download still running is dropped, and the
        // collector still on the reader is announced again.
        m_total = 0;
        m_current = -1;
        m_out.clear(); // its reports not yet sent go with it
        if (m_hasCollector) sendHeaderOnly();
        break;
    case kAck:
        // Only the block waiting counts, compared on its low byte, so block 258 is acknowledged by
        // sub-command 2.
        if (m_total == 0 || m_current < 0 || r.subCmd != (m_current & 0xFF)) break;
        // The lost acknowledge is swallowed once, leaving advance to resend after the timeout.
        if (m_current == faults.loseAckOfBlock) {
            faults.loseAckOfBlock = -1;
            break;
        }
        // The last block's acknowledge ends the download; any other sends the next block with a
        // fresh send count.
        if (m_current + 1 >= m_total) {
            m_total = 0;
            m_current = -1;
        } else {
            m_sends = 0;
            sendBlock(m_current + 1, false);
        }
        break;
    case kResend:
        // A host-asked resend resets the send count, giving the block a full kSendsPerBlock again.
        if (m_total > 0 && m_current >= 0 && r.subCmd == (m_current & 0xFF)) {
            m_sends = 0;
            sendBlock(m_current, false);
        }
        break;
    case kSetClock:
        setClock(r);
        break;
    case kService:
        service(r.subCmd);
        break;
    case kSetLogging:
        setLogging(r);
        break;
    case kSetLimits:
        setLimits(r);
        break;
    case kRepair:
        repair(r);
        break;
    case kCalibrate:
        calibrate();
        break;
    case kTimeCorrection:
        setTimeCorrection(r);
        break;
    case kMechStatus:
        // Taken only as 7 bytes whose first two are complements and whose last is the CRC-8 of
        // bytes 2 to 5; all 7 go to the shock-maximum offset.
        if (r.data.size() == 7 && (r.data[0] ^ r.data[1]) == 0xFF &&
            crc8(std::span<const std::uint8_t>(r.data.data() + 2, 4)) == r.data[6])
            std::copy(r.data.begin(), r.data.end(),
                      m_image.Header_Block().begin() + header::ShockMaximum.offset);
        break;
    // With 6 data bytes the sub-command must be 6 and the first byte 5; the whole data, CRC
    // included, is copied into the note field.
    case kWriteNote:
        // L, L - 1 characters, CRC-8 of L - 1 and the characters.
        if (r.data.size() >= 2 && r.data.size() <= header::Note.size && r.data.size() == r.subCmd &&
            r.data[0] == r.data.size() - 1 &&
            crc8(std::span<const std::uint8_t>(r.data.data() + 1, r.data.size() - 2),
                 crc8(std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(r.data[0] - 1)})) ==
                r.data.back())
            std::copy(r.data.begin(), r.data.end(), m_image.Header_Block().begin() + header::Note.offset);
        break;
    default:
        break; // the collector's business
    }
}

void EmulatedReader::service(std::uint8_t subCmd) {
    switch (subCmd) {
    // Deletion kinds 1, 2 and 5 act alike; during a running download the deletion still stands but
    // no announcement follows.
    case 1:
    case 2:
    case 5:
        deleteRecords();
        // The collector is read again and announced with its records gone.
        if (m_total == 0 && m_hasCollector) sendHeaderOnly();
        break;
    case 0:
        if (m_total == 0 && m_hasCollector) sendHeaderOnly();
        break;
    case 3:
        setModeValue(100);
        break;
    case 4:
        setModeValue(3);
        break;
    default:
        break; // 6: the output voltage is measured, nothing is kept
    }
}

void EmulatedReader::setClock(const Received& r) {
    if (r.data.size() < 4) return;
    // Fewer than 4 bytes change nothing. Setting 1000 at reader time 5000 ms leaves m_clock at
    // 995, so clockNow reads 1000 now and counts on.
    const std::uint32_t secs = ByteReader(r.data).u32leOr(0);
    m_clock = secs - static_cast<std::uint32_t>(m_now / 1000);
    ByteWriter(m_image.Header_Block()).put32le(header::LastClockSetting.offset, secs);
}

void EmulatedReader::setLogging(const Received& r) {
    // CRC-8 first, over bytes 7 down to 1: the header's group 0x50 as it stands.
    if (r.data.size() != header::Group50.size) return;
    Crc8 crc;
    for (std::size_t k = r.data.size(); k-- > 0;)
        crc.Do_CRC8(r.data[k]);
    if (crc.acc != 0) return;
    std::copy(r.data.begin(), r.data.end(), m_image.Header_Block().begin() + header::Group50.offset);
}

void EmulatedReader::setLimits(const Received& r) {
    // The 32 bytes of the four rows (below firmware 40 the unit texts follow),
    // then a CRC-8 over all before it.
    if (r.data.size() < header::LimitRows.size + 1 || r.data.size() != r.subCmd ||
        crc8(std::span<const std::uint8_t>(r.data.data(), r.data.size() - 1)) != r.data.back())
        return;
    auto h = m_image.Header_Block();
    // Rows 0, 2 and 3 are copied from their places in the data to their maximum fields; row 1
    // stays as it stands.
    for (std::size_t row : {0U, 2U, 3U})
        std::copy_n(r.data.begin() + static_cast<std::ptrdiff_t>(header::LimitRowSize * row), header::LimitRowSize,
                    h.begin() + static_cast<std::ptrdiff_t>(header::limitMax(row).offset));
}

void EmulatedReader::repair(const Received& r) {
    if (r.data.size() < 4) return;
    const std::uint32_t value = ByteReader(r.data).u32leOr(0);
    // The limit takes the value only when it is 0 or at least 60000; the count restarts two below
    // the value, at least 0: 3600 gives 3598 from now.
    if (m_limit == 0 || m_limit >= 60000) m_limit = value;
    m_countBase = value >= 2 ? value - 2 : 0;
    m_countSetAt = m_now;
}

void EmulatedReader::calibrate() {
    // The collector's present reading becomes the reader's temperature.
    auto h = m_image.Header_Block();
    // The raw reading becomes the calibration's raw value beside the reference temperature, and
    // group 0x30 is resealed with sealDescending after the change.
    h[header::Temp_Cal_Raw.offset] = h[header::TemperatureReading.offset];
    ByteWriter(h).put16le(header::CalibrationTemperature.offset, static_cast<std::uint16_t>(m_reference));
    sealDescending(h, header::Group30.offset, header::Group30.size);
}

void EmulatedReader::setTimeCorrection(const Received& r) {
    if (r.data.empty()) return;
    auto h = m_image.Header_Block();
    // Only the first data byte is used.
    h[header::FormatByte.offset] = r.data[0];
    sealDescending(h, header::Group48.offset, header::Group48.size);
}

void EmulatedReader::setModeValue(std::uint16_t mode) {
    auto h = m_image.Header_Block();
    h[header::Mode_Value.offset] = static_cast<std::uint8_t>(mode & 0xFF);
    // The mode is stored low byte first with bit 7 of the high byte kept: 100 gives 0x64 and a
    // high byte of only that bit.
    h[header::Mode_Value.offset + 1] =
        static_cast<std::uint8_t>((h[header::Mode_Value.offset + 1] & 0x80) | ((mode >> 8) & 0x7F));
    sealDescending(h, header::Group48.offset, header::Group48.size);
}

void EmulatedReader::deleteRecords() {
    // The counter at the last deletion catches up with the total; the time is now.
    auto h = m_image.Header_Block();
    std::copy_n(h.begin() + header::Header_Cur1.offset, header::Header_Cur1.size,
                h.begin() + header::Header_Cur2.offset);
    ByteWriter(h).put32le(header::Last_Deletion.offset, clockNow());
    sealDescending(h, header::Group30.offset, header::Group30.size);
}

void EmulatedReader::touchButton(const Rom& rom) {
    // A button frame is a zero byte and the eight ROM bytes in order, so its length is 14.
    queue(frame(
        kButtonId, 0,
        std::array<std::uint8_t, 9>{0, rom[0], rom[1], rom[2], rom[3], rom[4], rom[5], rom[6], rom[7]}));
}

void EmulatedReader::touchThermo(const Rom& rom, std::int16_t sixteenths) {
    // Unlike the other fields, the temperature goes high byte first as two's complement: -8
    // sixteenths give FF F8.
    const auto raw = static_cast<std::uint16_t>(sixteenths);
    queue(frame(kThermoId, 0,
                std::array<std::uint8_t, 11>{0, rom[0], rom[1], rom[2], rom[3], rom[4], rom[5], rom[6],
                                             rom[7], static_cast<std::uint8_t>(raw >> 8),
                                             static_cast<std::uint8_t>(raw & 0xFF)}));
}

void EmulatedReader::alert() {
    queue(frame(kAlert, 0, std::array<std::uint8_t, 1>{0}));
}

void EmulatedReader::abortDownload() {
    // Reports already queued stay, so block reports still waiting reach the host before the abort
    // frame.
    m_total = 0;
    m_current = -1;
    queue(frame(kAbort, 0, std::array<std::uint8_t, 1>{0}));
}

} // namespace qv
