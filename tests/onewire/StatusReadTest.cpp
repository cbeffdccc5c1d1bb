#include "LinkFixture.h"
#include "core/Colours.h"
#include "core/HeaderDecoder.h"
#include "emulator/StatusBlockWriter.h"
#include "onewire/StatusBlockDecoder.h"

namespace qv::test {
namespace {

using Block = std::array<std::uint8_t, 96>;

// Addressed by collector address, resealed after a test's changes.
struct StatusBlock {
    Block bytes;
    std::uint8_t& at(std::size_t address) { return bytes[address - 0xA0]; }
    void reseal(bool limitsAt0xC0) {
        sealDescending(bytes, 0xE0 - 0xA0, 16);
        sealDescending(bytes, 0xF8 - 0xA0, 8);
        sealDescending(bytes, 0xD8 - 0xA0, 8);
        sealAscending(bytes, 0, limitsAt0xC0 ? 0x21 : 0x31);
    }
};

CollectorMemoryBuilder sampleBuilder(std::uint8_t firmware) {
    CollectorMemoryBuilder b;
    b.setFirmware(firmware)
        .setFormatByte(1)
        .setModeValue(120)
        .setBatteryReading(362)
        .setTemperatureReading(21)
        .setRecordPointer(300)
        .setRecordCount(300)
        .setCounters(5420, 5120)
        .setLastDeletion(static_cast<std::uint32_t>(
            QDateTime(QDate(2026, 11, 12), QTime(21, 55), Qt::UTC).toSecsSinceEpoch()))
        .setOverwrite(true)
        .setStandby(90)
        .setLoggingBegin(static_cast<std::uint32_t>(
            QDateTime(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch()))
        .setShockTotal(27)
        .setShockMaximum(18)
        .setLimitTexts(0, QStringLiteral("10"), QStringLiteral("0"))
        .setLimitTexts(2, QStringLiteral("45"), QStringLiteral("20"))
        .setLimitTexts(3, QStringLiteral("0.7"), QStringLiteral("0"));
    return b;
}

StatusBlock blockOf(const CollectorMemoryBuilder& b) {
    return {statusBlockFromImage(b.build())};
}

class StatusRead : public LinkFixture {
protected:
    StatusBlockDecode decode(const Block& block, const LimitBoxes& boxes = {}) {
        return decodeStatusBlock(block, flags, values, boxes, link.texts);
    }
    std::shared_ptr<Vq21Collector> withBlock(const CollectorMemoryBuilder& b, const Block& block) {
        auto c = attachVq21(b);
        for (std::size_t k = 0; k < block.size(); ++k)
            c->poke(static_cast<std::uint16_t>(0xA0 + k), block[k]);
        return c;
    }
};

TEST_F(StatusRead, ReadsDecodesAndShowsTheWholeBlock) {
    const auto b = sampleBuilder(89);
    withBlock(b, blockOf(b).bytes);
    tmex.clear();
    ASSERT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 1);
    const auto blocks = tmex.callsNamed(QStringLiteral("TMBlockStream"));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].sent.size(), 99u);
    EXPECT_EQ((std::vector<std::uint8_t>(blocks[0].sent.begin(), blocks[0].sent.begin() + 4)),
              (std::vector<std::uint8_t>{0xF0, 0xA0, 0x00, 0xFF}));

    EXPECT_EQ(values.Record_Pointer, 300);
    EXPECT_EQ(values.Record_Count, 300);
    EXPECT_EQ(values.Header_Cur1, 5420);
    EXPECT_EQ(values.Valid_Records, 300);
    EXPECT_EQ(values.Firmware_Ver, 89);
    EXPECT_EQ(values.Mode_Value, 120);
    EXPECT_TRUE(values.Mode_High);
    EXPECT_EQ(values.Limit_Check_Max, 600);
    EXPECT_EQ(values.Limit_Round_Min, 1200);
    EXPECT_EQ(values.Limit_Rest_Max, 42); // 0.7 minutes
    EXPECT_EQ(ow.Battery_Raw, 362);
    EXPECT_EQ(ow.Collector_Temp, 21);
    EXPECT_FALSE(ow.Service_Flag1);

    ASSERT_TRUE(view.shown);
    const auto& d = *view.shown;
    EXPECT_EQ(d.device.Text13, QStringLiteral("3.62 V"));
    EXPECT_EQ(d.device.Text15, QStringLiteral("21 C°"));
    EXPECT_EQ(d.device.Text12, QStringLiteral("00005420"));
    EXPECT_EQ(d.device.fr_deviceid, QStringLiteral("Collector ID / SW ver: 89"));
    EXPECT_EQ(d.device.cmd_tarvos, QStringLiteral("min."));
    EXPECT_EQ(d.settings.Check_RollOver, 1);
    EXPECT_EQ(d.settings.Box_Sample_rate, QStringLiteral("90"));
    EXPECT_EQ(d.settings.Box_Logg_Begin, QStringLiteral("01/11/2026 08:00:00"));
    EXPECT_EQ(d.settings.mnuMechStatCaption, QStringLiteral("Mechanical status:  0027 / 018 max."));
    EXPECT_TRUE(d.settings.mnuMechStatEnabled);
    EXPECT_TRUE(d.settings.limitsShown);
    EXPECT_EQ(d.settings.Box_Max_[2], QStringLiteral("45"));
    EXPECT_EQ(d.settings.Box_Max_[1], QString()); // the logging row is blank
    EXPECT_EQ(d.settings.Box_MU_, QStringLiteral("min"));
    EXPECT_EQ(d.settings.fr_logg,
              QStringLiteral("Data records: 0300  /  Last deletion : 12/11/2026 21:55:00"));
    EXPECT_EQ(view.firmwareMessages, 0);
}

TEST_F(StatusRead, FirmwareNinetyReadsAsItsHeaderPageDoes) {
    // One conversion of battery, temperature and record format for the same
    // collector, whichever road its values take.
    for (std::uint16_t battery : {375, 403, 0}) {
        auto b = sampleBuilder(90);
        b.setBatteryReading(battery)
            .setFormatByte(3)
            .setCalibration(-8 * 16, 0x70)
            .setTemperatureReading(0x75);
        const auto image = b.build();
        const HeaderDecode h = Show_Collector_Header(image, flags, values, link.texts);
        const StatusBlockDecode s = decode(statusBlockFromImage(image));
        ASSERT_TRUE(h.result);
        ASSERT_TRUE(s.result) << battery;
        EXPECT_EQ(s.device.Text13, h.device.Text13);
        EXPECT_EQ(s.device.Text13Back, h.device.Text13Back);
        EXPECT_EQ(s.device.Text15, h.device.Text15);
        EXPECT_EQ(s.device.fr_deviceid, h.device.fr_deviceid);
        EXPECT_EQ(s.values.Record_Format, 1);
        EXPECT_EQ(s.values.Service_Flag2, 3);
        EXPECT_EQ(s.values.Temp_Cal_Raw, h.values.Temp_Cal_Raw);
        EXPECT_EQ(s.values.Valid_Records, h.values.Valid_Records);
        EXPECT_EQ(s.values.Last_Deletion, h.values.Last_Deletion);
        EXPECT_EQ(s.Collector_Temp, -3);
    }
}

TEST_F(StatusRead, BlankCollectorAndBadSections) {
    auto b = sampleBuilder(89);
    StatusBlock blank = blockOf(b);
    for (std::size_t a = 0xE0; a < 0xF0; ++a)
        blank.at(a) = 0x55;
    auto c = withBlock(b, blank.bytes);
    EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 0);
    EXPECT_TRUE(ow.Service_Flag1);
    EXPECT_FALSE(view.shown);
    EXPECT_EQ(view.loggBegin, QStringLiteral("13/11/2026 06:30:00"));

    blank.at(0xE8) = 0x00; // exactly 8 bytes of 0x55 left
    blank.at(0xE9) = 0x00;
    blank.at(0xEA) = 0x00;
    blank.at(0xEB) = 0x00;
    blank.at(0xEC) = 0x00;
    blank.at(0xED) = 0x00;
    blank.at(0xEE) = 0x00;
    blank.at(0xEF) = 0x00;
    EXPECT_FALSE(decode(blank.bytes).blank);

    struct Case {
        std::size_t address;
        StatusStage stage;
    };
    for (const Case& k : {Case{0xE3, StatusStage::None}, Case{0xFA, StatusStage::RingRead},
                          Case{0xDA, StatusStage::DeviceRead}}) {
        StatusBlock s = blockOf(b);
        s.at(k.address) ^= 0x10;
        const auto d = decode(s.bytes);
        EXPECT_EQ(d.stage, k.stage) << k.address;
        EXPECT_FALSE(d.result);
    }
    // Bad at 0xF8: the ring values of 0xE0 stay decoded.
    StatusBlock s = blockOf(b);
    s.at(0xFA) ^= 0x10;
    EXPECT_EQ(decode(s.bytes).values.Record_Pointer, 300);
}

TEST_F(StatusRead, DeviceValuesByFirmware) {
    struct Case {
        std::uint8_t firmware;
        std::uint16_t battery;
        std::uint8_t temperature;
        std::uint16_t mode;
        const char* text13;
        bool low;
        const char* text15;
        std::int32_t modeValue;
        bool modeHigh;
        std::optional<QString> tarvos;
    };
    const Case cases[] = {
        {89, 347, 200, 120, "3.47 V", true, "200 C°", 120, true, QStringLiteral("min.")},
        {89, 348, 201, 120, "3.48 V", false, "-55 C°", 120, true, QStringLiteral("min.")},
        {69, 348, 255, 100, "3.48 V", false, "-01 C°", 100, true, QStringLiteral("min.")},
        {68, 348, 0, 100, "3.48 V", false, "00 C°", 100, true, QStringLiteral("tarvos")},
        {27, 348, 0, 50, "3.48 V", false, "00 C°", 100, false, QStringLiteral("tarvos")},
        {26, 348, 0, 500, "3.48 V", false, "00 C°", 1, false, std::nullopt},
        {89, 348, 0, 0x8123, "3.48 V", false, "00 C°", 0x8123, true, QStringLiteral("min.")},
    };
    for (const Case& k : cases) {
        auto b = sampleBuilder(k.firmware);
        b.setBatteryReading(k.battery).setTemperatureReading(k.temperature).setModeValue(k.mode);
        const auto d = decode(blockOf(b).bytes);
        ASSERT_EQ(d.stage, StatusStage::Complete) << int(k.firmware);
        EXPECT_EQ(d.device.Text13, QString::fromUtf8(k.text13));
        EXPECT_EQ(d.device.batteryLow, k.low);
        EXPECT_EQ(d.device.Text13Back, k.low ? Colour::LightRed : Colour::WindowBackground);
        EXPECT_EQ(d.device.Text15, QString::fromUtf8(k.text15));
        EXPECT_EQ(d.values.Mode_Value, k.modeValue);
        EXPECT_EQ(d.values.Mode_High, k.modeHigh);
        EXPECT_EQ(d.device.cmd_tarvos, k.tarvos) << int(k.firmware);
    }
}

TEST_F(StatusRead, MechanicalStatusMenuByFirmware) {
    struct Case {
        std::uint8_t firmware;
        bool breakCrc;
        bool visible;
        bool enabled;
        const char* caption;
    };
    const Case cases[] = {
        {39, false, false, false, ""},
        {40, false, true, true, "Mechanical status:  0027"},
        {45, false, true, true, "Mechanical status:  0027"},
        {45, true, true, false, "Mechanical status:  0027 ???"},
        {51, false, true, true, "Mechanical status:  0027 / 018 max."},
    };
    for (const Case& k : cases) {
        auto b = sampleBuilder(k.firmware);
        StatusBlock s = blockOf(b);
        if (k.breakCrc) s.at(0xD7) ^= 1;
        const auto d = decode(s.bytes);
        ASSERT_EQ(d.stage, StatusStage::Complete);
        EXPECT_EQ(d.settings.mnuMechStatVisible, k.visible) << int(k.firmware);
        if (!k.visible) continue;
        EXPECT_EQ(d.settings.mnuMechStatEnabled, k.enabled);
        EXPECT_EQ(d.settings.mnuMechStatCaption, QString::fromUtf8(k.caption));
    }
    auto b = sampleBuilder(51);
    StatusBlock s = blockOf(b);
    s.at(0xD2) = 0x00;
    EXPECT_EQ(decode(s.bytes).settings.mnuMechStatCaption,
              QStringLiteral("Mechanical status:  0027 / ??? max."));
}

TEST_F(StatusRead, LimitTableOfBothLayouts) {
    LimitBoxes before;
    before.Box_Max_ = {QStringLiteral("5"), QString(), QStringLiteral("6"), QStringLiteral("x")};
    before.Box_Min_ = {QStringLiteral("1"), QString(), QStringLiteral("2"), QStringLiteral("3")};
    for (std::uint8_t firmware : {26, 39, 40, 89}) {
        auto b = sampleBuilder(firmware);
        StatusBlock s = blockOf(b);
        auto d = decode(s.bytes, before);
        EXPECT_TRUE(d.settings.limitsShown) << int(firmware);
        EXPECT_EQ(d.values.Limit_Round_Max, 45 * 60);
        // A bad table leaves the boxes as they were; the limits come from them.
        s.at(0xA3) ^= 1;
        d = decode(s.bytes, before);
        EXPECT_FALSE(d.settings.limitsShown);
        EXPECT_EQ(d.settings.Box_Max_, before.Box_Max_);
        EXPECT_EQ(d.values.Limit_Check_Max, 300);
        EXPECT_EQ(d.values.Limit_Round_Max, 360);
        EXPECT_EQ(d.values.Limit_Rest_Max, 0); // not a number: no default put in
        EXPECT_EQ(d.values.Limit_Rest_Min, 180);
        EXPECT_TRUE(d.result);
    }
}

TEST_F(StatusRead, ValidRecordsAndTheRing) {
    struct Case {
        std::uint32_t total, atDeletion;
        bool fullLog, imageLoaded;
        std::int64_t valid;
        std::int32_t pointer;
        bool result;
    };
    const Case cases[] = {
        {5120 + 4097, 5120, false, false, 4096, 300 % 4096, true},
        {5120 + 4096, 5120, false, false, 4096, 17, true},
        {5120 + 10, 5120, true, false, 4096, 300, true},
        {5120 + 10, 5120, true, true, 10, 17, true},
        {5120, 5130, false, false, 0, 17, false}, // total below its value at the deletion
    };
    for (const Case& k : cases) {
        auto b = sampleBuilder(89);
        b.setCounters(k.total, k.atDeletion).setRecordPointer(17).setRecordCount(300);
        flags.Full_Log = k.fullLog;
        flags.Image_Loaded = k.imageLoaded;
        const auto d = decode(blockOf(b).bytes);
        EXPECT_EQ(d.values.Valid_Records, k.valid) << k.total;
        EXPECT_EQ(d.values.Record_Pointer, k.pointer) << k.total;
        EXPECT_EQ(d.result, k.result);
    }
    flags = Flags{};
    auto b = sampleBuilder(89);
    b.setRecordCount(0x1005).setRecordPointer(4096);
    auto d = decode(blockOf(b).bytes);
    EXPECT_EQ(d.values.Record_Count, 5);
    EXPECT_FALSE(d.result); // a pointer past the ring

    b = sampleBuilder(89);
    b.overrideCountComplement(0x1234);
    d = decode(blockOf(b).bytes);
    EXPECT_FALSE(d.result);
    EXPECT_EQ(d.stage, StatusStage::Complete); // every field still shown

    b = sampleBuilder(89);
    b.setLastDeletion(0x80000000u).setLoggingBegin(0xFFFFFFFFu);
    d = decode(blockOf(b).bytes);
    EXPECT_EQ(d.values.Last_Deletion, Seconds_To_DateTime(2147483647));
    EXPECT_EQ(d.settings.Box_Logg_Begin, QStringLiteral("19/01/2038 03:14:07"));
}

TEST_F(StatusRead, WrongRecordFormatShowsTheFirmwareMessageEachCall) {
    for (std::uint8_t format : {0, 3}) {
        auto b = sampleBuilder(89);
        b.setFormatByte(format);
        road.bus().detachAll();
        withBlock(b, blockOf(b).bytes);
        view.firmwareMessages = 0;
        EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 0);
        EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 0);
        EXPECT_EQ(view.firmwareMessages, 2);
        ASSERT_TRUE(view.shown);
        EXPECT_EQ(view.shown->stage, StatusStage::Complete);
    }
}

TEST_F(StatusRead, BusFaults) {
    auto b = sampleBuilder(89);
    auto c = withBlock(b, blockOf(b).bytes);
    values.Record_Count = 77;
    road.master().cutNextBlockAfter(50);
    EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 0);
    EXPECT_EQ(values.Record_Count, 0);

    // A flipped bit in the block: a section fails, never wrong values.
    c->flipBitsAtByte(3 + 0x42, 0x01); // record count low byte (0xE2 is the pointer's high byte)
    EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 0);
    EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 1);

    // Bad sections and complements change nothing and show nothing.
    struct Case {
        const char* what;
        std::size_t address;
    };
    for (const Case& k : {Case{"section 0xE0", 0xE5}, Case{"section 0xF8", 0xFD}, Case{"section 0xD8", 0xDA},
                          Case{"pointer complement", 0xE3}}) {
        StatusBlock bad = blockOf(b);
        bad.at(k.address) ^= 0x08;
        if (k.address == 0xE3) bad.reseal(true);
        for (std::size_t i = 0; i < 96; ++i)
            c->poke(static_cast<std::uint16_t>(0xA0 + i), bad.bytes[i]);
        values = CollectorValues{};
        values.Record_Pointer = 1234;
        ow.Battery_Raw = -1;
        view.shown.reset();
        EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 0) << k.what;
        EXPECT_EQ(values.Record_Pointer, 1234) << k.what;
        EXPECT_EQ(values.Record_Count, 0) << k.what; // the start value only
        EXPECT_EQ(ow.Battery_Raw, -1) << k.what;
        EXPECT_FALSE(view.shown) << k.what;
    }

    road.ports().setPortBusy(true);
    tmex.clear();
    EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 0);
    EXPECT_EQ(tmex.names(), (QStringList{"TMExtendedStartSession", "TMEndSession"}));
}

} // namespace
} // namespace qv::test
