/*
 * Reads collector memory straight through the bus with no mailbox request: a 256-byte page into
 * the raw records, the two counters, the record count with firmware version and logging mode, and
 * the note into Text6. Each routine parses the id into ROM_Buf, opens a TmexSession and selects
 * the device. It then sends read-memory 0xF0 with a little-endian address and leaves its results
 * in the shared values and the 1-Wire state.
 */
#include "core/Colours.h"
#include "core/Crc.h"
#include "onewire/CollectorLink.h"
#include "onewire/TmexFrame.h"
#include "platform/AnsiCodec.h"

#include <array>

namespace qv {

std::int16_t Read_Collector_Pages_Direct(CollectorLink& link, std::int16_t PageNo) {
    if (PageNo < 0 || PageNo > 63) return 0; // the two devices hold pages 0 to 63 only
    // Pages 32 to 63 come from the second memory device: page 40 reads that device's page 8, at
    // address 8 * 256.
    const bool second = PageNo > 31;
    const int P = second ? PageNo - 32 : PageNo;
    link.ow.ROM_Buf = romParse(link.ow.Memory_ROMs[second ? 1 : 0]);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    s.access();
    link.view.set_fr_status(link.texts(116));
    link.view.setGauge1(PageNo * 16);
    // Three command bytes and 256 0xFF slots for the device to fill; a short exchange stores
    // nothing.
    std::array<std::uint8_t, 259> block{};
    block.fill(0xFF);
    block[0] = 0xF0;
    block[1] = 0x00;
    block[2] = static_cast<std::uint8_t>(P);
    if (s.block(block) != 259) return 0;
    link.records.storePage(PageNo, std::span<const std::uint8_t>(block.data() + 3, 256));
    return s.successTest();
}

std::int16_t Read_Collector_Status_A(CollectorLink& link, const QString& RomID) {
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    s.access();
    s.touch(0xF0);
    s.touch(0x16);
    s.touch(0x02);
    link.values.Counter_A = 0;
    std::uint8_t b[4];
    for (auto& x : b)
        x = s.read();
    link.values.Counter_A = b[1] * 256 + b[0];
    // A nonzero upper half marks a value past 60000: low bytes 0x10 0x27 give 70000 on the VQ-21,
    // and 0 on the older collector.
    if (b[2] + b[3] != 0) link.values.Counter_A = link.flags.New_Collector ? link.values.Counter_A + 60000 : 0;
    s.access();
    s.touch(0xF0);
    s.touch(0x08);
    s.touch(0x02);
    link.values.Counter_B = 0;
    std::uint8_t c[4];
    for (auto& x : c)
        x = s.read();
    link.values.Counter_B = c[1] * 256 + c[0];
    if (c[2] + c[3] != 0) link.values.Counter_B += 60000;
    return s.successTest();
}

std::int16_t Read_Collector_Status_B(CollectorLink& link, const QString& RomID) {
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    s.access();
    s.touch(0xF0);
    s.touch(0x1A);
    s.touch(0x02);
    link.values.Record_Count = 0;
    const std::uint8_t c0 = s.read();
    const std::uint8_t c1 = s.read();
    const std::uint8_t k = s.read();
    // The writer stores the check byte as the XOR of the two count bytes; on a mismatch, firmware
    // 19 or later gives up with Record_Count 0.
    if ((c0 ^ c1) != k) {
        link.values.Firmware_Ver = s.read() & 0x7F;
        if (link.values.Firmware_Ver >= 19) return 0;
    }
    // Only bits 0 and 1 of the second byte count: c0 0x10 and c1 0xA9 give 272.
    link.values.Record_Count = (c1 & 3) * 256 + c0;
    const std::uint8_t v = s.read();
    link.values.Firmware_Ver = v & 0x7F;
    if (link.values.Firmware_Ver < 19) {
        link.ow.Status_B_Value = (v & 0x80) ? 1 : 0;
    } else {
        s.access();
        s.touch(0xF0);
        s.touch(0x10);
        s.touch(0x02);
        // From firmware 19 the mode has its own byte at 0x0210, where 0xAA is the mixed mode.
        link.ow.Status_B_Value = s.read() == 0xAA ? 1 : 0;
    }
    return s.successTest();
}

std::int16_t Read_Collector_Header(CollectorLink& link, const QString& RomID) {
    link.view.clearText6(Colour::GreyText);
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    if (s.access() == 0) return 0;
    s.touch(0xF0);
    s.touch(0x00);
    s.touch(0x00);
    Crc8 crc;
    const int L = s.read();
    auto bad = [&] {
        s.end();
        link.view.appendText6(QStringLiteral("?"));
        return std::int16_t{0};
    };
    // 0 is erased memory, not a note: its length would come out as -1.
    if (L - 1 > 123 || L == 0) return bad();
    // The CRC starts from the note length, as the note writer computes it.
    crc.Do_CRC8(static_cast<std::uint8_t>((L - 1) & 0xFF));
    for (int i = 0; i < L - 1; ++i) {
        const std::uint8_t b = s.read();
        const bool accepted = b == 0 || b == 10 || b == 13 || (b >= 32 && b <= 128) || b >= 160;
        if (!accepted) return bad();
        crc.Do_CRC8(b);
        link.view.appendText6(ansi::toUnicode(QByteArray(1, static_cast<char>(b))));
    }
    // Feeding the stored CRC after the data leaves 0 when it matches; the note length is then
    // returned and the text turns from grey to the window colour.
    crc.Do_CRC8(s.read());
    if (crc.acc == 0) {
        link.view.setText6ForeColour(Colour::WindowText);
        return static_cast<std::int16_t>(L - 1);
    }
    return s.successTest();
}

} // namespace qv
