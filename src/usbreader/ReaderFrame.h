#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace qv {

// The reader's report frame, the same both ways (byte 0 is the report ID):
//
//   byte 1   L, the frame length: bytes 1 to L, CRC included (n data bytes: L = n + 6)
//   byte 2   0 in commands; in download answers the block's raw length / 8
//   byte 3   command or answer code
//   byte 4   parameter (commands), first answer field (answers)
//   5..L-2   data bytes / answer fields
//   L-1, L   CRC-16 (1-Wire) of bytes 1 to L-2, low byte first
namespace reader {

// Commands to the reader.
enum Command : std::uint8_t {
    Cmd_Service = 0x05,
    Cmd_Block_Ack = 0x08,
    Cmd_Block_Resend = 0x09,
    Cmd_Status_Poll_A = 0x0A,
    Cmd_Status_Poll_B = 0x0B,
    Cmd_Restart = 0x0C,
    Cmd_Disconnect = 0x0D,
    Cmd_Read_Memory = 0x0F,
    Cmd_Set_Clock = 0x10,
    Cmd_Set_Logging = 0x11,
    Cmd_Set_Limits = 0x12,
    Cmd_Repair = 0x13,
    Cmd_Set_Mech_Status = 0x14,
    Cmd_Write_Note = 0x15,
    Cmd_Reprogram = 0x16,
    Cmd_Temp_Calibrate = 0x18,
    Cmd_Time_Correction = 0x1A,
};

// Answers of the reader.
enum Answer : std::uint8_t {
    Ans_Button_ID = 0x01,
    Ans_Thermo_ID = 0x02,
    Ans_Download_Start = 0x03,
    Ans_Block_Header = 0x04,
    Ans_Abort = 0x07,
    Ans_Status = 0x0E,
    Ans_Alert = 0x17,
};

inline constexpr int kFrameOverhead = 6; // length, 0, code, parameter, CRC low, CRC high
inline constexpr int kVendorId = 0x03EB;
inline constexpr int kProductId = 0x2013;
inline constexpr const char* kProductName = "Quorivan Reader";

// Builds a command frame into `report` (report ID 0 first). Bytes past the
// frame keep what they held. A frame that does not fit the report is
// refused: nothing is changed and 0 is returned; else the frame's byte count
// with the report ID (n + 7).
int buildCommandFrame(std::uint8_t cmd, std::uint8_t subCmd, std::span<const std::uint8_t> data,
                      std::span<std::uint8_t> report);

// The answer frame of an input report, when it is one: length within the
// report (byte 1 from 1 up to `payload`, the report length less the ID) and
// a CRC-16 that leaves 0. Everything else is no frame and is ignored.
struct AnswerFrame {
    std::uint8_t length = 0;             // L
    std::uint8_t code = 0;               // B(3)
    std::span<const std::uint8_t> bytes; // B(0) to B(L)

    // B(i) when it lies inside the frame's fields (below the CRC bytes).
    std::optional<std::uint8_t> field(int i) const;
    // True when bytes up to B(last) are fields of the frame: an answer
    // shorter than its code needs is refused by the caller.
    bool holds(int last) const { return last >= 0 && last <= length - 2; }
};
std::optional<AnswerFrame> parseAnswerFrame(std::span<const std::uint8_t> report, int payload);

// The highest field byte each answer code reads (B(i)), for the length check.
int lastFieldOf(std::uint8_t code);

// Decoded answers. Each is made from a frame that holds all its fields.
struct ButtonIdAnswer {
    std::uint8_t rom[8]{}; // B(5) to B(12): family code first
};
struct ThermoIdAnswer {
    std::uint8_t rom[8]{};
    std::uint16_t raw = 0; // B(13) high, B(14) low: 1/16 degree steps
};
struct BlockAnnouncement {
    int rawLength = 0;     // 8 x B(2)
    int number = 0;        // B(4) + 256 B(5): block number, or blocks - 1 for a download start
    std::uint16_t crc = 0; // B(6) + 256 B(7)
};
struct StatusAnswer {
    std::uint8_t clockStatus[2]{}; // B(13), B(14)
    std::uint32_t clock = 0;       // B(16) to B(19)
    std::uint32_t count = 0;       // B(21) to B(24)
    std::uint32_t limit = 0;       // B(25) to B(28)
};

// The ID text of a ROM: bytes from the last to the first as upper-case hex
// pairs, so the family code comes last.
QString romIdText(const std::uint8_t (&rom)[8]);

// Degrees Celsius of a ThermoPoint's raw reading.
float thermoCelsius(std::uint16_t raw);

} // namespace reader
} // namespace qv
