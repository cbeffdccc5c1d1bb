#include "emulator/CollectorMemoryBuilder.h"

#include "core/Crc.h"
#include "platform/AnsiCodec.h"

#include <algorithm>

namespace qv {
namespace {

// Header offsets of the check groups and fields the builder seals.
constexpr std::size_t RomStart = 0x08;
constexpr std::size_t TextBlock = 0x10;
constexpr std::size_t NoteStart = 0x60;
constexpr int TextBlockMax = 29; // the block and its CRC-16 end before the 0x30 group
constexpr int NoteMax = 62;      // the note and its CRC-8 end before 0xA0

// CRC-8 of a group fed from its highest byte down, stored in its lowest.
void sealGroup(std::span<std::uint8_t> page, std::size_t lowest, std::size_t count) {
    Crc8 crc;
    for (std::size_t k = count - 1; k >= 1; --k)
        crc.Do_CRC8(page[lowest + k]);
    page[lowest] = crc.acc;
}

} // namespace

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

Rom CollectorMemoryBuilder::makeRom(std::uint8_t family, std::uint64_t serial48) {
    Rom rom{};
    rom[0] = family;
    for (std::size_t k = 0; k < 6; ++k)
        rom[k + 1] = static_cast<std::uint8_t>(serial48 >> (8 * k));
    rom[7] = crc8(std::span<const std::uint8_t>(rom.data(), 7));
    return rom;
}

QString CollectorMemoryBuilder::romId(const Rom& rom) {
    QString id;
    for (std::size_t k = rom.size(); k-- > 0;)
        id += QStringLiteral("%1").arg(rom[k], 2, 16, QLatin1Char('0')).toUpper();
    return id;
}

Rom CollectorMemoryBuilder::romFromId(const QString& id16) {
    Rom rom{};
    for (std::size_t k = 0; k < 8; ++k)
        rom[7 - k] =
            static_cast<std::uint8_t>(id16.mid(static_cast<qsizetype>(2 * k), 2).toUInt(nullptr, 16));
    return rom;
}

void CollectorMemoryBuilder::put16(std::size_t offset, std::uint16_t v) {
    put8(offset, static_cast<std::uint8_t>(v));
    put8(offset + 1, static_cast<std::uint8_t>(v >> 8));
}

void CollectorMemoryBuilder::put32(std::size_t offset, std::uint32_t v) {
    put16(offset, static_cast<std::uint16_t>(v));
    put16(offset + 2, static_cast<std::uint16_t>(v >> 16));
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setRom(const Rom& rom) {
    for (std::size_t k = 0; k < 8; ++k)
        put8(RomStart + k, rom[k]);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setFirmware(std::uint8_t version) {
    m_firmware = version;
    put8(0x4C, version);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setFormatByte(std::uint8_t value) {
    put8(0x4B, value);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setModeValue(std::uint16_t stored) {
    put16(0x49, stored);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setBatteryReading(std::uint16_t raw) {
    put16(0x4D, raw);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setTemperatureReading(std::uint8_t raw) {
    put8(0x4F, raw);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setCalibration(std::int16_t sixteenths, std::uint8_t raw) {
    put16(0x3D, static_cast<std::uint16_t>(sixteenths));
    put8(0x3F, raw);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setHeaderLongs(std::uint16_t long1, std::uint16_t long2) {
    put16(0xA2, long1);
    put16(0xA0, long2);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setRecordPointer(std::uint16_t pointer) {
    put16(0x31, pointer);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setRecordCount(std::uint16_t count) {
    put16(0x40, count);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setCounters(std::uint32_t total, std::uint32_t atDeletion) {
    put32(0x44, total);
    put32(0x35, atDeletion);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLastDeletion(std::uint32_t secs) {
    put32(0x39, secs);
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
    put8(0x51, on ? 0xFF : 0x00);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setStandby(std::uint16_t secs) {
    put16(0x52, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLoggingBegin(std::uint32_t secs) {
    put32(0x54, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setShockTotal(std::uint32_t total) {
    m_shockTotal = total;
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setShockMaximum(std::uint8_t intensity) {
    put8(0x59, intensity);
    put8(0x5A, static_cast<std::uint8_t>(~intensity));
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLimitTexts(int row, const QString& max,
                                                              const QString& min) {
    if (row < 0 || row > 3) return *this;
    auto four = [](const QString& s) {
        return ansi::fromUnicode(s.left(4).leftJustified(4, QLatin1Char(' ')));
    };
    const QByteArray a = four(max);
    const QByteArray b = four(min);
    const std::size_t base = 0xE0 + 8 * static_cast<std::size_t>(row);
    for (std::size_t k = 0; k < 4; ++k) {
        put8(base + k, static_cast<std::uint8_t>(a[static_cast<qsizetype>(k)]));
        put8(base + 4 + k, static_cast<std::uint8_t>(b[static_cast<qsizetype>(k)]));
    }
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLoggerClock(std::uint32_t secs) {
    put32(0xE8, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setLastClockSetting(std::uint32_t secs) {
    put32(0xEC, secs);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setTextBlock(const QString& text) {
    const QByteArray raw = ansi::fromUnicode(text.left(TextBlockMax));
    for (std::size_t k = TextBlock; k < 0x30; ++k)
        put8(k, 0);
    put8(TextBlock, static_cast<std::uint8_t>(raw.size()));
    Crc16 crc;
    crc.Do_CRC16(static_cast<std::uint8_t>(raw.size()));
    for (qsizetype k = 0; k < raw.size(); ++k) {
        put8(TextBlock + 1 + static_cast<std::size_t>(k), static_cast<std::uint8_t>(raw[k]));
        crc.Do_CRC16(static_cast<std::uint8_t>(raw[k]));
    }
    // Stored high byte first, unlike the frames.
    const std::size_t at = TextBlock + 1 + static_cast<std::size_t>(raw.size());
    put8(at, static_cast<std::uint8_t>(crc.acc >> 8));
    put8(at + 1, static_cast<std::uint8_t>(crc.acc));
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setNote(const QString& note) {
    const QByteArray raw = ansi::fromUnicode(note.left(NoteMax));
    for (std::size_t k = NoteStart; k < 0xA0; ++k)
        put8(k, 0);
    const auto m = static_cast<std::uint8_t>(raw.size());
    put8(NoteStart, static_cast<std::uint8_t>(m + 1));
    Crc8 crc;
    crc.Do_CRC8(m);
    for (qsizetype k = 0; k < raw.size(); ++k) {
        put8(NoteStart + 1 + static_cast<std::size_t>(k), static_cast<std::uint8_t>(raw[k]));
        crc.Do_CRC8(static_cast<std::uint8_t>(raw[k]));
    }
    put8(NoteStart + 1 + m, crc.acc);
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::setCursor(int recordNumber) {
    m_cursor = std::clamp(recordNumber, 1, 4096);
    return *this;
}

Raw_Record CollectorMemoryBuilder::makeRecord(std::uint8_t code, std::uint32_t time,
                                              const std::array<std::uint8_t, 10>& data) {
    Raw_Record r;
    std::copy(data.begin(), data.end(), r.bytes.begin() + 1);
    r.bytes[11] = code;
    for (std::size_t k = 0; k < 4; ++k)
        r.bytes[12 + k] = static_cast<std::uint8_t>(time >> (8 * k));
    r.seal();
    return r;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::putRecord(const Raw_Record& record) {
    auto slot = m_image.record(m_cursor);
    std::copy(record.bytes.begin(), record.bytes.end(), slot.begin());
    m_cursor = m_cursor == 4096 ? 1 : m_cursor + 1;
    return *this;
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addEvent(std::uint8_t code, std::uint32_t time,
                                                         const std::array<std::uint8_t, 10>& data) {
    return putRecord(makeRecord(code, time, data));
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addTouch(const Rom& rom, std::uint32_t time,
                                                         std::uint8_t code, std::uint8_t temperature,
                                                         std::uint8_t voltage) {
    std::array<std::uint8_t, 10> data{temperature, voltage};
    std::copy(rom.begin(), rom.end(), data.begin() + 2);
    return addEvent(code, time, data);
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addThermoTouch(const Rom& rom, std::uint32_t time,
                                                               std::int16_t sixteenths) {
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
    return addEvent(7, time,
                    {0, 0, static_cast<std::uint8_t>(records), static_cast<std::uint8_t>(records >> 8),
                     static_cast<std::uint8_t>(records >> 16), static_cast<std::uint8_t>(records >> 24)});
}

CollectorMemoryBuilder& CollectorMemoryBuilder::addClockSet(std::uint32_t time, std::uint32_t newTime) {
    return addEvent(8, time,
                    {0, 0, static_cast<std::uint8_t>(newTime), static_cast<std::uint8_t>(newTime >> 8),
                     static_cast<std::uint8_t>(newTime >> 16), static_cast<std::uint8_t>(newTime >> 24)});
}

Memory_Image CollectorMemoryBuilder::build() const {
    Memory_Image image = m_image;
    auto page = image.Header_Block();
    auto u16 = [&](std::size_t o) { return static_cast<std::uint16_t>(page[o] | (page[o + 1] << 8)); };
    auto set16 = [&](std::size_t o, std::uint16_t v) {
        page[o] = static_cast<std::uint8_t>(v);
        page[o + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    set16(0x33, m_pointerComplement.value_or(static_cast<std::uint16_t>(~u16(0x31))));
    set16(0x42, m_countComplement.value_or(static_cast<std::uint16_t>(~u16(0x40))));

    if (m_shockTotal) {
        const std::size_t at = m_firmware == 40 ? 0x58 : 0x5B;
        for (std::size_t k = 0; k < 4; ++k)
            page[at + k] = static_cast<std::uint8_t>(*m_shockTotal >> (8 * k));
    }
    if (m_firmware > 40) page[0x5F] = crc8(page.subspan(0x5B, 4));

    sealGroup(page, 0x30, 16);
    sealGroup(page, 0x48, 8);
    sealGroup(page, 0x50, 8);
    return image;
}

} // namespace qv
