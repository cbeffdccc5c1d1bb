/*
 * Drives the emulated 1-Wire stack through its Tmex-style calls. Devices are attached to
 * road.bus() and a session is opened on port 1 with adapter type 5. TMFirst, TMNext and TMRom then
 * walk the ROM search, with the fixture's StateBuffer carrying search and current-device state
 * between calls. The tests check search order against a sort by searchKey, reset and setup results
 * on empty, shorted, alarming and silent buses, one session per port, start faults injected
 * through road.ports(), device selection with TMAccess, and the bus time model, including
 * real-time pacing.
 */
#include "emulator/EmulatedOneWire.h"
#include "emulator/ThermoPoint.h"
#include "emulator/Vq16kCollector.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace qv {
namespace {

// A device that answers only the ROM layer.
class PlainButton final : public OneWireDevice {
public:
    using OneWireDevice::OneWireDevice;
};

// The order the standard search walks: at each discrepancy the 0 branch
// first, bits taken from bit 0 of the family code onwards.
std::uint64_t searchKey(const RomBytes& rom) {
    // Bit 0 of rom[0] ends in the key's top bit and bit 7 of rom[7] in its lowest, so ascending
    // keys follow the walk's 0-first branching.
    std::uint64_t key = 0;
    for (int bit = 0; bit < 64; ++bit)
        key = (key << 1) | ((rom[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1);
    return key;
}

class OneWireSearch : public ::testing::Test {
protected:
    EmulatedOneWire road;
    FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    Tmex::StateBuffer state{};

    // Returns a positive handle, or a negative Tmex code such as SessionPortBusy or
    // SessionDriverMissing.
    long open() { return road.tmex().TMExtendedStartSession(1, 5, nullptr); }

    std::vector<RomBytes> searchAll(long h) {
        std::vector<RomBytes> found;
        // TMFirst restarts the walk and TMNext continues it. Each returns 1 while a device is
        // found, and that device's ROM is then read with TMRom.
        for (short r = road.tmex().TMFirst(h, state); r == 1; r = road.tmex().TMNext(h, state)) {
            Tmex::Rom rom{};
            EXPECT_EQ(road.tmex().TMRom(h, state, rom), 1);
            RomBytes bytes{};
            for (std::size_t k = 0; k < 8; ++k)
                bytes[k] = static_cast<std::uint8_t>(rom[k]);
            found.push_back(bytes);
            // The cap is above any device count used here, so a search that repeats itself fails
            // the test instead of hanging.
            if (found.size() > 64) break; // a search that never ends
        }
        return found;
    }

    void attach(const std::vector<RomBytes>& roms) {
        for (const RomBytes& r : roms)
            road.bus().attach(std::make_shared<PlainButton>(r, clock));
    }
};

TEST_F(OneWireSearch, FindsEveryDeviceOnceInSearchOrderOnBusesOfOneToTwenty) {
    std::mt19937_64 random(1234);
    for (int n = 1; n <= 20; ++n) {
        road.bus().detachAll();
        std::vector<RomBytes> roms;
        // Neighbours the search must split late: one bit apart, and family code apart only.
        roms.push_back(makeRomBytes(0x01, 0x0000'1A2B'3C00));
        // The mask leaves this 48-bit serial unchanged, so its serial differs from the first only
        // in the top bit.
        if (n >= 2) roms.push_back(makeRomBytes(0x01, 0x8000'1A2B'3C00 & 0xFFFF'FFFF'FFFF));
        if (n >= 3) roms.push_back(makeRomBytes(0x81, 0x0000'1A2B'3C00));
        if (n >= 4) roms.push_back(makeRomBytes(0x01, 0x0000'1A2B'3C01));
        while (static_cast<int>(roms.size()) < n) {
            // Random families stay within 1..254 and serials within 48 bits.
            const auto family = static_cast<std::uint8_t>(1 + random() % 254);
            roms.push_back(makeRomBytes(family, random() & 0xFFFF'FFFF'FFFF));
        }
        attach(roms);
        const long h = open();
        ASSERT_GT(h, 0);
        const auto found = searchAll(h);
        auto expected = roms;
        std::sort(expected.begin(), expected.end(),
                  [](const RomBytes& a, const RomBytes& b) { return searchKey(a) < searchKey(b); });
        EXPECT_EQ(found, expected) << n << " devices";
        // A new walk starts over in the same order.
        EXPECT_EQ(searchAll(h), expected);
        road.tmex().TMEndSession(h);
    }
}

TEST_F(OneWireSearch, EmptyShortedAndSilentBuses) {
    const long h = open();
    // An empty bus finds nothing, and its reset reports no device.
    EXPECT_EQ(road.tmex().TMFirst(h, state), 0);
    EXPECT_EQ(road.tmex().TMTouchReset(h), Tmex::ResetNoDevice);
    attach({makeRomBytes(0x01, 7)});
    // TMSetup returns 1 on a sound bus and 2 once the bus is shorted.
    EXPECT_EQ(road.tmex().TMSetup(h), 1);
    EXPECT_EQ(road.tmex().TMTouchReset(h), Tmex::ResetPresence);
    road.bus().setAlarmingPresence(true);
    EXPECT_EQ(road.tmex().TMTouchReset(h), Tmex::ResetAlarmingPresence);
    // An alarming presence pulse still lets the search find the device.
    EXPECT_EQ(road.tmex().TMFirst(h, state), 1);
    road.bus().setAlarmingPresence(false);
    road.bus().setShorted(true);
    EXPECT_EQ(road.tmex().TMSetup(h), 2);
    EXPECT_EQ(road.tmex().TMTouchReset(h), Tmex::ResetShort);
    EXPECT_EQ(road.tmex().TMFirst(h, state), 0);
    EXPECT_EQ(road.tmex().TMAccess(h, state), 0);
    road.bus().setShorted(false);
    road.bus().setNoPresence(true);
    EXPECT_EQ(road.tmex().TMTouchReset(h), Tmex::ResetNoDevice);
    EXPECT_EQ(road.tmex().TMFirst(h, state), 0);
}

TEST_F(OneWireSearch, SessionsOnePerPortAndStartFaults) {
    const long h = open();
    EXPECT_GT(h, 0);
    EXPECT_EQ(open(), Tmex::SessionPortBusy); // the adapter is in use
    EXPECT_EQ(road.tmex().TMEndSession(h), 1);
    // Ending the same handle a second time returns 0.
    EXPECT_EQ(road.tmex().TMEndSession(h), 0);
    EXPECT_EQ(road.tmex().TMTouchReset(h), Tmex::ResetNoDevice); // no session any more
    const long again = open();
    // The new session gets a larger handle, not the old one.
    EXPECT_GT(again, h);
    road.tmex().TMEndSession(again);

    EXPECT_EQ(road.tmex().TMExtendedStartSession(1, 7, nullptr), Tmex::SessionDriverMissing);
    road.ports().setPortBusy(true);
    EXPECT_EQ(open(), Tmex::SessionPortBusy);
    road.ports().setPortBusy(false);
    road.ports().setNoDriver(true);
    EXPECT_EQ(open(), Tmex::SessionDriverMissing);
    char text[150];
    // With no driver, Get_Version returns a negative value. For type 7, TMGetTypeVersion also
    // leaves the text empty.
    EXPECT_LT(road.tmex().Get_Version(text, sizeof text), 0);
    road.ports().setNoDriver(false);
    EXPECT_GT(road.tmex().Get_Version(text, sizeof text), 0);
    EXPECT_GT(road.tmex().TMGetTypeVersion(5, text, sizeof text), 0);
    EXPECT_NE(QString::fromLatin1(text).indexOf(QLatin1String("Emulated")), -1);
    EXPECT_LT(road.tmex().TMGetTypeVersion(7, text, sizeof text), 0);
    EXPECT_EQ(text[0], '\0');
}

TEST_F(OneWireSearch, RomSetAndReadAndAccessSelectsOnlyThatDevice) {
    const RomBytes a = makeRomBytes(0x0C, 0x10);
    const RomBytes b = makeRomBytes(0x0C, 0x11);
    auto devA = std::make_shared<MemoryDevice>(a, clock);
    auto devB = std::make_shared<MemoryDevice>(b, clock);
    devA->bytes()[5] = 0xA5;
    devB->bytes()[5] = 0xB5;
    road.bus().attach(devA);
    road.bus().attach(devB);
    const long h = open();
    Tmex::Rom rom{};
    // The next TMRom call hands over b's ROM, and TMAccess then selects b.
    EXPECT_EQ(road.tmex().TMRom(h, state, rom), 0); // nothing current yet
    for (std::size_t k = 0; k < 8; ++k)
        rom[k] = b[k];
    road.tmex().TMRom(h, state, rom);
    ASSERT_EQ(road.tmex().TMAccess(h, state), 1);
    // 0xF0 is the 1-Wire read-memory command, followed by address 0x0005 low byte first. The 0xFF
    // slot then reads byte 5 back in place.
    std::uint8_t cmd[] = {0xF0, 0x05, 0x00, 0xFF};
    EXPECT_EQ(road.tmex().TMBlockStream(h, cmd), 4);
    EXPECT_EQ(cmd[3], 0xB5); // only device b answered: no wired-AND mix with a
    Tmex::Rom back{};
    EXPECT_EQ(road.tmex().TMRom(h, state, back), 1);
    EXPECT_EQ(back, rom);
    // The current device outlives the session.
    road.tmex().TMEndSession(h);
    const long h2 = open();
    Tmex::Rom again{};
    // The same fixture state buffer is passed to both sessions.
    EXPECT_EQ(road.tmex().TMRom(h2, state, again), 1);
    EXPECT_EQ(again, rom);
}

TEST_F(OneWireSearch, BusTimeAddsUpResetsAndSlots) {
    attach({makeRomBytes(0x01, 7)});
    const long h = open();
    const auto t0 = road.bus().timeUs();
    road.tmex().TMTouchReset(h);
    road.tmex().TMTouchByte(h, 0xCC);
    std::uint8_t block[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    road.tmex().TMBlockStream(h, block);
    // One reset plus five bytes of eight slots each: the 0xCC from TMTouchByte and the four of the
    // block.
    EXPECT_EQ(road.bus().timeUs() - t0, OneWireBus::ResetUs + 5 * 8 * OneWireBus::SlotUs);
    road.bus().idle(200'000);
    // idle adds exactly its microseconds to the same bus clock.
    EXPECT_EQ(road.bus().timeUs() - t0, 200'000 + OneWireBus::ResetUs + 5 * 8 * OneWireBus::SlotUs);
}

TEST_F(OneWireSearch, Vq16kDevicesComeClockFirstThenMemoryZeroThenOne) {
    Vq16kSetup setup;
    for (std::uint64_t serial : {0x000001ULL, 0x123456ULL, 0xFFFFFFULL, 0x800000ULL}) {
        road.bus().detachAll();
        setup.serial = serial;
        // The serials cover the lowest value, the top-bit-only value, the all-ones value and one
        // in between.
        const Vq16k v = makeVq16k(setup, clock);
        // Attached in the reverse order: the bus order must not matter.
        road.bus().attach(v.memory[1]);
        road.bus().attach(v.memory[0]);
        road.bus().attach(v.clock);
        const long h = open();
        const auto found = searchAll(h);
        road.tmex().TMEndSession(h);
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0], v.clock->rom());
        EXPECT_EQ(found[1], v.memory[0]->rom());
        EXPECT_EQ(found[2], v.memory[1]->rom());
    }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// A bare device that answers only the ROM layer, used by the paced test.
class QuietButton final : public OneWireDevice {
public:
    using OneWireDevice::OneWireDevice;
};

TEST(EmulatedMasterPace, ThePacedBusTakesItsModelledTime) {
    EmulatedOneWire road;
    FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    road.bus().attach(std::make_shared<QuietButton>(makeRomBytes(0x01, 7), clock));
    // Real-time pacing makes the master wait out the modelled bus time. Only a lower bound on the
    // elapsed time is checked, since a slow machine may take longer.
    road.master().setRealTimePace(true);
    const auto start = std::chrono::steady_clock::now();
    std::uint8_t block[40];
    std::fill(std::begin(block), std::end(block), 0xFF);
    road.master().reset();
    road.master().block(block); // 960 us + 320 slots of 65 us: 21.76 ms
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::microseconds(OneWireBus::ResetUs + 320 * OneWireBus::SlotUs));
    road.master().setRealTimePace(false);
}

} // namespace
} // namespace qv
