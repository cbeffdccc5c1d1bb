/*
 * Writes a collector memory image field by field. Header setters write at once, through a
 * ByteWriter over the image's header page, at the offsets the header layout names. The complements
 * and the shock total wait in members, because they depend on values that may be set later. Record
 * calls store sealed records in ring slots at a cursor that wraps. build works on a copy: it
 * writes the complements, the shock total and its CRC, then seals groups 30, 48 and 50 last so
 * their CRCs see every earlier write. Setters may therefore come in any order, and build may run
 * more than once.
 */
#include "emulator/CollectorMemoryBuilder.h"

#include "core/Crc.h"
#include "core/HeaderLayout.h"
#include "platform/AnsiCodec.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <algorithm>

namespace qv {
namespace {

namespace h = header;

// Gives a view of the array's bytes without copying them, valid only while the array lives
// unchanged.
std::span<const std::uint8_t> asBytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

constexpr int TextBlockMax = h::TextBlock.size - 3; // the length byte and the CRC-16 share the area
constexpr int NoteMax = h::Note.size - 2;           // the length byte and the CRC-8 share the area

// CRC-8 of a group fed from its highest byte down, stored in its lowest.
void sealGroup(std::span<std::uint8_t> page, h::Field group) {
    // Example: a 4-byte group at offset o feeds bytes o+3, o+2 and o+1, then stores the CRC at o.
    // The unsigned k ends the loop once it reaches 0.
    Crc8 crc;
    for (std::size_t k = group.size - 1; k >= 1; --k)
        crc.Do_CRC8(page[group.offset + k]);
    page[group.offset] = crc.acc;
}

} // namespace

// These defaults make an untouched builder give a sound header. The empty text block and note are
// written with their length bytes and checks, and limit rows 0, 2 and 3 hold text.
CollectorMemoryBuilder::CollectorMemoryBuilder() {
    setRom(makeRom(0x84, 0x0000'1234'5678ULL));
    setFirmware(90);
    setBatteryReading(375);        // 3.00 V
    setCalibration(25 * 16, 0x80); // 25.0 degrees at raw 0x80
    setTemperatureReading(0x80);
    setLimitTexts(0, QStringLiteral("60"), QStringLiteral("0"));
    setLimitTexts(2, QStringLiteral("120"), QStringLiteral("60"));
    setLimitTexts(3, QStringLiteral("30"), QStringLiteral("0"));
    setTextBlock(QString());
    setNote(QString());
}

// The serial goes least significant byte first into bytes 1 to 6, and bits above 48 are dropped:
// 0x0000'1234'5678 gives 78 56 34 12 00 00. The CRC-8 covers bytes 0 to 6.
Rom CollectorMemoryBuilder::makeRom(std::uint8_t family, std::uint64_t serial48) {
    Rom rom{};
    rom[0] = family;
    for (std::size_t k = 0; k < 6; ++k)
        rom[k + 1] = static_cast<std::uint8_t>(serial48 >> (8 * k));
    rom[7] = crc8(std::span<const std::uint8_t>(rom.data(), 7));
    return rom;
}

// The first hex pair lands in rom[7] and the last in rom[0], so text starting "AB" and ending "84"
// gives CRC byte 0xAB and family 0x84. A pair that is not hex, or is missing from short text,
// gives 0.
Rom CollectorMemoryBuilder::romFromId(const QString& id16) {
    Rom rom{};
    for (std::size_t k = 0; k < 8; ++k)
        rom[7 - k] =
            static_cast<std::uint8_t>(id16.mid(static_cast<qsizetype>(2 * k), 2).toUInt(nullptr, 16));
    return rom;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setRom(const Rom& rom) {
    header().putBytes(h::Rom.offset, rom);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setFirmware(std::uint8_t version) {
    // The version is also kept in m_firmware, because build places the shock total and its CRC by
    // firmware version.
    m_firmware = version;
    header().put8(h::Firmware_Ver.offset, version);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setFormatByte(std::uint8_t value) {
    header().put8(h::FormatByte.offset, value);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setModeValue(std::uint16_t stored) {
    header().put16le(h::Mode_Value.offset, stored);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setBatteryReading(std::uint16_t raw) {
    header().put16le(h::BatteryReading.offset, raw);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setTemperatureReading(std::uint8_t raw) {
    header().put8(h::TemperatureReading.offset, raw);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setCalibration(std::int16_t sixteenths, std::uint8_t raw) {
    // The 1/16-degree value is stored as its two's complement bits, so -16 is stored as 0xFFF0.
    header().put16le(h::CalibrationTemperature.offset, static_cast<std::uint16_t>(sixteenths));
    header().put8(h::Temp_Cal_Raw.offset, raw);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setHeaderLongs(std::uint16_t long1, std::uint16_t long2) {
    header().put16le(h::Header_Long1.offset, long1);
    header().put16le(h::Header_Long2.offset, long2);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setRecordPointer(std::uint16_t pointer) {
    header().put16le(h::Record_Pointer.offset, pointer);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setRecordCount(std::uint16_t count) {
    header().put16le(h::Record_Count.offset, count);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setCounters(std::uint32_t total, std::uint32_t atDeletion) {
    header().put32le(h::Header_Cur1.offset, total);
    header().put32le(h::Header_Cur2.offset, atDeletion);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLastDeletion(std::uint32_t secs) {
    header().put32le(h::Last_Deletion.offset, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::overridePointerComplement(std::uint16_t stored) {
    m_pointerComplement = stored;
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::overrideCountComplement(std::uint16_t stored) {
    m_countComplement = stored;
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setOverwrite(bool on) {
    header().put8(h::Overwrite.offset, on ? 0xFF : 0x00);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setStandby(std::uint16_t secs) {
    header().put16le(h::StandbyTime.offset, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLoggingBegin(std::uint32_t secs) {
    header().put32le(h::LoggingBegin.offset, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setShockTotal(std::uint32_t total) {
    // The total is held until build, since its offset depends on the firmware, which may be set
    // afterwards.
    m_shockTotal = total;
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setShockMaximum(std::uint8_t intensity) {
    header().put8(h::ShockMaximum.offset, intensity);
    header().put8(h::ShockMaximumComplement.offset, static_cast<std::uint8_t>(~intensity));
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLimitTexts(int row, const QString& max,
                                                              const QString& min) {
    // Only rows 0 to 3 are written, row 1 included; any other row changes nothing.
    if (row < 0 || row > 3) return *this;
    auto put = [this](h::Field f, const QString& s) {
        const auto n = static_cast<qsizetype>(f.size);
        // The text is cut or blank-padded to the field's character count, so "60" in a 4-character
        // field becomes "60  ". The write below is capped at the field size whatever the byte
        // count of the ANSI text.
        const QByteArray text = ansi::fromUnicode(s.left(n).leftJustified(n, QLatin1Char(' ')));
        header().putBytes(f.offset, asBytes(text).first(std::min(f.size, asBytes(text).size())));
    };
    put(h::limitMax(static_cast<std::size_t>(row)), max);
    put(h::limitMin(static_cast<std::size_t>(row)), min);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLoggerClock(std::uint32_t secs) {
    header().put32le(h::LoggerClock.offset, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLastClockSetting(std::uint32_t secs) {
    header().put32le(h::LastClockSetting.offset, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setTextBlock(const QString& text) {
    // The layout is a length byte, the text bytes, then a big-endian CRC-16 of the length byte and
    // the text placed right after the text, with the rest zero. Empty text gives length 0 followed
    // by the CRC of that single byte.
    const QByteArray raw = ansi::fromUnicode(text.left(TextBlockMax));
    const auto length = static_cast<std::uint8_t>(raw.size());
    ByteWriter w = header();
    // Clearing first means no bytes of an earlier, longer text stay behind the new check.
    w.fill(h::TextBlock.offset, h::TextBlock.size, 0);
    w.put8(h::TextBlock.offset, length);
    w.putBytes(h::TextBlock.offset + 1, asBytes(raw));
    Crc16 crc;
    crc.Do_CRC16(length);
    for (const std::uint8_t c : asBytes(raw))
        crc.Do_CRC16(c);
    w.put16be(h::TextBlock.offset + 1 + length, crc.acc); // high byte first, unlike the frames
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setNote(const QString& note) {
    const QByteArray raw = ansi::fromUnicode(note.left(NoteMax));
    const auto m = static_cast<std::uint8_t>(raw.size());
    ByteWriter w = header();
    w.fill(h::Note.offset, h::Note.size, 0);
    // The length byte holds the text length plus one, while the CRC-8 is fed the bare length and
    // then the text, and sits right after the text. For example, "AB" gives 3, 'A', 'B', then the
    // CRC of 2, 'A', 'B'.
    w.put8(h::Note.offset, static_cast<std::uint8_t>(m + 1));
    w.putBytes(h::Note.offset + 1, asBytes(raw));
    Crc8 crc;
    crc.Do_CRC8(m);
    for (const std::uint8_t c : asBytes(raw))
        crc.Do_CRC8(c);
    w.put8(h::Note.offset + 1 + m, crc.acc);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setCursor(int recordNumber) {
    // Out-of-range numbers are clamped: 0 becomes 1, and any number past Raw_Records::Capacity
    // becomes the last slot.
    m_cursor = std::clamp(recordNumber, 1, Raw_Records::Capacity);
    return *this;
}

Raw_Record CollectorMemoryBuilder::makeRecord(std::uint8_t code, std::uint32_t time,
                                              const std::array<std::uint8_t, 10>& data) {
    // Data goes to bytes 1 to 10, the code to byte 11 and the time, little-endian, to bytes 12 to
    // 15. seal runs last so its check covers them all.
    Raw_Record r;
    ByteWriter w(r.bytes);
    w.putBytes(1, data);
    w.put8(11, code);
    w.put32le(12, time);
    r.seal();
    return r;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::putRecord(const Raw_Record& record) {
    auto slot = m_image.record(m_cursor);
    std::copy(record.bytes.begin(), record.bytes.end(), slot.begin());
    // After the last slot the cursor returns to 1, so records beyond the capacity overwrite
    // earlier ones, starting from slot 1.
    m_cursor = m_cursor == Raw_Records::Capacity ? 1 : m_cursor + 1;
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addEvent(std::uint8_t code, std::uint32_t time,
                                                         const std::array<std::uint8_t, 10>& data) {
    return putRecord(makeRecord(code, time, data));
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addTouch(const Rom& rom, std::uint32_t time,
                                                         std::uint8_t code, std::uint8_t temperature,
                                                         std::uint8_t voltage) {
    // Data(1) and Data(2) hold the readings, and the 8 ROM bytes fill the remaining 8 data bytes.
    std::array<std::uint8_t, 10> data{temperature, voltage};
    std::copy(rom.begin(), rom.end(), data.begin() + 2);
    return addEvent(code, time, data);
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addThermoTouch(const Rom& rom, std::uint32_t time,
                                                               std::int16_t sixteenths) {
    // The reading's two's complement bits go low byte into Data(1) and high byte into Data(2): -8
    // becomes 0xFFF8, stored as 0xF8, 0xFF.
    const auto raw = static_cast<std::uint16_t>(sixteenths);
    return addTouch(rom, time, 0x11, static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8));
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addShock(std::uint8_t intensity, std::uint32_t time) {
    return addEvent(0x12, time, {intensity});
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addTemperatureEvent(std::uint8_t code, std::uint32_t time,
                                                                    std::uint8_t temperature,
                                                                    std::uint8_t voltage) {
    return addEvent(code, time, {temperature, voltage});
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addDeletion(std::uint32_t time, std::uint32_t records) {
    std::array<std::uint8_t, 10> data{};
    ByteWriter(data).put32le(2, records); // Data(3) to Data(6)
    return addEvent(7, time, data);
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addClockSet(std::uint32_t time, std::uint32_t newTime) {
    std::array<std::uint8_t, 10> data{};
    ByteWriter(data).put32le(2, newTime); // Data(3) to Data(6)
    return addEvent(8, time, data);
}

Memory_Image CollectorMemoryBuilder::build() const {
    Memory_Image image = m_image;
    auto page = image.Header_Block();
    const ByteReader r(page);
    ByteWriter w(page);
    // Unless overridden, each complement is the bitwise NOT of the stored value: a pointer of 15
    // gives 0xFFF0.
    w.put16le(h::PointerComplement.offset,
              m_pointerComplement.value_or(static_cast<std::uint16_t>(~r.u16leOr(h::Record_Pointer.offset))));
    w.put16le(h::CountComplement.offset,
              m_countComplement.value_or(static_cast<std::uint16_t>(~r.u16leOr(h::Record_Count.offset))));

    // Firmware 40 puts the total at ShockTotal40 with no CRC; any other version puts it at
    // ShockTotal.
    if (m_shockTotal)
        w.put32le(m_firmware == 40 ? h::ShockTotal40.offset : h::ShockTotal.offset, *m_shockTotal);
    // Above firmware 40 the CRC-8 after ShockTotal is written even when no total was set, computed
    // over the bytes already there.
    if (m_firmware > 40)
        w.put8(h::ShockTotal.end(), crc8(page.subspan(h::ShockTotal.offset, h::ShockTotal.size)));

    // The groups are sealed last so each group's CRC covers any complement or shock bytes written
    // above that fall inside it.
    sealGroup(page, h::Group30);
    sealGroup(page, h::Group48);
    sealGroup(page, h::Group50);
    return image;
}

Memory_Image fullRingCollector() {
    using B = CollectorMemoryBuilder;
    B b;
    b.setFirmware(90);
    b.setRom(B::makeRom(0x84, 0x0000'0021'5A17));
    b.setCursor(1);
    // Times start at 880,000,000 and each step adds 60 plus (n * 37) % 400 seconds: the first
    // record gets 880,000,060 and the second comes 97 seconds later. Serials cycle through 250
    // values, and raw temperatures run from 0x70 to 0x83.
    std::uint32_t t = 880'000'000;
    for (int n = 0; n < 4096; ++n) {
        t += 60 + static_cast<std::uint32_t>((n * 37) % 400);
        b.addTouch(B::makeRom(0x01, 0x1A2B'0000ULL + static_cast<std::uint64_t>(n % 250)), t, 0x10,
                   static_cast<std::uint8_t>(0x70 + n % 20), 94);
    }
    // These are set after the loop because adding records never changes the header's pointer or
    // count. The counters give a total of 20,000 and 10,000 at the last deletion.
    b.setRecordPointer(0).setRecordCount(0).setCounters(20'000, 10'000);
    return b.build();
}

} // namespace qv
