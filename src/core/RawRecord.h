#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

class Memory_Image;

// One 16-byte collector record, byte for byte as stored:
//   0      Crc: CRC-8 of bytes 15, 14, ..., 1 fed in that descending order
//   1..10  Data(1)..Data(10); for touch records 3..10 are the button's ROM,
//          byte 3 its family code, byte 10 its CRC
//   11     Code, the event code
//   12..15 Time(0)..Time(3): little-endian seconds of local standard time
struct Raw_Record {
    std::array<std::uint8_t, 16> bytes{};

    std::uint8_t Crc() const { return bytes[0]; }
    // n from 1 to 10; 0 outside.
    std::uint8_t Data(int n) const { return n >= 1 && n <= 10 ? bytes[static_cast<std::size_t>(n)] : 0; }
    std::uint8_t Code() const { return bytes[11]; }
    std::uint8_t Time(int k) const { return k >= 0 && k <= 3 ? bytes[static_cast<std::size_t>(12 + k)] : 0; }

    // The CRC-8 that byte 0 should hold.
    std::uint8_t expectedCrc() const;
    bool crcOk() const { return expectedCrc() == Crc(); }
    // Sets byte 0 to the CRC of the rest.
    void seal() { bytes[0] = expectedCrc(); }
    // Record time in seconds; a top byte above 0x7F reads as 2147483647, the
    // latest time the collector's clock can hold.
    std::int32_t seconds() const;

    static Raw_Record fromBytes(std::span<const std::uint8_t> sixteen);
    bool operator==(const Raw_Record&) const = default;
};

// The raw record table: record number n (1 to 4096) is entry n - 1.
class Raw_Records {
public:
    static constexpr int Capacity = 4096;

    Raw_Records() : m_records(Capacity) {}

    Raw_Record& operator[](std::size_t index) { return m_records[index]; }
    const Raw_Record& operator[](std::size_t index) const { return m_records[index]; }
    // Record number n, 1 to 4096; nullptr outside.
    const Raw_Record* record(int n) const;
    Raw_Record* record(int n);

    // Record page p (0 to 255) of the collector's record memory holds
    // records 16p + 1 to 16p + 16. Short pages fill what they hold.
    void storePage(int p, std::span<const std::uint8_t> page);
    // Every record page of an image, image page n + 1 being record page n.
    static Raw_Records fromImage(const Memory_Image& image);

private:
    std::vector<Raw_Record> m_records;
};

} // namespace qv
