#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "core/TimeConv.h"
#include "onewire/CollectorLink.h"
#include "onewire/TmexFrame.h"
#include "platform/AnsiCodec.h"
#include "platform/Clock.h"

#include <array>
#include <vector>

namespace qv {
namespace {

// Control page and status block addresses the writers use.
constexpr std::uint16_t ControlByte = 0x0200;
constexpr std::uint16_t SecondControlByte = 0x0201;
constexpr std::uint16_t CollectorClock = 0x0203;
constexpr std::uint16_t IntervalCount = 0x0208;
constexpr std::uint16_t LoggingModeByte = 0x0210;
constexpr std::uint16_t LastClockSetting = 0x0211;
constexpr std::uint16_t IntervalLimit = 0x0216;
constexpr std::uint16_t OldRecordCount = 0x021A;
constexpr std::uint16_t VersionByte = 0x021D;
constexpr std::uint16_t ShockValues40 = 0x00D0;
constexpr std::uint16_t ShockValues = 0x00D1;
constexpr std::uint16_t LoggingSettings = 0x00D8;
constexpr std::uint16_t ResetBlock = 0x00E0;
constexpr std::uint16_t RecordCount = 0x00F0;

constexpr std::uint8_t Vq21Family = 0x84;
constexpr std::uint8_t Vq16kFamily = 0x04;

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::int64_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(Bytes& b, std::int64_t v) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
}

// The CRC-8 of bytes [from, to] of b, fed from `to` down to `from`.
std::uint8_t crcDescending(const Bytes& b, std::size_t from, std::size_t to) {
    Crc8 crc;
    for (std::size_t k = to + 1; k-- > from;)
        crc.Do_CRC8(b[k]);
    return crc.acc;
}

// Writes go only to the collector the program identified: the id given is
// Collector_ROM (or its first 16 characters), and a sound id of the model's
// family, so the selection before each command reaches that device alone.
// The status block exists on the VQ-21 only (on the older collector these
// addresses hold its note).
bool identifiedCollector(const CollectorLink& link, const QString& RomID, bool statusBlock = false) {
    const QString id = RomID.left(16);
    if (id.compare(link.ow.Collector_ROM.left(16), Qt::CaseInsensitive) != 0) return false;
    if (statusBlock && !link.flags.New_Collector) return false;
    return romIdSound(id, link.flags.New_Collector ? Vq21Family : Vq16kFamily);
}

std::int16_t done(WriteOutcome o) {
    return o == WriteOutcome::Written ? 1 : 0;
}

// One block in one session: ROM parse, session, select, write-verify-copy,
// and the device's confirmation in place of the bare success test.
WriteOutcome writeOne(CollectorLink& link, const QString& RomID, std::uint16_t address, const Bytes& data) {
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return WriteOutcome::Unchanged;
    s.loadRom();
    return s.writeConfirmed(address, data);
}

// The same after the wait for a current device that the status-block
// writers keep; the device is then selected by the identified id, whatever
// the wait left current.
WriteOutcome writeAfterRomWait(CollectorLink& link, const QString& RomID, std::uint16_t address,
                               const Bytes& data) {
    TmexSession s(link);
    if (!s.open()) return WriteOutcome::Unchanged;
    if (!s.waitForCurrentRom()) {
        s.touchReset();
        s.end();
        link.view.setNewTMTimerEnabled(true);
        return WriteOutcome::Unchanged;
    }
    link.ow.ROM_Buf = romParse(RomID);
    s.loadRom();
    return s.writeConfirmed(address, data);
}

} // namespace

std::int32_t nowSeconds(const Clock& clock) {
    const QDateTime now = clock.now();
    return DateTime_To_Seconds(now.date(), now.time());
}

bool noteFitsCollector(const QString& note) {
    return note.size() <= NoteCapacity;
}

std::int16_t Write_Collector_Time(CollectorLink& link, const QString& RomID, std::int32_t Seconds,
                                  std::int16_t Flag) {
    if (!identifiedCollector(link, RomID)) return 0;
    Bytes d;
    put32(d, Seconds);
    return done(writeOne(link, RomID, Flag == 0 ? CollectorClock : LastClockSetting, d));
}

std::int16_t Write_Collector_Config(CollectorLink& link, const QString& RomID) {
    if (!identifiedCollector(link, RomID)) return 0;
    if (link.flags.New_Collector) return done(writeOne(link, RomID, ControlByte, {0x28, 0x10}));
    return done(writeOne(link, RomID, SecondControlByte, {0x30}));
}

std::int16_t Write_Interval_Limit(CollectorLink& link, const QString& RomID, std::int64_t Limit) {
    // Only 16 bits reach the collector: a larger limit would be cut to another one.
    if (Limit < 0 || Limit > 65535) return 0;
    if (!identifiedCollector(link, RomID)) return 0;
    Bytes d;
    put16(d, Limit);
    const std::uint8_t upper = Limit > 0 ? 0x00 : 0xFF;
    d.push_back(upper);
    d.push_back(upper);
    return done(writeOne(link, RomID, IntervalLimit, d));
}

std::int16_t Write_Record_Count(CollectorLink& link, const QString& RomID, std::int32_t Count) {
    if (!identifiedCollector(link, RomID)) return 0;
    const auto c0 = static_cast<std::uint8_t>(Count & 0xFF);
    const auto c1 = static_cast<std::uint8_t>((Count >> 8) & 0xFF);
    if (link.flags.New_Collector)
        return done(
            writeOne(link, RomID, RecordCount,
                     {c0, c1, static_cast<std::uint8_t>(0xFF - c0), static_cast<std::uint8_t>(0xFF - c1)}));
    const auto h = static_cast<std::uint8_t>(((Count >> 8) & 0x03) | 0xA8);
    return done(writeOne(link, RomID, OldRecordCount, {c0, h, static_cast<std::uint8_t>(c0 ^ h)}));
}

std::int16_t Write_Logging_Mode(CollectorLink& link, const QString& RomID, std::int16_t Mode) {
    if (!identifiedCollector(link, RomID)) return 0;
    if (link.values.Firmware_Ver >= 19)
        return done(
            writeOne(link, RomID, LoggingModeByte, {static_cast<std::uint8_t>(Mode == 0 ? 0x55 : 0xAA)}));
    // Below 19 the byte also holds the version: read it, keep its version
    // bits, change only the logging bit.
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    std::uint8_t v[2] = {};
    for (auto& b : v) {
        s.access();
        s.touch(0xF0);
        s.touch(static_cast<std::uint8_t>(VersionByte & 0xFF));
        s.touch(static_cast<std::uint8_t>(VersionByte >> 8));
        b = s.read();
    }
    // Two reads that agree, on the version the status read found.
    if (v[0] != v[1] || (v[0] & 0x7F) != link.values.Firmware_Ver) return 0;
    const auto byte = static_cast<std::uint8_t>((v[0] & 0x7F) | (Mode & 0x80));
    const std::array<std::uint8_t, 1> data{byte};
    return done(s.writeConfirmed(VersionByte, data));
}

std::int16_t Write_Logging_Settings(CollectorLink& link, const QString& RomID, std::uint8_t Overwrite,
                                    std::int32_t Standby, std::int32_t Begin) {
    if (!identifiedCollector(link, RomID, true)) return 0;
    Bytes d = {0, Overwrite};
    put16(d, Standby);
    put32(d, Begin);
    d[0] = crcDescending(d, 1, 7);
    return writeAfterRomWait(link, RomID, LoggingSettings, d) == WriteOutcome::Written ? -1 : 0;
}

std::int16_t Write_Shock_Values(CollectorLink& link, const QString& RomID, std::int32_t Total,
                                std::int16_t Intensity) {
    // Below firmware 40 the limit table's CRC-8 sits at 0x00D0.
    if (link.values.Firmware_Ver < 40) return 0;
    if (!identifiedCollector(link, RomID, true)) return 0;
    Bytes total;
    put32(total, Total);
    total.push_back(crc8(total));
    if (link.values.Firmware_Ver <= 40) return done(writeOne(link, RomID, ShockValues40, total));
    Bytes d = {static_cast<std::uint8_t>(Intensity & 0xFF), static_cast<std::uint8_t>(~Intensity & 0xFF)};
    d.insert(d.end(), total.begin(), total.end());
    return done(writeOne(link, RomID, ShockValues, d));
}

std::int16_t Write_Reset_Block(CollectorLink& link, const QString& RomID) {
    if (!identifiedCollector(link, RomID, true)) return 0;
    const std::int32_t seconds = nowSeconds(link.clock);
    Bytes d = {0, 0x00, 0x00, 0xFF, 0xFF}; // CRC, record pointer 0 and its complement
    put32(d, 0);                           // total-records counter at the last deletion
    put32(d, seconds);                     // time of the last deletion
    d.insert(d.end(), {0x00, 0x00, 0x00});
    d.insert(d.end(), {0xFF, 0x0F, 0x00, 0xF0}); // record count 0x0FFF and its complement
    d.insert(d.end(), {0xFF, 0x0F, 0x00, 0x00}); // total-records counter
    d[0] = crcDescending(d, 1, 15);
    return done(writeAfterRomWait(link, RomID, ResetBlock, d));
}

std::int16_t Write_Collector_Note(CollectorLink& link, const QString& RomID, const QString& note) {
    if (!noteFitsCollector(note)) return 0;
    if (!identifiedCollector(link, RomID)) return 0;
    const QByteArray chars = ansi::fromUnicode(note);
    const auto n = static_cast<std::uint8_t>(chars.size());
    Crc8 crc;
    crc.Do_CRC8(n);
    Bytes area = {static_cast<std::uint8_t>(n + 1)};
    for (char c : chars) {
        area.push_back(static_cast<std::uint8_t>(c));
        crc.Do_CRC8(static_cast<std::uint8_t>(c));
    }
    area.push_back(crc.acc);

    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    for (std::size_t at = 0; at < area.size(); at += 32) {
        const std::size_t len = std::min<std::size_t>(32, area.size() - at);
        const std::span<const std::uint8_t> block(area.data() + at, len);
        if (s.writeConfirmed(static_cast<std::uint16_t>(at), block) != WriteOutcome::Written) return 0;
    }
    return 1;
}

std::int16_t Repair_Collector(CollectorLink& link, const QString& RomID, std::int32_t& Count) {
    if (!identifiedCollector(link, RomID)) return 0;
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    if (Count < 0 || Count >= 60000) {
        // An interval limit out of range becomes 100, and the count 98.
        Count = 100;
        Bytes limit;
        put16(limit, Count);
        limit.insert(limit.end(), {0x00, 0x00});
        if (s.writeConfirmed(IntervalLimit, limit) != WriteOutcome::Written) return 0;
        Count -= 2;
    }
    Bytes count;
    put16(count, Count);
    count.insert(count.end(), {0x00, 0x00});
    if (s.writeConfirmed(IntervalCount, count) != WriteOutcome::Written) return 0;
    const std::array<std::uint8_t, 2> control{0x28, 0x98};
    return done(s.writeConfirmed(ControlByte, control));
}

QString resetNoteText(const Clock& clock, const QString& titleAndVersion) {
    const QDateTime now = clock.now();
    return QStringLiteral("Az adatgyűjtő alaphelyzetbe állítva!") + QChar(13) + vb::ShortDate(now.date()) +
           QLatin1Char(' ') + vb::LongTime(now.time()) + QChar(13) + titleAndVersion;
}

std::int16_t Reset_Collector(CollectorLink& link, const QString& titleAndVersion) {
    const QString rom = link.ow.Collector_ROM;
    for (int pass = 0; pass < 5; ++pass) {
        if (Write_Collector_Time(link, rom, nowSeconds(link.clock), 0) < 1) continue;
        if (Write_Collector_Config(link, rom) < 1) continue;
        if (Write_Collector_Time(link, rom, nowSeconds(link.clock), 1) < 1) continue;
        if (Write_Reset_Block(link, rom) < 1) continue;
        const QString note = resetNoteText(link.clock, titleAndVersion);
        link.view.clearText6(Colour::Highlight);
        link.view.appendText6(note);
        link.view.processEvents();
        if (Write_Collector_Note(link, rom, note) < 1) continue;
        return -1;
    }
    return 0;
}

} // namespace qv
