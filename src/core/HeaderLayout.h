#pragma once

#include "core/MemoryImage.h"

#include <cstddef>

// Where each field of the collector's header page (page 0 of the memory
// image) lies. The decoder, the data-file loader, the memory builder and the
// device emulators all place and find the fields here, so a field has one
// offset in the whole program. Numbers are little-endian unless a field says
// otherwise.
//
//   0x00 magic, page number   0x30 group: pointer, deletion, calibration
//   0x08 ROM                  0x40 record count, total counter
//   0x10 text block           0x48 group: mode, format, firmware, battery, temperature
//                             0x50 group: overwrite, standby, logging begin
//                             0x58 shock total and maximum
//   0x60 note                 0xA0 Header_Long2, Header_Long1
//                             0xE0 limit rows, with the two clocks in row 1
namespace qv::header {

struct Field {
    std::size_t offset;
    std::size_t size;
    constexpr std::size_t end() const { return offset + size; }
};

// A plain data file's magic 55 AA AA 55 (nothing the header decoder reads).
inline constexpr Field Magic{0x00, 4};
// The data file's record-page count: high byte, its complement, low byte,
// its complement.
inline constexpr Field PageNumber{0x04, 4};

// The collector's 1-Wire ROM: family code first, then the serial number, its
// CRC-8 last; the CRC is fed upwards from the family code.
inline constexpr Field Rom{0x08, 8};

// A length byte L, L characters, then the CRC-16 of the length byte and the
// characters, stored high byte first. The area ends where group 0x30 begins.
inline constexpr Field TextBlock{0x10, 0x20};

// Three CRC-8 groups: the CRC sits in the group's lowest byte and is fed from
// the highest byte down.
inline constexpr Field Group30{0x30, 16};
inline constexpr Field Group48{0x48, 8};
inline constexpr Field Group50{0x50, 8};

// Group 0x30.
inline constexpr Field Record_Pointer{0x31, 2}; // write position in the record ring
inline constexpr Field PointerComplement{0x33, 2};
inline constexpr Field Header_Cur2{0x35, 4};            // total counter at the last deletion
inline constexpr Field Last_Deletion{0x39, 4};          // seconds of local standard time
inline constexpr Field CalibrationTemperature{0x3D, 2}; // 1/16 degree, two's complement
inline constexpr Field Temp_Cal_Raw{0x3F, 1};           // raw reading at the calibration point

// Outside the groups, guarded by the complement only.
inline constexpr Field Record_Count{0x40, 2};
inline constexpr Field CountComplement{0x42, 2};
inline constexpr Field Header_Cur1{0x44, 4}; // total-records counter

// Group 0x48.
inline constexpr Field Mode_Value{0x49, 2}; // 15 bits: bit 7 of the high byte is not part of it
// Firmware 90 and above: the time-correction index (Service_Flag2);
// below 90: the record format.
inline constexpr Field FormatByte{0x4B, 1};
inline constexpr Field Firmware_Ver{0x4C, 1};
inline constexpr Field BatteryReading{0x4D, 2};
inline constexpr Field TemperatureReading{0x4F, 1};

// Group 0x50.
inline constexpr Field Overwrite{0x51, 1};   // 0xFF = on
inline constexpr Field StandbyTime{0x52, 2}; // seconds
inline constexpr Field LoggingBegin{0x54, 4};

// Mechanical shocks. Firmware 40 keeps the total at 0x58; later versions keep
// it at 0x5B with a CRC-8 fed upwards into 0x5F, and from 51 on the highest
// intensity with its complement at 0x59-0x5A.
inline constexpr Field ShockTotal40{0x58, 4};
inline constexpr Field ShockMaximum{0x59, 1};
inline constexpr Field ShockMaximumComplement{0x5A, 1};
inline constexpr Field ShockTotal{0x5B, 4};
inline constexpr Field ShockTotalCheck{0x5B, 5}; // the total and its CRC byte

// The collector note: a length byte N (characters plus one), the characters,
// then a CRC-8 of the character count, the characters and itself. A note of
// at most 62 characters ends before 0xA0.
inline constexpr Field Note{0x60, 0x40};

// Firmware 90 and above.
inline constexpr Field Header_Long2{0xA0, 2};
inline constexpr Field Header_Long1{0xA2, 2};

// Four rows of 8 bytes: rows 0 (between checkpoints), 2 (round) and 3 (rest)
// hold the maximum and then the minimum in minutes as four characters padded
// with blanks. Row 1 holds the two clocks instead.
inline constexpr Field LimitRows{0xE0, 32};
inline constexpr std::size_t LimitRowSize = 8;
inline constexpr std::size_t LimitTextSize = 4;
constexpr Field limitMax(std::size_t row) {
    return {LimitRows.offset + LimitRowSize * row, LimitTextSize};
}
constexpr Field limitMin(std::size_t row) {
    return {LimitRows.offset + LimitRowSize * row + LimitTextSize, LimitTextSize};
}
inline constexpr Field LoggerClock{0xE8, 4};      // the collector's clock at read-out
inline constexpr Field LastClockSetting{0xEC, 4}; // when its clock was last set

static_assert(LimitRows.end() == Memory_Image::PageSize);
static_assert(LoggerClock.offset == limitMax(1).offset && LastClockSetting.offset == limitMin(1).offset);
static_assert(TextBlock.end() == Group30.offset && Note.end() == Header_Long2.offset);

} // namespace qv::header
