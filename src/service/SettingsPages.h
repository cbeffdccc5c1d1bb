#pragma once

#include "onewire/StatusBlockDecoder.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// The three settings records the service window writes to a VQ-21, built
// from the window's box texts. Pure: no bus, no widgets.
//
//   Standby_Block     8 bytes: 0x00D8, or the data of reader command 0x11
//   Limits_Page      32 bytes: 0x00A0, or data bytes 0-31 of command 0x12
//   Limits_Check_Page 17 or 1 bytes: 0x00C0, or the rest of command 0x12
using StandbyBlock = std::array<std::uint8_t, 8>;
using LimitsPage = std::array<std::uint8_t, 32>;

// Byte 0 is the CRC-8 of bytes 7 down to 1, fed in that descending order.
StandbyBlock Standby_Block(std::int64_t standbySeconds, std::int64_t beginSeconds);

// Row r: the first four characters of Box_Max_(r), then of Box_Min_(r),
// padded with blanks, as ANSI codes.
LimitsPage Limits_Page(const LimitBoxes& boxes);

// Below firmware 40: "perc" four times and the CRC-8 over the limits page and
// those 16 bytes, ascending; from 40 on: that CRC-8 over the limits page alone.
std::vector<std::uint8_t> Limits_Check_Page(const LimitsPage& page, int firmwareVer);

// The data of reader command 0x12: the limits page, then its check page. Its
// length (33 or 49) is the command's parameter.
std::vector<std::uint8_t> limitsCommandData(const LimitsPage& page, int firmwareVer);

// The standby time the box holds: its leading number rounded half to even.
std::int64_t standbySeconds(const QString& boxText);
// The longest standby time; the key editor's shortest (the click editor's is
// the collector's own minimum, which may be 0).
constexpr std::int64_t kStandbyMax = 60000;
constexpr std::int64_t kStandbyKeyMin = 1;
// Whether the writer sends the box's standby text: a whole number that one
// of the editors could have given (from the collector's minimum, or 1 when
// that is higher, to 60000), or the text the collector's own values put
// there (`asRead`), whatever it holds.
bool standbySendable(const QString& boxText, std::int32_t modeValue, const std::optional<QString>& asRead);

// The logging begin as the window writes it and its editor accepts: the short
// date, a blank and the long time, or the date alone (midnight). Empty when
// the text is neither.
std::optional<QDateTime> loggingBegin(const QString& boxText);
// The same, as Unix seconds of the collector's standard time.
std::optional<std::int32_t> loggingBeginSeconds(const QString& boxText);
// How the window writes a date and time (the editor's prompt shows it).
QString loggingBeginText(const QDateTime& dt);

// The certification button's choice: the service request (3 on, 4 off) and
// the standby time that goes with it.
struct CertificationChoice {
    std::int16_t request;
    QString standby;
};
CertificationChoice certificationChoice(int firmwareVer, std::int32_t modeValue);

// The repair's interval limit through the reader: from 60000 on, or below 0,
// it becomes 100.
std::int32_t repairClamp(std::int32_t counterA);
std::array<std::uint8_t, 4> repairData(std::int32_t counterA);

// The time-correction list: index i is "+ i" up to 127, then "- (i - 127)".
QString timeCorrectionEntry(int index);

} // namespace qv
