#pragma once

#include "core/MemoryImage.h"
#include "core/RawRecord.h"
#include "platform/ByteWriter.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qv {

using Rom = std::array<std::uint8_t, 8>; // family code first, CRC-8 last

// Builds a collector memory image the way a VQ-21 lays it out: the header
// page with its check groups, complements, text block and note, and the
// record ring with every record's CRC-8. Tests, sample files and the device
// emulators fill their memories with it.
//
//   CollectorMemoryBuilder b;
//   b.setFirmware(90).setRecordPointer(15).setCounters(3, 0);
//   b.setCursor(16).addTouch(id, t0).addShock(12, t1).addEvent(7, t2, {...});
//   Memory_Image image = b.build();
//
// Setters take the collector's own units (raw readings, seconds, minutes as
// text); build() computes every CRC and complement last, so the result is a
// sound header unless a test overrides a stored value on purpose.
class CollectorMemoryBuilder {
public:
    CollectorMemoryBuilder();

    // ROM helpers: a ROM with its CRC, and a ROM back from its ID text (CRC
    // first, family code last; romIdText writes it).
    static Rom makeRom(std::uint8_t family, std::uint64_t serial48);
    static Rom romFromId(const QString& id16);

    // Header: identity and device values.
    CollectorMemoryBuilder& setRom(const Rom& rom); // stored as given, sound or not
    CollectorMemoryBuilder& setFirmware(std::uint8_t version);
    CollectorMemoryBuilder& setFormatByte(std::uint8_t value);  // 0x4B: time-correction index / record format
    CollectorMemoryBuilder& setModeValue(std::uint16_t stored); // 0x49-0x4A as stored
    CollectorMemoryBuilder& setBatteryReading(std::uint16_t raw);
    CollectorMemoryBuilder& setTemperatureReading(std::uint8_t raw);
    CollectorMemoryBuilder& setCalibration(std::int16_t sixteenths, std::uint8_t raw);
    CollectorMemoryBuilder& setHeaderLongs(std::uint16_t long1, std::uint16_t long2);

    // Header: the ring.
    CollectorMemoryBuilder& setRecordPointer(std::uint16_t pointer);
    CollectorMemoryBuilder& setRecordCount(std::uint16_t count);
    CollectorMemoryBuilder& setCounters(std::uint32_t total, std::uint32_t atDeletion);
    CollectorMemoryBuilder& setLastDeletion(std::uint32_t secs);
    // Store a complement other than the true one (damaged-header tests).
    CollectorMemoryBuilder& overridePointerComplement(std::uint16_t stored);
    CollectorMemoryBuilder& overrideCountComplement(std::uint16_t stored);

    // Header: settings, shocks, limits and clocks.
    CollectorMemoryBuilder& setOverwrite(bool on);
    CollectorMemoryBuilder& setStandby(std::uint16_t secs);
    CollectorMemoryBuilder& setLoggingBegin(std::uint32_t secs);
    // Firmware 40 keeps the total at 0x58; later versions at 0x5B with a CRC.
    CollectorMemoryBuilder& setShockTotal(std::uint32_t total);
    CollectorMemoryBuilder& setShockMaximum(std::uint8_t intensity); // with its complement
    // Limit row 0 (between checkpoints), 2 (round) or 3 (rest): minutes as
    // text, padded to four characters with blanks.
    CollectorMemoryBuilder& setLimitTexts(int row, const QString& max, const QString& min);
    CollectorMemoryBuilder& setLoggerClock(std::uint32_t secs);
    CollectorMemoryBuilder& setLastClockSetting(std::uint32_t secs);
    CollectorMemoryBuilder& setTextBlock(const QString& text); // at most 29 characters
    CollectorMemoryBuilder& setNote(const QString& note);      // at most 62 characters

    // Records. The cursor is the record number (1 to 4096) the next add
    // writes; it wraps from 4096 to 1.
    CollectorMemoryBuilder& setCursor(int recordNumber);
    int cursor() const { return m_cursor; }
    static Raw_Record makeRecord(std::uint8_t code, std::uint32_t time,
                                 const std::array<std::uint8_t, 10>& data);
    CollectorMemoryBuilder& putRecord(const Raw_Record& record); // stored as given, sound or not
    CollectorMemoryBuilder& addEvent(std::uint8_t code, std::uint32_t time,
                                     const std::array<std::uint8_t, 10>& data = {});
    // Touch of a button: code 0x10 checkpoint (temperature and voltage raw
    // readings in Data(1), Data(2)), 0x13 clone, or any code with bit 0x10.
    CollectorMemoryBuilder& addTouch(const Rom& rom, std::uint32_t time, std::uint8_t code = 0x10,
                                     std::uint8_t temperature = 0, std::uint8_t voltage = 0);
    // ThermoPoint touch (code 0x11) with a 1/16-degree reading.
    CollectorMemoryBuilder& addThermoTouch(const Rom& rom, std::uint32_t time, std::int16_t sixteenths);
    CollectorMemoryBuilder& addShock(std::uint8_t intensity, std::uint32_t time);
    // Codes 1, 2, 3 and 11: temperature and supply-voltage raw readings.
    CollectorMemoryBuilder& addTemperatureEvent(std::uint8_t code, std::uint32_t time,
                                                std::uint8_t temperature, std::uint8_t voltage);
    CollectorMemoryBuilder& addDeletion(std::uint32_t time, std::uint32_t records);
    CollectorMemoryBuilder& addClockSet(std::uint32_t time, std::uint32_t newTime);

    Memory_Image build() const;
    Raw_Records records() const { return Raw_Records::fromImage(build()); }

private:
    ByteWriter header() { return ByteWriter(m_image.Header_Block()); }

    Memory_Image m_image;
    int m_cursor = 1;
    std::optional<std::uint16_t> m_pointerComplement;
    std::optional<std::uint16_t> m_countComplement;
    std::optional<std::uint32_t> m_shockTotal;
    std::uint8_t m_firmware = 90;
};

// A VQ-21 (version 90) whose ring is full: 4096 touches of 250 checkpoints a
// minute or a few apart, pointer and count 0, so a read-out fetches every
// record page.
Memory_Image fullRingCollector();

} // namespace qv
