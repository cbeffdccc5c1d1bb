/*
 * Checks that CollectorMemoryBuilder and Show_Collector_Header agree on the header layout named in
 * header::. For each field, the first test builds a page with only the firmware set and another
 * with that field changed, then compares every byte. Each changed byte must lie in the field or be
 * a seal byte that the builder recomputes, and at least one must lie in the field. The test then
 * decodes the changed page, requires a complete decode and checks the value. The second test
 * writes long texts into the note and text block and requires every byte outside those two areas
 * to match a plain page.
 */
#include "DecodeTestSupport.h"

#include "core/HeaderDecoder.h"
#include "core/HeaderLayout.h"
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"

#include <functional>
#include <set>

namespace qv {
namespace {

namespace h = header;
using B = CollectorMemoryBuilder;

// Bytes the builder recomputes after any change: the group CRCs, the two
// complements and the shock total's CRC.
bool isSealByte(std::size_t offset) {
    // Each group's check byte is taken at the group's own offset, both complements cover their
    // whole field, and the shock total's CRC is the byte just past the total.
    return offset == h::Group30.offset || offset == h::Group48.offset || offset == h::Group50.offset ||
           (offset >= h::PointerComplement.offset && offset < h::PointerComplement.end()) ||
           (offset >= h::CountComplement.offset && offset < h::CountComplement.end()) ||
           offset == h::ShockTotal.end();
}

class HeaderLayoutTest : public test::FixedLocale {};

// Each field is written by the builder and read by the decoder through the
// one layout: the builder must change only the field's own bytes (and the
// seals), and the decoder must find the value there.
TEST_F(HeaderLayoutTest, BuilderAndDecoderMeetAtEveryField) {
    const Rom rom = B::makeRom(0x84, 0x0000'A1B2'C3D4ULL);
    const std::uint32_t winter = 1'700'000'000; // 14/11/2023 22:13:20, no summer hour
    // Values are chosen so that a misplaced byte would show: 0x01020304 puts a different byte in
    // each position, and -8 sixteenths decodes to -0.5 degrees. 0x80 + 7 reads 32 on top of the
    // builder's 25-degree calibration, and standby 0x1234 shows as 4660.
    const struct {
        const char* name;
        h::Field field;
        std::function<void(B&)> set;
        std::function<void(const HeaderDecode&)> check;
        std::uint8_t firmware = 90; // of the page the change is compared with
    } cases[] = {
        {"Rom", h::Rom, [&](B& b) { b.setRom(rom); },
         [&](const HeaderDecode& d) { EXPECT_EQ(d.Text5, romIdText(rom)); }},
        {"Record_Pointer", h::Record_Pointer, [](B& b) { b.setRecordPointer(0x0ABC); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Record_Pointer, 0x0ABC); }},
        {"Header_Cur2", h::Header_Cur2, [](B& b) { b.setCounters(0, 0x01020304); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Header_Cur2, 0x01020304); }},
        {"Last_Deletion", h::Last_Deletion, [=](B& b) { b.setLastDeletion(winter); },
         [](const HeaderDecode& d) {
             EXPECT_EQ(d.values.Last_Deletion, (Date_Text{"2023", "11", "14", "22", "13", "20"}));
         }},
        {"CalibrationTemperature", h::CalibrationTemperature, [](B& b) { b.setCalibration(-8, 0x80); },
         [](const HeaderDecode& d) { EXPECT_FLOAT_EQ(d.values.Temp_Cal_Offset, -0.5F); }},
        {"Temp_Cal_Raw", h::Temp_Cal_Raw, [](B& b) { b.setCalibration(25 * 16, 0x42); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Temp_Cal_Raw, 0x42); }},
        {"Record_Count", h::Record_Count, [](B& b) { b.setRecordCount(0x0321); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Record_Count, 0x0321); }},
        {"Header_Cur1", h::Header_Cur1, [](B& b) { b.setCounters(0x00A0B0C0, 0); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Header_Cur1, 0x00A0B0C0); }},
        {"Mode_Value", h::Mode_Value, [](B& b) { b.setModeValue(0x0123); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Mode_Value, 0x0123); }},
        {"FormatByte", h::FormatByte, [](B& b) { b.setFormatByte(0x85); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Service_Flag2, 0x85); }},
        {"Firmware_Ver", h::Firmware_Ver, [](B& b) { b.setFirmware(95); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Firmware_Ver, 95); }},
        {"BatteryReading", h::BatteryReading, [](B& b) { b.setBatteryReading(403); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.device.Text13, QStringLiteral("2.80 V")); }},
        {"TemperatureReading", h::TemperatureReading, [](B& b) { b.setTemperatureReading(0x80 + 7); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.device.Text15, QStringLiteral("32 C°")); }},
        {"Overwrite", h::Overwrite, [](B& b) { b.setOverwrite(true); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.settings.Check_RollOver, 1); }},
        {"StandbyTime", h::StandbyTime, [](B& b) { b.setStandby(0x1234); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.settings.Box_Sample_rate, QStringLiteral("4660")); }},
        {"LoggingBegin", h::LoggingBegin, [=](B& b) { b.setLoggingBegin(winter); },
         [](const HeaderDecode& d) {
             EXPECT_EQ(d.settings.Box_Logg_Begin, QStringLiteral("14/11/2023 22:13:20"));
         }},
        {"ShockTotal", h::ShockTotal, [](B& b) { b.setShockTotal(1234); },
         [](const HeaderDecode& d) {
             EXPECT_TRUE(
                 d.settings.mnuMechStatCaption.startsWith(QStringLiteral("Mechanical status:  1234")));
             EXPECT_TRUE(d.settings.mnuMechStatEnabled);
         }},
        {"ShockTotal40", h::ShockTotal40, [](B& b) { b.setFirmware(40).setShockTotal(4321); },
         [](const HeaderDecode& d) {
             // At firmware 40 the caption holds the total alone, read from ShockTotal40, so no
             // maximum part follows it.
             EXPECT_EQ(d.settings.mnuMechStatCaption, QStringLiteral("Mechanical status:  4321"));
         },
         40},
        {"ShockMaximum",
         {h::ShockMaximum.offset, 2},
         [](B& b) { b.setShockMaximum(0x12); },
         [](const HeaderDecode& d) {
             // ShockMaximum is checked as a two-byte span from its offset. The 0x12 written there
             // appears in decimal as 018.
             EXPECT_TRUE(d.settings.mnuMechStatCaption.endsWith(QStringLiteral(" / 018 max.")));
         }},
        {"Header_Long2", h::Header_Long2, [](B& b) { b.setHeaderLongs(0, 0x5678); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Header_Long2, 0x5678); }},
        {"Header_Long1", h::Header_Long1, [](B& b) { b.setHeaderLongs(0x1234, 0); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Header_Long1, 0x1234); }},
        {"limitMax(0)", h::limitMax(0),
         [](B& b) { b.setLimitTexts(0, QStringLiteral("45"), QStringLiteral("0")); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Limit_Check_Max, 45 * 60); }},
        {"limitMin(2)", h::limitMin(2),
         [](B& b) { b.setLimitTexts(2, QStringLiteral("120"), QStringLiteral("7")); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Limit_Round_Min, 7 * 60); }},
        {"limitMax(3)", h::limitMax(3),
         [](B& b) { b.setLimitTexts(3, QStringLiteral("9"), QStringLiteral("0")); },
         [](const HeaderDecode& d) { EXPECT_EQ(d.values.Limit_Rest_Max, 9 * 60); }},
        {"LoggerClock", h::LoggerClock, [=](B& b) { b.setLoggerClock(winter); },
         [](const HeaderDecode& d) {
             EXPECT_EQ(d.settings.Text4, QStringLiteral("14/11/2023"));
             EXPECT_EQ(d.settings.Text3, QStringLiteral("22:13:20"));
         }},
        {"LastClockSetting", h::LastClockSetting, [=](B& b) { b.setLastClockSetting(winter); },
         [](const HeaderDecode& d) {
             EXPECT_EQ(d.settings.Text8, QStringLiteral("14/11/2023"));
             EXPECT_EQ(d.settings.Text9, QStringLiteral("22:13:20"));
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pages use the case's firmware, so only the case's setter can make them differ.
        // Firmware_Ver is the exception, because its setter overrides the firmware.
        const Memory_Image plain = B().setFirmware(c.firmware).build();
        B b;
        b.setFirmware(c.firmware);
        c.set(b);
        const Memory_Image image = b.build();
        const auto before = plain.Header_Block();
        const auto after = image.Header_Block();
        std::set<std::size_t> changed;
        // The whole page is compared, so a stray write anywhere in the header is caught, not only
        // writes near the field.
        for (std::size_t k = 0; k < Memory_Image::PageSize; ++k)
            if (before[k] != after[k]) changed.insert(k);
        bool inField = false;
        for (std::size_t k : changed) {
            const bool own = k >= c.field.offset && k < c.field.end();
            inField = inField || own;
            // The streamed offset names the stray byte in the failure message.
            EXPECT_TRUE(own || isSealByte(k)) << "byte " << k << " outside the field";
        }
        // At least one changed byte must fall inside the field, so a setter that writes only
        // seals, or nothing at all, fails.
        EXPECT_TRUE(inField);

        // Decoding from empty earlier values must still reach Complete, which shows the setter
        // left every CRC and complement consistent.
        const HeaderDecode d = Show_Collector_Header(image, Flags{}, CollectorValues{}, test::decoderTexts());
        EXPECT_EQ(d.stage, HeaderStage::Complete);
        c.check(d);
    }
}

// The note the builder writes is the note the data-file loader's layout
// expects: length byte, characters, CRC-8, inside the note's area.
TEST_F(HeaderLayoutTest, NoteAndTextBlockStayInTheirAreas) {
    const Memory_Image plain = B().build();
    // Both texts are long, so any write beyond the note area or the text block shows up in the
    // byte comparison below.
    const Memory_Image image =
        B().setNote(QString(200, QLatin1Char('n'))).setTextBlock(QString(99, QLatin1Char('t'))).build();
    for (std::size_t k = 0; k < Memory_Image::PageSize; ++k) {
        const bool inNote = k >= h::Note.offset && k < h::Note.end();
        const bool inText = k >= h::TextBlock.offset && k < h::TextBlock.end();
        if (!inNote && !inText) {
            EXPECT_EQ(image.Header_Block()[k], plain.Header_Block()[k]) << k;
        }
    }
    // The note's length byte is the first byte of its area and must read Note.size - 1 for the
    // 200-character note.
    EXPECT_EQ(image.Header_Block()[h::Note.offset], h::Note.size - 1);
}

} // namespace
} // namespace qv
