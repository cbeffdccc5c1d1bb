/*
 * Builds collector memory images with CollectorMemoryBuilder and checks the header bytes and
 * records it lays out. These are CRC-8 groups, 16-bit values beside their complements, the
 * length-prefixed note and text block with their checks, the ring of 16-byte records, and where
 * the shock total goes for each firmware. Each test chains setters on a builder, calls build, and
 * reads the result through Header_Block, page or records.
 */
#include "emulator/CollectorMemoryBuilder.h"
#include "core/Crc.h"
#include "core/RomId.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using B = CollectorMemoryBuilder;

TEST(CollectorMemoryBuilder, HeaderGroupsAndComplementsAreSound) {
    const Memory_Image image = B().setRecordPointer(0x0123).setRecordCount(0x0456).setCounters(9, 2).build();
    const auto h = image.Header_Block();
    // Groups are checked from their highest byte down to the CRC byte.
    for (auto [lowest, count] : {std::pair<std::size_t, std::size_t>{0x30, 16}, {0x48, 8}, {0x50, 8}}) {
        Crc8 crc;
        for (std::size_t k = count; k-- > 0;)
            crc.Do_CRC8(h[lowest + k]);
        EXPECT_EQ(crc.acc, 0) << lowest;
    }
    EXPECT_EQ(crc8(h.subspan(0x08, 8)), 0);
    EXPECT_EQ(crc8(h.subspan(0x5B, 5)), 0);
    // Each 16-bit value is stored low byte first with its one's complement right after it, so the
    // two XOR to 0xFFFF. For example, 0x31 holds the record pointer's low byte 0x23.
    EXPECT_EQ((h[0x31] | h[0x32] << 8) ^ (h[0x33] | h[0x34] << 8), 0xFFFF);
    EXPECT_EQ((h[0x40] | h[0x41] << 8) ^ (h[0x42] | h[0x43] << 8), 0xFFFF);
    EXPECT_EQ(h[0x31], 0x23);
    EXPECT_EQ(h[0x44], 9);
    EXPECT_EQ(h[0x35], 2);
}

TEST(CollectorMemoryBuilder, NoteAndTextBlock) {
    const Memory_Image image =
        B().setNote(QStringLiteral("Kapu Ő")).setTextBlock(QStringLiteral("abc")).build();
    const auto h = image.Header_Block();
    EXPECT_EQ(h[0x60], 7);    // six characters plus one
    EXPECT_EQ(h[0x66], 0xD5); // Ő in Windows-1250
    Crc8 note;
    // The note check starts from the character count 6, then runs over the six characters at
    // 0x61..0x66 and the CRC byte at 0x67.
    note.Do_CRC8(static_cast<std::uint8_t>(6));
    for (std::size_t k = 0x61; k <= 0x67; ++k)
        note.Do_CRC8(h[k]);
    EXPECT_EQ(note.acc, 0);

    EXPECT_EQ(h[0x10], 3);
    const std::uint16_t crc = crc16(h.subspan(0x10, 4));
    EXPECT_EQ(h[0x14], crc >> 8); // high byte first
    EXPECT_EQ(h[0x15], crc & 0xFF);

    // Both stay inside their areas however long the text.
    const Memory_Image longOnes =
        B().setNote(QString(200, QLatin1Char('n'))).setTextBlock(QString(99, 't')).build();
    // 63 and 29 are the lengths the builder caps the note and text at, and the CRC group at 0x08
    // still checks.
    EXPECT_EQ(longOnes.Header_Block()[0x60], 63);
    EXPECT_EQ(longOnes.Header_Block()[0x10], 29);
    EXPECT_EQ(crc8(longOnes.Header_Block().subspan(0x08, 8)), 0);
}

TEST(CollectorMemoryBuilder, RecordsCarryTheirCrcAndWrapAroundTheRing) {
    const Rom rom = B::makeRom(0x01, 0x0102030405ULL);
    EXPECT_EQ(B::romFromId(romIdText(rom)), rom);
    EXPECT_TRUE(romIdText(rom).endsWith(QStringLiteral("01")));

    B b;
    // Cursor 4096 puts the touch at index 4095, the last record. The shock then wraps to index 0
    // and leaves the cursor at 2.
    b.setCursor(4096).addTouch(rom, 0x01020304, 0x10, 7, 8).addShock(9, 5);
    EXPECT_EQ(b.cursor(), 2);
    const Raw_Records records = b.records();
    const Raw_Record& touch = records[4095];
    EXPECT_TRUE(touch.crcOk());
    EXPECT_EQ(touch.Code(), 0x10);
    EXPECT_EQ(touch.Data(1), 7);
    EXPECT_EQ(touch.Data(2), 8);
    // Data bytes 3 to 10 carry the eight ROM bytes, family code first.
    EXPECT_EQ(touch.Data(3), 0x01); // family code
    EXPECT_EQ(touch.Data(10), rom[7]);
    EXPECT_EQ(touch.seconds(), 0x01020304);
    EXPECT_EQ(records[0].Code(), 0x12);
    EXPECT_TRUE(records[0].crcOk());

    // Image page 256 holds the last record page.
    const Memory_Image image = b.build();
    // Record 4095 is the sixteenth 16-byte record of page 256, and offset 11 within it holds the
    // code 0x10.
    EXPECT_EQ(image.page(256)[15 * 16 + 11], 0x10);
}

TEST(CollectorMemoryBuilder, ShockTotalFollowsTheFirmware) {
    const auto h40 = B().setFirmware(40).setShockTotal(0x01020304).build();
    // Firmware 40 stores the total low byte first at 0x58. Firmware 41 moves it to 0x5B, inside a
    // five-byte CRC-8 group.
    EXPECT_EQ(h40.Header_Block()[0x58], 0x04);
    const auto h41 = B().setFirmware(41).setShockTotal(0x01020304).build();
    EXPECT_EQ(h41.Header_Block()[0x5B], 0x04);
    EXPECT_EQ(crc8(h41.Header_Block().subspan(0x5B, 5)), 0);
}

} // namespace
} // namespace qv
