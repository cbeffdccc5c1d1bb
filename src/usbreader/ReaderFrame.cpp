/*
 * Builds command frames for the reader, checks its answer frames, and converts ROM bytes and raw
 * temperatures for display. buildCommandFrame lays out length, code, parameter, data and a
 * low-byte-first CRC behind report ID 0. parseAnswerFrame accepts a report only when its length
 * fits and its CRC checks out.
 */
#include "usbreader/ReaderFrame.h"

#include "core/Crc.h"

namespace qv::reader {

int buildCommandFrame(std::uint8_t cmd, std::uint8_t subCmd, std::span<const std::uint8_t> data,
                      std::span<std::uint8_t> report) {
    const std::size_t n = data.size();
    // Report ID plus L: two data bytes give L = 8 and total = 9.
    const std::size_t total = n + kFrameOverhead + 1;
    // The length byte counts up to 255; a longer frame can't be told either.
    if (total > report.size() || n + kFrameOverhead > 255) return 0;
    report[0] = 0;
    report[1] = static_cast<std::uint8_t>(n + kFrameOverhead);
    report[2] = 0;
    report[3] = cmd;
    report[4] = subCmd;
    for (std::size_t k = 0; k < n; ++k)
        report[5 + k] = data[k];
    // The CRC covers bytes 1 to L-2; with two data bytes that is bytes 1 to 6, and the CRC goes to
    // bytes 7 and 8.
    const std::uint16_t crc = crc16(report.subspan(1, n + 4));
    report[5 + n] = static_cast<std::uint8_t>(crc & 0xFF);
    report[6 + n] = static_cast<std::uint8_t>(crc >> 8);
    return static_cast<int>(total);
}

std::optional<std::uint8_t> AnswerFrame::field(int i) const {
    if (!holds(i)) return std::nullopt;
    return bytes[static_cast<std::size_t>(i)];
}

std::optional<AnswerFrame> parseAnswerFrame(std::span<const std::uint8_t> report, int payload) {
    if (report.size() < 2 || payload < 1) return std::nullopt;
    const int L = report[1];
    // Length 0, or past the report (or past what actually arrived): no frame.
    if (L == 0 || L > payload || static_cast<std::size_t>(L) >= report.size()) return std::nullopt;
    // A CRC run over the frame including its own CRC bytes leaves 0 when the frame is intact.
    if (crc16(report.subspan(1, static_cast<std::size_t>(L))) != 0) return std::nullopt;
    AnswerFrame f;
    f.length = static_cast<std::uint8_t>(L);
    // The span starts at B(0), so field(i) indexes by frame byte number.
    f.bytes = report.first(static_cast<std::size_t>(L) + 1);
    f.code = L >= 3 ? report[3] : 0;
    return f;
}

int lastFieldOf(std::uint8_t code) {
    switch (code) {
    case Ans_Button_ID:
        return 12;
    case Ans_Thermo_ID:
        return 14;
    case Ans_Download_Start:
    case Ans_Block_Header:
        return 7;
    case Ans_Status:
        return 28;
    case Ans_Abort:
    case Ans_Alert:
        return 3;
    default:
        return 3;
    }
}

QString romIdText(const std::uint8_t (&rom)[8]) {
    QString id;
    for (int i = 7; i >= 0; --i)
        id += QStringLiteral("%1").arg(rom[i], 2, 16, QLatin1Char('0')).toUpper();
    return id;
}

float thermoCelsius(std::uint16_t raw) {
    // The wrap makes raw behave as signed: raw 0 gives 0 °C, and 0xFFF0 gives (864 / 16) - 55 = -1
    // °C.
    const int v = (static_cast<int>(raw) + 880) % 65536;
    return static_cast<float>(v) / 16.0F - 55.0F;
}

} // namespace qv::reader
