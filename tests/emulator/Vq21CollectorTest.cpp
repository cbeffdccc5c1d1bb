#include "emulator/Vq21Collector.h"
#include "core/Crc.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/StatusBlockWriter.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace qv {
namespace {

class Vq21Device : public ::testing::Test {
protected:
    void SetUp() override {
        CollectorMemoryBuilder b;
        b.setNote(QStringLiteral("Gate 2")).setLoggerClock(1'000'000).setLastClockSetting(900'000);
        image = b.build();
        collector = Vq21Collector::fromImage(image, clock);
        road.bus().attach(collector);
        h = road.tmex().TMExtendedStartSession(1, 5, nullptr);
        Tmex::Rom rom{};
        for (std::size_t k = 0; k < 8; ++k)
            rom[k] = collector->rom()[k];
        road.tmex().TMRom(h, state, rom);
    }
    std::vector<std::uint8_t> readMemory(std::uint16_t address, std::size_t n) {
        EXPECT_EQ(road.tmex().TMAccess(h, state), 1);
        std::vector<std::uint8_t> b(3 + n, 0xFF);
        b[0] = 0xF0;
        b[1] = static_cast<std::uint8_t>(address);
        b[2] = static_cast<std::uint8_t>(address >> 8);
        road.tmex().TMBlockStream(h, b);
        return {b.begin() + 3, b.end()};
    }
    // Write, read the three header bytes, copy with them (or with a given E/S).
    void write(std::uint16_t address, const std::vector<std::uint8_t>& data, int esOverride = -1) {
        road.tmex().TMAccess(h, state);
        std::vector<std::uint8_t> w = {0x0F, static_cast<std::uint8_t>(address),
                                       static_cast<std::uint8_t>(address >> 8)};
        w.insert(w.end(), data.begin(), data.end());
        road.tmex().TMBlockStream(h, w);
        road.tmex().TMAccess(h, state);
        std::uint8_t r[4] = {0xAA, 0xFF, 0xFF, 0xFF};
        road.tmex().TMBlockStream(h, r);
        road.tmex().TMAccess(h, state);
        std::uint8_t c[4] = {0x55, r[1], r[2], static_cast<std::uint8_t>(esOverride < 0 ? r[3] : esOverride)};
        road.tmex().TMBlockStream(h, c);
    }

    EmulatedOneWire road;
    BusClock clock{road.bus(), QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    Tmex::StateBuffer state{};
    Memory_Image image;
    std::shared_ptr<Vq21Collector> collector;
    long h = 0;
};

TEST_F(Vq21Device, MemoryMapHoldsNoteStatusBlockAndControlPage) {
    const auto header = image.Header_Block();
    EXPECT_EQ(readMemory(0x0000, 8), std::vector<std::uint8_t>(header.begin() + 0x60, header.begin() + 0x68));
    const auto block = statusBlockFromImage(image);
    EXPECT_EQ(readMemory(0x00A0, 96), std::vector<std::uint8_t>(block.begin(), block.end()));
    const auto control = readMemory(0x0200, 0x20);
    EXPECT_EQ(control[0], 0x28);
    EXPECT_EQ(control[0x11] | (control[0x12] << 8) | (control[0x13] << 16), 900'000);
    EXPECT_EQ(readMemory(0x0220, 2), (std::vector<std::uint8_t>{0xFF, 0xFF})); // nothing past the page
}

TEST_F(Vq21Device, ClocksTickWithTheBus) {
    EXPECT_EQ(collector->clockSeconds(), 1'000'000u);
    EXPECT_EQ(collector->intervalCount(), 3600u);
    road.bus().idle(5'000'000);
    EXPECT_EQ(collector->clockSeconds(), 1'000'005u);
    EXPECT_EQ(collector->intervalCount(), 3595u);
    road.bus().idle(3600'000'000LL);
    EXPECT_EQ(collector->intervalCount(), 3595u); // reloaded from the limit at 0
    const auto bytes = readMemory(0x0203, 4);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16), 1'003'605);
}

TEST_F(Vq21Device, CopiesOnlyWithTheAuthorisationItGaveAndNeverIntoThePageWindow) {
    write(0x0203, {0x40, 0x42, 0x0F, 0x00});
    EXPECT_EQ(collector->clockSeconds(), 0x0F4240u);
    write(0x0010, {1, 2, 3}, 0x01); // E/S not as read back: no copy
    EXPECT_NE(readMemory(0x0010, 3), (std::vector<std::uint8_t>{1, 2, 3}));
    write(0x0010, {1, 2, 3});
    EXPECT_EQ(readMemory(0x0010, 3), (std::vector<std::uint8_t>{1, 2, 3}));
    write(0x0100, {9, 9});
    EXPECT_EQ(readMemory(0x0100, 2), (std::vector<std::uint8_t>{0, 0}));
}

TEST(StatusBlockWriter, SectionsOfTheHeaderCarryOverSound) {
    for (std::uint8_t firmware : {26, 40, 51, 90}) {
        CollectorMemoryBuilder b;
        b.setFirmware(firmware).setShockTotal(12).setShockMaximum(3);
        const Memory_Image image = b.build();
        const auto block = statusBlockFromImage(image);
        const auto at = [&](std::size_t a) { return block[a - 0xA0]; };
        auto descending = [&](std::size_t lowest, std::size_t count) {
            Crc8 crc;
            for (std::size_t k = count; k-- > 0;)
                crc.Do_CRC8(at(lowest + k));
            return crc.acc == 0;
        };
        EXPECT_TRUE(descending(0xE0, 16));
        EXPECT_TRUE(descending(0xF8, 8));
        EXPECT_TRUE(descending(0xD8, 8));
        const std::size_t table = firmware >= 40 ? 0x21 : 0x31;
        EXPECT_EQ(crc8(std::span<const std::uint8_t>(block.data(), table)), 0) << int(firmware);
        EXPECT_EQ(at(0xA8), ' '); // row 1 has no place in the header
        EXPECT_EQ(at(0xA0), image.Header_Block()[0xE0]);
        EXPECT_EQ(at(0xB8), image.Header_Block()[0xF8]);
        if (firmware > 40) {
            EXPECT_EQ(crc8(std::span<const std::uint8_t>(block.data() + 0x33, 5)), 0);
        }
        if (firmware < 40) {
            EXPECT_EQ(at(0xC0), 'm');
        }
    }
}

} // namespace
} // namespace qv
