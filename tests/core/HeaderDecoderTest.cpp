/*
 * Checks Show_Collector_Header against header pages built with CollectorMemoryBuilder: a fully
 * sound page, each integrity check failing alone, firmware thresholds, battery and temperature
 * texts, clock fields and limit boxes. Every decode goes through the fixture's decode helper,
 * which starts from earlierCollector(). This lets a test tell values the decoder wrote from values
 * it left alone. soundHeader() gives a page on which every check passes. Each test changes one
 * setter or damages one byte of the built image, then compares the stage, result, check flags and
 * display texts.
 */
#include "DecodeTestSupport.h"

#include "core/Colours.h"
#include "core/Format.h"
#include "core/HeaderDecoder.h"
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"

#include <functional>

namespace qv {
namespace {

using test::decoderTexts;

// Values an earlier collector left behind; a decode that stops early must
// keep them.
CollectorValues earlierCollector() {
    // Every field gets a distinct value that the decoder never produces from soundHeader(), so one
    // equality check shows whether a stage overwrote the field or kept it.
    CollectorValues v;
    v.Record_Pointer = 111;
    v.Record_Count = 222;
    v.Header_Cur1 = 333;
    v.Header_Cur2 = 44;
    v.Valid_Records = 55;
    v.Firmware_Ver = 66;
    v.Service_Flag2 = 7;
    v.Temp_Cal_Offset = 12.5F;
    v.Temp_Cal_Raw = 99;
    v.Header_Long1 = 1111;
    v.Header_Long2 = 2222;
    v.Mode_Value = 77;
    v.Limit_Check_Max = 1;
    v.Limit_Round_Min = 2;
    return v;
}

// Pointer 20 lies inside the 4096-record ring and counter 1003 is not below the deletion counter
// 1000, so every range and order check passes. The record count 4100 is deliberately past the ring
// size so the modulo reduction to 4 can be seen.
CollectorMemoryBuilder soundHeader() {
    CollectorMemoryBuilder b;
    b.setFirmware(90)
        .setRecordPointer(20)
        .setRecordCount(4100)
        .setCounters(1003, 1000)
        .setLastDeletion(1000000000);
    return b;
}

class HeaderDecoderTest : public test::FixedLocale {
protected:
    // The earlier collector's values are the starting state and the shared test texts supply the
    // labels. The builder overload builds a fresh image on each call, so one builder can be
    // decoded again after further setters.
    HeaderDecode decode(const Memory_Image& image, Flags flags = {}) {
        return Show_Collector_Header(image, flags, earlierCollector(), decoderTexts());
    }
    HeaderDecode decode(const CollectorMemoryBuilder& b, Flags flags = {}) {
        return decode(b.build(), flags);
    }
};

TEST_F(HeaderDecoderTest, SoundHeaderFillsEveryValue) {
    auto b = soundHeader();
    // These calls fill the fields that soundHeader() leaves at builder defaults, so every value
    // and text in the result is pinned.
    b.setFormatByte(3).setHeaderLongs(0x1234, 0x5678).setModeValue(0x8000 | 150);
    b.setOverwrite(true).setStandby(600).setLoggingBegin(0).setLoggerClock(0).setLastClockSetting(0);
    const HeaderDecode d = decode(b);

    EXPECT_TRUE(d.result);
    EXPECT_EQ(d.stage, HeaderStage::Complete);
    EXPECT_EQ(d.Text5, romIdText(CollectorMemoryBuilder::makeRom(0x84, 0x12345678)));
    EXPECT_TRUE(d.Text5.endsWith(QStringLiteral("84")));
    const auto& v = d.values;
    EXPECT_EQ(v.Record_Pointer, 20);
    // Record_Count is reduced only once the whole decode completes; the RingRead branch below
    // still sees 4100.
    EXPECT_EQ(v.Record_Count, 4); // 4100 modulo 4096
    EXPECT_EQ(v.Header_Cur1, 1003);
    EXPECT_EQ(v.Header_Cur2, 1000);
    // 1003 - 1000 gives three valid records, which also reach the caller as RecordCount and appear
    // as 0003 in fr_logg.
    EXPECT_EQ(v.Valid_Records, 3);
    EXPECT_EQ(d.RecordCount, 3);
    EXPECT_EQ(v.Last_Deletion, (Date_Text{"2001", "09", "09", "02", "46", "40"}));
    EXPECT_EQ(v.Firmware_Ver, 90);
    EXPECT_TRUE(v.New_Format);
    EXPECT_EQ(v.Record_Format, 1);
    EXPECT_EQ(v.Service_Flag2, 3);
    // This test sets no calibration, so 25.0 and 0x80 come from the builder's defaults.
    EXPECT_FLOAT_EQ(v.Temp_Cal_Offset, 25.0F);
    EXPECT_EQ(v.Temp_Cal_Raw, 0x80);
    EXPECT_EQ(v.Header_Long1, 0x1234);
    EXPECT_EQ(v.Header_Long2, 0x5678);
    EXPECT_EQ(v.Mode_Value, 150); // bit 7 of the high byte is not part of it
    EXPECT_TRUE(v.Mode_High);
    // Limits are stored as minutes and decoded to seconds: the row defaults of 60, 120 and 30
    // minutes give 3600, 7200 and 1800, and the round row's minimum of 60 gives 3600.
    EXPECT_EQ(v.Limit_Check_Max, 3600);
    EXPECT_EQ(v.Limit_Check_Min, 0);
    EXPECT_EQ(v.Limit_Round_Max, 7200);
    EXPECT_EQ(v.Limit_Round_Min, 3600);
    EXPECT_EQ(v.Limit_Rest_Max, 1800);
    EXPECT_EQ(v.Limit_Rest_Min, 0);

    EXPECT_EQ(d.device.Text12, QStringLiteral("00001003"));
    EXPECT_EQ(d.device.fr_deviceid, QStringLiteral("Collector ID / SW ver: 90"));
    EXPECT_TRUE(d.device.timeCorrection);
    EXPECT_EQ(d.device.Text13, QStringLiteral("3.00 V"));
    EXPECT_EQ(d.device.Text15, QStringLiteral("25 C°"));
    EXPECT_EQ(d.device.cmd_tarvos, QStringLiteral("min."));

    const auto& s = d.settings;
    EXPECT_EQ(s.Check_RollOver, 1);
    EXPECT_EQ(s.Box_Sample_rate, QStringLiteral("600"));
    // A zero logging begin, clock and clock setting all show the epoch's first second in the
    // fixture's locale.
    EXPECT_EQ(s.Box_Logg_Begin, QStringLiteral("01/01/1970 00:00:00"));
    EXPECT_EQ(s.Text4, QStringLiteral("01/01/1970"));
    EXPECT_EQ(s.Text3, QStringLiteral("00:00:00"));
    EXPECT_TRUE(s.clockBoxesShaded);
    EXPECT_EQ(s.Box_Max_[0], QStringLiteral("60"));
    EXPECT_EQ(s.Box_Min_[2], QStringLiteral("60"));
    EXPECT_FALSE(s.Box_Max_[1].has_value()); // row 1 is not a limit row
    EXPECT_EQ(s.Box_MU_, QStringLiteral("min"));
    EXPECT_EQ(s.fr_logg, QStringLiteral("Data records: 0003  /  Last deletion : 09/09/2001 02:46:40"));
}

// One image per check, each failing that check alone.
struct FailCase {
    const char* name;
    std::function<void(CollectorMemoryBuilder&)> build;
    std::function<void(Memory_Image&)> damage;
    HeaderStage stage;
    bool result;
};

TEST_F(HeaderDecoderTest, EachFailedCheckStopsWhereItShould) {
    // The byte is damaged after build(), so the builder cannot recompute any CRC or complement
    // that covers it. Toggling bit 0 is enough to change the value.
    auto flip = [](std::size_t offset) {
        return [offset](Memory_Image& m) { m.Header_Block()[offset] ^= 0x01; };
    };
    auto none = [](CollectorMemoryBuilder&) {};
    auto keep = [](Memory_Image&) {};
    // The stage records how far the decoder got before the first failing check. Complement, range
    // and counter-order failures still reach Complete but clear result. A damaged shock-total CRC
    // and bytes outside every check leave result true.
    const FailCase cases[] = {
        {"rom crc", none, flip(0x0A), HeaderStage::None, false},
        {"group 0x30", none, flip(0x36), HeaderStage::IdShown, false},
        {"group 0x30 crc byte", none, flip(0x30), HeaderStage::IdShown, false},
        {"group 0x48", none, flip(0x4D), HeaderStage::RingRead, false},
        {"group 0x50", none, flip(0x52), HeaderStage::DeviceRead, false},
        {"pointer complement", [](auto& b) { b.overridePointerComplement(0x1234); }, keep,
         HeaderStage::Complete, false},
        {"count complement", [](auto& b) { b.overrideCountComplement(0); }, keep, HeaderStage::Complete,
         false},
        {"pointer past the ring", [](auto& b) { b.setRecordPointer(4096); }, keep, HeaderStage::Complete,
         false},
        {"counter below deletion value", [](auto& b) { b.setCounters(10, 20); }, keep, HeaderStage::Complete,
         false},
        {"shock total crc (no effect on result)", none, flip(0x5F), HeaderStage::Complete, true},
        {"bytes no check covers", none, flip(0x44), HeaderStage::Complete, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = soundHeader();
        c.build(b);
        Memory_Image image = b.build();
        c.damage(image);
        const HeaderDecode d = decode(image);
        EXPECT_EQ(d.stage, c.stage);
        EXPECT_EQ(d.result, c.result);
        // Each branch compares the values a stage has written by then with the earlier values that
        // it must still keep.
        const CollectorValues before = earlierCollector();
        const auto& v = d.values;
        switch (d.stage) {
        case HeaderStage::None:
            EXPECT_TRUE(d.Text5.isEmpty());
            EXPECT_EQ(v, before);
            break;
        case HeaderStage::IdShown:
            EXPECT_FALSE(d.Text5.isEmpty());
            // At IdShown the record count and first counter are already reset to zero, while the
            // pointer and firmware keep their earlier values.
            EXPECT_EQ(v.Record_Count, 0);
            EXPECT_EQ(v.Header_Cur1, 0);
            EXPECT_EQ(v.Record_Pointer, before.Record_Pointer);
            EXPECT_EQ(v.Firmware_Ver, before.Firmware_Ver);
            break;
        case HeaderStage::RingRead:
            // At RingRead the ring values are in place but the device group has not been applied
            // yet.
            EXPECT_EQ(v.Record_Pointer, 20);
            EXPECT_EQ(v.Record_Count, 4100); // not yet reduced
            EXPECT_EQ(v.Header_Cur2, 1000);
            EXPECT_EQ(v.Header_Cur1, 0);
            EXPECT_EQ(v.Firmware_Ver, before.Firmware_Ver);
            EXPECT_EQ(v.Valid_Records, before.Valid_Records);
            break;
        case HeaderStage::DeviceRead:
            EXPECT_EQ(v.Firmware_Ver, 90);
            EXPECT_EQ(v.Header_Cur1, 1003);
            EXPECT_EQ(v.Limit_Check_Max, before.Limit_Check_Max);
            EXPECT_EQ(v.Valid_Records, before.Valid_Records);
            break;
        case HeaderStage::Complete:
            // A completed decode always fills the limits and the log line, even when result is
            // false.
            EXPECT_EQ(v.Limit_Check_Max, 3600);
            EXPECT_FALSE(d.settings.fr_logg.isEmpty());
            break;
        }
        // The count reaches the caller on a complete run only.
        EXPECT_EQ(d.RecordCount.has_value(), d.stage == HeaderStage::Complete);
    }
}

TEST_F(HeaderDecoderTest, DamagedRingValuesNeverGiveARangeOutsideTheTable) {
    {
        auto b = soundHeader();
        // The builder still writes a matching complement for 0xFFFF, so the range check is the
        // only one that fails.
        b.setRecordPointer(0xFFFF);
        const HeaderDecode d = decode(b);
        EXPECT_FALSE(d.result);
        EXPECT_FALSE(d.checks.pointerInRange);
        EXPECT_TRUE(d.checks.pointerComplement);
    }
    {
        auto b = soundHeader();
        // Counters 5 and 4000 would give a negative span. The decoder reports zero valid records
        // instead, and passes zero to the caller as RecordCount.
        b.setCounters(5, 4000);
        const HeaderDecode d = decode(b);
        EXPECT_FALSE(d.result);
        EXPECT_FALSE(d.checks.countersInOrder);
        EXPECT_EQ(d.values.Valid_Records, 0);
        EXPECT_EQ(d.RecordCount, 0);
    }
}

TEST_F(HeaderDecoderTest, ShockTotalMenuStates) {
    auto b = CollectorMemoryBuilder().setFirmware(60).setShockTotal(42).setShockMaximum(0x12);
    Memory_Image image = b.build();
    image.Header_Block()[0x5F] ^= 0xFF;
    const HeaderDecode bad = decode(image);
    EXPECT_TRUE(bad.settings.mnuMechStatVisible);
    EXPECT_FALSE(bad.settings.mnuMechStatEnabled);
    EXPECT_EQ(bad.settings.mnuMechStatCaption, QStringLiteral("Mechanical status:  0042 / 018 max. ???"));

    // The maximum without its complement is not trusted.
    Memory_Image noMax = b.build();
    noMax.Header_Block()[0x5A] = 0;
    EXPECT_EQ(decode(noMax).settings.mnuMechStatCaption,
              QStringLiteral("Mechanical status:  0042 / ??? max."));
}

struct FirmwareCase {
    int firmware;
    bool modeHigh;
    int modeValue;
    std::optional<QString> tarvos;
    bool mechVisible;
    QString mechCaption;
    bool newFormat;
};

TEST_F(HeaderDecoderTest, FirmwareThresholds) {
    const QString mech = QStringLiteral("Mechanical status:  ");
    // Rows sit on both sides of each firmware boundary. Mode_High starts at 27, the
    // mechanical-status menu at 40, and the maximum in the caption at 51. cmd_tarvos switches to
    // min. at 69, and the new format with time correction starts at 90.
    const FirmwareCase cases[] = {
        {26, false, 1, std::nullopt, false, {}, false},
        {27, true, 100, QStringLiteral("tarvos"), false, {}, false},
        {39, true, 150, QStringLiteral("tarvos"), false, {}, false},
        {40, true, 150, QStringLiteral("tarvos"), true, mech + "1234", false},
        {41, true, 150, QStringLiteral("tarvos"), true, mech + "1234", false},
        {50, true, 150, QStringLiteral("tarvos"), true, mech + "1234", false},
        {51, true, 150, QStringLiteral("tarvos"), true, mech + "1234 / 018 max.", false},
        {68, true, 150, QStringLiteral("tarvos"), true, mech + "1234 / 018 max.", false},
        {69, true, 150, QStringLiteral("min."), true, mech + "1234 / 018 max.", false},
        {89, true, 150, QStringLiteral("min."), true, mech + "1234 / 018 max.", false},
        {90, true, 150, QStringLiteral("min."), true, mech + "1234 / 018 max.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        auto b = CollectorMemoryBuilder()
                     .setFirmware(static_cast<std::uint8_t>(c.firmware))
                     .setModeValue(150)
                     .setFormatByte(2)
                     .setShockTotal(1234);
        // Firmware 40 gets no maximum; like 41 to 50, its row expects a caption with the total
        // alone.
        if (c.firmware != 40) b.setShockMaximum(0x12);
        const HeaderDecode d = decode(b);
        ASSERT_EQ(d.stage, HeaderStage::Complete);
        EXPECT_EQ(d.values.Mode_High, c.modeHigh);
        EXPECT_EQ(d.values.Mode_Value, c.modeValue);
        EXPECT_EQ(d.device.cmd_tarvos, c.tarvos);
        EXPECT_EQ(d.settings.mnuMechStatVisible, c.mechVisible);
        if (c.mechVisible) {
            EXPECT_TRUE(d.settings.mnuMechStatEnabled);
            EXPECT_EQ(d.settings.mnuMechStatCaption, c.mechCaption);
        }
        EXPECT_EQ(d.values.New_Format, c.newFormat);
        EXPECT_EQ(d.device.timeCorrection, c.newFormat);
        // Below 90 the format byte is the record format and the calibration,
        // the long values and the time-correction index stay as they were.
        EXPECT_EQ(d.values.Record_Format, c.newFormat ? 1 : 2);
        EXPECT_EQ(d.values.Service_Flag2, c.newFormat ? 2 : 7);
        EXPECT_EQ(d.values.Temp_Cal_Raw, c.newFormat ? 0x80 : 99);
        EXPECT_EQ(d.values.Header_Long1, c.newFormat ? 0 : 1111);
        EXPECT_EQ(d.device.fr_deviceid, QStringLiteral("Collector ID / SW ver: %1").arg(c.firmware));
    }
}

TEST_F(HeaderDecoderTest, ModeBelowHundredAndVersionZero) {
    // At 27 a mode value below 100 clears Mode_High and reads as 100. At 69 the value 99 keeps the
    // tarvos text that 150 replaces with min. Firmware 0 leaves the number out of the device text.
    const HeaderDecode at27 = decode(CollectorMemoryBuilder().setFirmware(27).setModeValue(50));
    EXPECT_FALSE(at27.values.Mode_High);
    EXPECT_EQ(at27.values.Mode_Value, 100);
    EXPECT_EQ(decode(CollectorMemoryBuilder().setFirmware(69).setModeValue(99)).device.cmd_tarvos,
              QStringLiteral("tarvos"));
    EXPECT_EQ(decode(CollectorMemoryBuilder().setFirmware(0)).device.fr_deviceid,
              QStringLiteral("Collector ID / SW ver:  "));
}

struct BatteryCase {
    int firmware;
    std::uint16_t raw;
    const char* text;
    bool low;
};

TEST_F(HeaderDecoderTest, Battery) {
    // Neighbouring raw values pin the low-battery boundary on each side. At 90, 402 is normal and
    // 403 is low, although both show 2.80 V. Below 90 the raw value reads as hundredths of a volt,
    // so 347 is low and 348 normal.
    const BatteryCase cases[] = {
        {90, 0, "0.00 V", true},    {90, 375, "3.00 V", false}, {90, 403, "2.80 V", true},
        {90, 402, "2.80 V", false}, {89, 347, "3.47 V", true},  {89, 348, "3.48 V", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const HeaderDecode d = decode(CollectorMemoryBuilder()
                                          .setFirmware(static_cast<std::uint8_t>(c.firmware))
                                          .setBatteryReading(c.raw));
        EXPECT_EQ(d.device.Text13, QString::fromLatin1(c.text));
        EXPECT_EQ(d.device.batteryLow, c.low);
        // The background colour of the battery text follows the low flag alone.
        EXPECT_EQ(d.device.Text13Back, c.low ? Colour::LightRed : Colour::WindowBackground);
    }
}

struct TemperatureCase {
    int firmware;
    std::int16_t calibration; // 1/16 degree
    std::uint8_t reading;
    const char* text;
};

TEST_F(HeaderDecoderTest, CollectorTemperature) {
    // Below 90 a reading up to 0xC8 is shown as it is, and above that as a signed byte, so 0xC9
    // gives -55 and 0xFF gives -1. At 90 the reading counts from 0x80 on top of the calibration.
    // For example 0x85 with 25 degrees gives 25 + 5 = 30, and 0x7F with -10 gives -11.
    const TemperatureCase cases[] = {
        {89, 0, 0xFF, "-01 C°"},        {89, 0, 0xC8, "200 C°"},
        {89, 0, 0xC9, "-55 C°"},        {89, 0, 0x00, "00 C°"},
        {90, 25 * 16, 0x85, "30 C°"},   {90, 392, 0x80, "24 C°"}, // 24.5 rounds to even
        {90, 408, 0x80, "26 C°"},                                 // 25.5 rounds to even
        {90, -10 * 16, 0x7F, "-11 C°"},                           // negative calibration in two's complement
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HeaderDecode d = decode(CollectorMemoryBuilder()
                                          .setFirmware(static_cast<std::uint8_t>(c.firmware))
                                          .setCalibration(c.calibration, 0x80)
                                          .setTemperatureReading(c.reading));
        EXPECT_EQ(d.device.Text15, QString::fromUtf8(c.text));
    }
}

TEST_F(HeaderDecoderTest, TimeFieldsPastTheClockRangeShowTheLastSecond) {
    // Every field here is at or above 0x80000000 except the clock setting. The three large ones
    // must all show the same last date, while 0x9000000 is in range, so Text8 must show a real
    // date.
    const HeaderDecode d = decode(soundHeader()
                                      .setLastDeletion(0x80000000)
                                      .setLoggerClock(0xFFFFFFFF)
                                      .setLastClockSetting(0x9000000)
                                      .setLoggingBegin(0xFF000000));
    const Date_Text last{"2038", "01", "19", "03", "14", "07"};
    EXPECT_EQ(d.values.Last_Deletion, last);
    EXPECT_EQ(d.settings.Text4, QStringLiteral("19/01/2038"));
    EXPECT_EQ(d.settings.Text3, QStringLiteral("03:14:07"));
    EXPECT_EQ(d.settings.Box_Logg_Begin, QStringLiteral("19/01/2038 03:14:07"));
    EXPECT_NE(d.settings.Text8, QStringLiteral("19/01/2038"));
}

TEST_F(HeaderDecoderTest, ValidRecordsAndFullLog) {
    {
        // 6000 - 1000 = 5000 exceeds the ring, so Valid_Records is capped at 4096. The pointer
        // then becomes the count 4100 modulo 4096 = 4, as for a full ring.
        const HeaderDecode d = decode(soundHeader().setCounters(6000, 1000));
        EXPECT_EQ(d.values.Valid_Records, 4096);
        EXPECT_EQ(d.values.Record_Pointer, 4); // the count modulo 4096
        EXPECT_EQ(d.RecordCount, 4096);
        EXPECT_TRUE(d.result);
    }
    // Full_Log only takes effect together with HidReaderPresent. It then treats the ring as full
    // with three counted records and unshades the clock boxes. Without the reader the flag changes
    // nothing and three records remain.
    Flags full;
    full.Full_Log = true;
    full.HidReaderPresent = true;
    {
        const HeaderDecode d = decode(soundHeader(), full);
        EXPECT_EQ(d.values.Valid_Records, 4096);
        EXPECT_EQ(d.values.Record_Pointer, 4);
        EXPECT_FALSE(d.settings.clockBoxesShaded);
    }
    full.HidReaderPresent = false;
    EXPECT_EQ(decode(soundHeader(), full).values.Valid_Records, 3);
}

struct LimitCase {
    const char* stored;
    const char* shown;
    std::int64_t seconds;
};

TEST_F(HeaderDecoderTest, LimitBoxes) {
    // Stored texts are trimmed, and they accept a comma or a point as decimal mark and a minus
    // sign. The minutes are converted to seconds. Empty, unparsable or huge text falls back to the
    // row default of 60 minutes, and the box shows that default.
    const LimitCase cases[] = {
        {"45", "45", 2700},
        {" 45 ", "45", 2700},
        {"", "60", 3600},
        {"ab", "60", 3600},
        {"12,5", "12,5", 750},
        {"0.5", "0.5", 30},
        {"9e30", "60", 3600},
        {"-5", "-5", -300},
        // Decimal minutes are whole seconds where they should be, not one below.
        {"0.7", "0.7", 42},
        {"1,3", "1,3", 78},
        {"2.35", "2.35", 141},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The min text 7 must give 420 seconds in every case, so the max text never disturbs the
        // neighbouring min field.
        const HeaderDecode d = decode(soundHeader().setLimitTexts(0, QString::fromLatin1(c.stored), "7"));
        EXPECT_EQ(d.settings.Box_Max_[0], QString::fromLatin1(c.shown));
        EXPECT_EQ(d.values.Limit_Check_Max, c.seconds);
        EXPECT_EQ(d.values.Limit_Check_Min, 420);
    }
    // A field padded with NULs reads up to the first one; an all-NUL field is empty.
    {
        Memory_Image image = soundHeader().build();
        const std::uint8_t padded[8] = {'4', '5', 0, 0, 0, 0, 0, 0};
        // 0xE0 is the row-0 max field, as the Box_Max_[0] expectation confirms. The copy goes into
        // the built image, so no setter reformats it.
        std::copy(std::begin(padded), std::end(padded), image.Header_Block().begin() + 0xE0);
        const HeaderDecode d = decode(image);
        EXPECT_EQ(d.settings.Box_Max_[0], QStringLiteral("45"));
        EXPECT_EQ(d.values.Limit_Check_Max, 2700);
        EXPECT_EQ(d.settings.Box_Min_[0], QStringLiteral("0"));
        EXPECT_EQ(d.values.Limit_Check_Min, 0);
    }
    // Each box falls back to its own default.
    auto b = soundHeader();
    // Rows 0, 2 and 3 get unparsable texts in both boxes, so each of the six values must come from
    // its own row's default rather than a shared one.
    for (int row : {0, 2, 3})
        b.setLimitTexts(row, "x", "y");
    const HeaderDecode d = decode(b);
    const auto& v = d.values;
    EXPECT_EQ((std::array<std::int64_t, 6>{v.Limit_Check_Max, v.Limit_Round_Max, v.Limit_Rest_Max,
                                           v.Limit_Check_Min, v.Limit_Round_Min, v.Limit_Rest_Min}),
              (std::array<std::int64_t, 6>{3600, 7200, 1800, 0, 3600, 0}));
    EXPECT_EQ(d.settings.Box_Max_[2], QStringLiteral("120"));
    EXPECT_EQ(d.settings.Box_Min_[3], QStringLiteral("0"));
}

TEST_F(HeaderDecoderTest, ShortOrEmptyPageIsReadAsZeros) {
    const std::uint8_t few[3] = {1, 2, 3};
    // Pages shorter than the header are read as if padded with zeros. The empty page also passes
    // default texts, so the decoder runs without labels.
    const HeaderDecode d =
        Show_Collector_Header(std::span<const std::uint8_t>(few), Flags{}, CollectorValues{}, decoderTexts());
    EXPECT_FALSE(d.result); // zero complements never match
    const HeaderDecode e =
        Show_Collector_Header(std::span<const std::uint8_t>(), Flags{}, CollectorValues{}, {});
    EXPECT_FALSE(e.result);
}

} // namespace
} // namespace qv
