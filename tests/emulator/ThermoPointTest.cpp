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
    road.tmex().TMAccess(h, state);
    for (short b : {0x4E, 0x1E, 0x0A}) // TH 30, TL 10
        road.tmex().TMTouchByte(h, b);
    EXPECT_FALSE(t->alarming());
    road.tmex().TMAccess(h, state);
    for (short b : {0x4E, 0x14, 0x00}) // TH 20: the reading of 25 is above it
        road.tmex().TMTouchByte(h, b);
    EXPECT_TRUE(t->alarming());
}

} // namespace
} // namespace qv
