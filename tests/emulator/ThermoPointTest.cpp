#include "emulator/ThermoPoint.h"
#include "core/Crc.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/Vq16kCollector.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace qv {
namespace {

class ThermoPointDevice : public ::testing::Test {
protected:
    EmulatedOneWire road;
    BusClock clock{road.bus(), QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    Tmex::StateBuffer state{};
    long h = 0;

    std::shared_ptr<ThermoPoint> attach(std::uint8_t family) {
        auto t = std::make_shared<ThermoPoint>(makeRomBytes(family, 0x2828), clock);
        road.bus().attach(t);
        h = road.tmex().TMExtendedStartSession(1, 5, nullptr);
        Tmex::Rom rom{};
        for (std::size_t k = 0; k < 8; ++k)
            rom[k] = t->rom()[k];
        road.tmex().TMRom(h, state, rom);
        return t;
    }
    std::array<std::uint8_t, 9> readPad() {
        EXPECT_EQ(road.tmex().TMAccess(h, state), 1);
        std::array<std::uint8_t, 10> b{};
        b.fill(0xFF);
        b[0] = 0xBE;
        road.tmex().TMBlockStream(h, b);
        std::array<std::uint8_t, 9> pad{};
        std::copy(b.begin() + 1, b.end(), pad.begin());
        return pad;
    }
    // Write Scratchpad: TH, TL and (family 0x28) 12-bit resolution.
    void writeLimits(std::uint8_t th, std::uint8_t tl) {
        road.tmex().TMAccess(h, state);
        for (const short b : {short{0x4E}, short{th}, short{tl}, short{0x7F}})
            road.tmex().TMTouchByte(h, b);
    }
    // Convert T, then the read slots until the device lets the line go.
    int convert() {
        road.tmex().TMAccess(h, state);
        road.tmex().TMTouchByte(h, 0x44);
        int busyReads = 0;
        while (road.tmex().TMTouchByte(h, 0xFF) != 0xFF && busyReads < 100000)
            ++busyReads;
        return busyReads;
    }
};

TEST_F(ThermoPointDevice, Family28PowersUpAt85ConvertsWhileBusyAndKeepsLimits) {
    auto t = attach(0x28);
    auto pad = readPad();
    EXPECT_EQ(pad[0], 0x50);
    EXPECT_EQ(pad[1], 0x05); // 85 degrees
    EXPECT_EQ(crc8(pad), 0);

    // Limits and the 10-bit configuration, then a conversion at 25.0625 degrees.
    road.tmex().TMAccess(h, state);
    for (short b : {0x4E, 0x7D, 0xC9, 0x3F})
        road.tmex().TMTouchByte(h, b);
    t->setTemperature(25.0625);
    const auto before = road.bus().timeUs();
    EXPECT_GT(convert(), 0);
    EXPECT_GE(road.bus().timeUs() - before, 187'000); // 10-bit conversion time on the bus
    pad = readPad();
    EXPECT_EQ(pad[0], 0x91);
    EXPECT_EQ(pad[1], 0x01);
    EXPECT_EQ(pad[2], 0x7D);
    EXPECT_EQ(pad[3], 0xC9);
    EXPECT_EQ(pad[4], 0x3F);
    EXPECT_EQ(crc8(pad), 0);

    road.tmex().TMAccess(h, state);
    road.tmex().TMTouchByte(h, 0x48);
    EXPECT_EQ(t->eepromTH(), 0x7D);
    EXPECT_EQ(t->eepromTL(), 0xC9);
    EXPECT_EQ(t->eepromConfig(), 0x3F);

    t->setTemperature(-10.125);
    convert();
    pad = readPad();
    EXPECT_EQ(pad[0], 0x5E);
    EXPECT_EQ(pad[1], 0xFF);
}

TEST_F(ThermoPointDevice, Family10GivesHalfDegreesWithCountRemain) {
    auto t = attach(0x10);
    auto pad = readPad();
    EXPECT_EQ(pad[0], 0xAA); // 85 degrees in half degrees
    EXPECT_EQ(crc8(pad), 0);
    t->setTemperature(25.0);
    convert();
    pad = readPad();
    EXPECT_EQ(pad[0], 0x32);
    EXPECT_EQ(pad[1], 0x00);
    EXPECT_EQ(pad[6], 12); // COUNT_REMAIN
    EXPECT_EQ(pad[7], 16); // COUNT_PER_C
    EXPECT_EQ(crc8(pad), 0);
}

// What an outside client's alarm search (0xEC) hears: after the command, the
// first ROM bit and its complement read as 1 and 1 when no device answers.
bool answersAlarmSearch(OneWireBus& bus) {
    bus.reset();
    for (int k = 0; k < 8; ++k)
        bus.touchBit(((0xEC >> k) & 1) != 0);
    const bool bit = bus.touchBit(true);
    const bool complement = bus.touchBit(true);
    return !(bit && complement);
}

// The register each family keeps for a temperature, and whether the alarm
// search finds the button, as the datasheets give them: the comparison takes
// the register's whole degrees rounded down (bits 11..4 of the DS18B20, 8..1
// of the DS18S20, so -0.5 counts as -1); the DS18B20 alarms at TH and above,
// the DS18S20 above TH; both at TL and below. The DS18S20's half-degree bit
// stays in its register, and TEMP_READ - 0.25 + (16 - COUNT_REMAIN) / 16
// gives the temperature back.
TEST_F(ThermoPointDevice, TheRegisterAndTheAlarmFlagFollowTheDatasheets) {
    struct Case {
        double celsius;
        std::int8_t th, tl;
        std::uint16_t reg28;
        bool alarm28;
        std::uint16_t reg10;
        bool alarm10;
    };
    const Case cases[] = {
        {21.5, 21, -1, 0x0158, true, 0x002B, false},     // whole part exactly TH
        {21.0, 21, -1, 0x0150, true, 0x002A, false},     // exactly TH
        {22.0, 21, -1, 0x0160, true, 0x002C, true},      // above TH
        {20.9375, 21, -1, 0x014F, false, 0x002A, false}, // DS18S20: 21.0 to the half degree
        {20.5, 21, -1, 0x0148, false, 0x0029, false},
        {0.0, 21, -1, 0x0000, false, 0x0000, false},
        {-0.25, 21, -1, 0xFFFC, true, 0x0000, false}, // DS18S20: 0.0 to the half degree
        {-0.5, 21, -1, 0xFFF8, true, 0xFFFF, true},   // -1 in whole degrees
        {-1.0, 21, -1, 0xFFF0, true, 0xFFFE, true},   // exactly TL
        {0.0, 21, 0, 0x0000, true, 0x0000, true},     // exactly TL at 0
        {0.5, 21, 0, 0x0008, true, 0x0001, true},     // whole part 0
        {1.0, 21, 0, 0x0010, false, 0x0002, false},
        {-55.0, 125, -55, 0xFC90, true, 0xFF92, true}, // exactly TL at the bottom of the range
        {25.0, 125, -55, 0x0190, false, 0x0032, false},
        {21.9, 30, 10, 0x015E, false, 0x002C, false},
        {-10.125, 30, -11, 0xFF5E, true, 0xFFEC, false}, // -11 in whole degrees; DS18S20: -10.0
    };
    for (const std::uint8_t family : {std::uint8_t{0x28}, std::uint8_t{0x10}}) {
        auto t = attach(family);
        EXPECT_FALSE(answersAlarmSearch(road.bus())) << "no alarm before the first conversion";
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "family " << int(family) << ", " << c.celsius << " C, TH "
                                              << int(c.th) << ", TL " << int(c.tl));
            writeLimits(static_cast<std::uint8_t>(c.th), static_cast<std::uint8_t>(c.tl));
            t->setTemperature(c.celsius);
            convert();
            const auto pad = readPad();
            EXPECT_EQ(crc8(pad), 0);
            const int reg = pad[0] | (pad[1] << 8);
            EXPECT_EQ(reg, family == 0x28 ? c.reg28 : c.reg10);
            EXPECT_EQ(answersAlarmSearch(road.bus()), family == 0x28 ? c.alarm28 : c.alarm10);
            if (family == 0x10) {
                EXPECT_EQ(pad[7], 16);
                const int tempRead = static_cast<std::int16_t>(reg) >> 1;
                EXPECT_NEAR(tempRead - 0.25 + (16.0 - pad[6]) / 16.0, c.celsius, 1.0 / 32);
            }
        }
        // The flag holds from one conversion to the next, whatever the limits become meanwhile.
        writeLimits(0x7D, 0xC9);
        t->setTemperature(25.0);
        convert();
        EXPECT_FALSE(answersAlarmSearch(road.bus()));
        writeLimits(0x00, 0xC9); // TH below the reading
        EXPECT_FALSE(answersAlarmSearch(road.bus())) << "before a conversion";
        convert();
        EXPECT_TRUE(answersAlarmSearch(road.bus())) << "after it";
        writeLimits(0x7D, 0xC9);
        EXPECT_TRUE(answersAlarmSearch(road.bus())) << "until the next conversion";
        road.tmex().TMEndSession(h);
        road.bus().detachAll();
    }
}

} // namespace
} // namespace qv
