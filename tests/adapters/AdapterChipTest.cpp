// The adapter chips as their datasheets describe them: the emulators
// checked byte by byte from the host's side, and our masters against them.
#include "AdapterRoad.h"
#include "platform/tmex/Ds2490.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace qv::test {
namespace {

// A host end on the DS2480B emulator's line, byte by byte.
class Ds2480bLine : public ::testing::Test {
protected:
    Ds2480bLine() {
        bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
        EXPECT_EQ(port.open(chip.devicePath()), SerialPort::OpenError::None);
        // The timing byte after power-up: no reply.
        send({0xC1});
        pause();
    }
    void send(std::vector<std::uint8_t> bytes) { ASSERT_TRUE(port.write(bytes)); }
    std::vector<std::uint8_t> replies(std::size_t atMost, int ms = 300) {
        std::vector<std::uint8_t> in(atMost);
        in.resize(port.read(in, ms));
        return in;
    }
    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    OneWireBus bus;
    EmulatedMaster wire{bus};
    Ds2480bEmulator chip{wire};
    SerialPort port;
};

TEST_F(Ds2480bLine, BytesSentFasterThanTheWireTakesThemAreLost) {
    // At 9,600 baud a byte takes longer to arrive than the wire needs for
    // it: 32 data bytes in one write all come back.
    std::vector<std::uint8_t> burst(33, 0xFF);
    burst[0] = 0xE1;
    send(burst);
    EXPECT_EQ(replies(32).size(), 32u);
    EXPECT_EQ(chip.overruns(), 0);

    // At 115,200 baud (the rate change answers at the new rate) the third
    // byte in a row finds the buffer full.
    send({0xE3, 0x77});
    // The change goes out at 9,600 baud however late the chip reads it.
    ASSERT_TRUE(port.setBaud(115200));
    EXPECT_EQ(replies(1), std::vector<std::uint8_t>{0x76});
    EXPECT_EQ(chip.chipBaud(), 115200);
    burst[0] = 0xE1;
    send(burst);
    const auto back = replies(32, 500);
    EXPECT_LT(back.size(), 32u);
    EXPECT_GT(chip.overruns(), 0);
}

TEST_F(Ds2480bLine, SingleBitWithStrongPullUpEndsWithAPulseResponse) {
    // Endless duration: the bit's reply, then the pulse response on 0xF1 only.
    send({0x3F, 0x97});
    EXPECT_EQ(replies(2), (std::vector<std::uint8_t>{0x3E, 0x97}));
    EXPECT_TRUE(replies(1, 50).empty());
    send({0xF1});
    EXPECT_EQ(replies(1), std::vector<std::uint8_t>{0xEC});
    // 0xF1 with no pulse running answers nothing.
    send({0xF1});
    EXPECT_TRUE(replies(1, 50).empty());
    // A set duration: the pulse response follows by itself.
    send({0x31, 0x97});
    EXPECT_EQ(replies(3), (std::vector<std::uint8_t>{0x30, 0x97, 0xEC}));
    EXPECT_EQ(chip.pullUps(), 2);
    // A bit without the pull-up bit: its reply alone.
    send({0x95});
    EXPECT_EQ(replies(2, 100), std::vector<std::uint8_t>{0x97});
}

TEST_F(Ds2480bLine, MasterResetOnANullAt4800NotAtTheChipsRate) {
    // A 0x00 at the chip's rate is an ordinary byte: the chip keeps its state.
    send({0x00});
    send({0xC5});
    EXPECT_EQ(replies(1), std::vector<std::uint8_t>{0xCD});
    EXPECT_EQ(chip.chipResets(), 0);

    // At 4800 baud it is the master reset, however late the chip reads
    // the byte: the chip waits for its timing byte, which gets no reply.
    ASSERT_TRUE(port.setBaud(4800));
    send({0x00});
    ASSERT_TRUE(port.setBaud(9600));
    send({0xC1});
    pause();
    send({0xC5});
    EXPECT_EQ(replies(1), std::vector<std::uint8_t>{0xCD});
    EXPECT_EQ(chip.chipResets(), 1);
}

// The bridge's search, as a host sees it: status byte 13 counts the bytes
// waiting in EP3; 16 while devices remain (ROM and discrepancies), 8 for
// the last device.
TEST(Ds2490Chip, SearchTellsTheLastDeviceByTheBytesWaiting) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    OneWireBus bus;
    EmulatedMaster wire(bus);
    Ds2490Emulator chip(wire);
    using namespace ds2490;
    auto waiting = [&] {
        std::array<std::uint8_t, 32> st{};
        EXPECT_GE(chip.interruptIn(EpStatus, st, 1000), StatusSize);
        return st[StatusReadBuffer];
    };
    auto search = [&](std::array<std::uint8_t, 8> seed) {
        std::span<std::uint8_t> none;
        EXPECT_EQ(chip.bulkOut(EpDataOut, seed, 1000), 8);
        EXPECT_EQ(chip.control(RequestType, CommCmd, SearchAccess | FlagIm | FlagSm | FlagRst | FlagRts,
                               0x0100 | 0xF0, none, 1000),
                  0);
        std::array<std::uint8_t, 16> in{};
        const int n = waiting();
        EXPECT_EQ(chip.bulkIn(EpDataIn, std::span(in).first(static_cast<std::size_t>(n)), 1000), n);
        return std::pair{n, in};
    };

    const auto only = makeRomBytes(0x01, 0x11);
    bus.attach(std::make_shared<OneWireDevice>(only, fixed));
    auto [n, in] = search({});
    EXPECT_EQ(n, 8);
    EXPECT_TRUE(std::equal(only.begin(), only.end(), in.begin()));

    // Two devices that differ first in bit 0 of the serial: the 0-branch
    // first, with its discrepancies; the 1-branch last, alone.
    const auto other = makeRomBytes(0x01, 0x10);
    bus.attach(std::make_shared<OneWireDevice>(other, fixed));
    std::tie(n, in) = search({});
    EXPECT_EQ(n, 16);
    EXPECT_TRUE(std::equal(other.begin(), other.end(), in.begin()));
    EXPECT_EQ(in[8 + 1] & 0x01, 0x01);
    std::array<std::uint8_t, 8> seed{};
    std::copy(other.begin(), other.end(), seed.begin());
    seed[1] |= 0x01;
    std::tie(n, in) = search(seed);
    EXPECT_EQ(n, 8);
    EXPECT_TRUE(std::equal(only.begin(), only.end(), in.begin()));
}

TEST(Ds2490Chip, StrongPullUpIsEnabledAloneAndTheProgrammingPulseRefused) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    AdapterRoad road{Adapter::Usb};
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    std::span<std::uint8_t> none;
    using namespace ds2490;
    EXPECT_EQ(road.ds2490.control(RequestType, ModeCmd, ModPulseEnable, PulseProgramming, none, 1000),
              usb::Stall);
    EXPECT_EQ(road.ds2490.control(RequestType, ModeCmd, ModPulseEnable, 0x03, none, 1000), usb::Stall);
    EXPECT_EQ(road.ds2490.refusedRequests(), 2);

    const long h = road.open();
    long failure = 0;
    auto& m = *static_cast<Ds2490Master*>(road.usb->master(1, 6, failure));
    ASSERT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    ASSERT_TRUE(m.strongPullUp(50));
    EXPECT_EQ(m.touchByte(0x44), 0x44);
    EXPECT_EQ(road.ds2490.pullUps(), 1);
    EXPECT_EQ(road.ds2490.refusedRequests(), 2);
    // Pulses are disabled again after the byte.
    EXPECT_EQ(road.ds2490.pulseEnable(), 0);
    road.tmex.TMEndSession(h);
}

// A select and what follows it go to the DS2480B in one exchange: a page
// read through the mailbox costs a fixed, small number of round trips.
TEST(Ds2480bRoundTrips, SelectGoesWithTheBytesAfterIt) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    AdapterRoad road{Adapter::Ds2480b};
    const auto rom = makeRomBytes(0x01, 0x42);
    road.bus.attach(std::make_shared<OneWireDevice>(rom, fixed));
    Tmex::StateBuffer state{};
    const long h = road.open();
    ASSERT_EQ(road.tmex.TMSetup(h), Tmex::SetupOk);
    Tmex::Rom r{};
    for (std::size_t k = 0; k < 8; ++k)
        r[k] = rom[k];
    road.tmex.TMRom(h, state, r);
    const auto turns = road.ds2480b->turns();
    const auto bytes = road.ds2480b->bytesReceived();
    ASSERT_EQ(road.tmex.TMAccess(h, state), 1);
    std::array<std::uint8_t, 4> read{0xF0, 0x00, 0x00, 0xFF};
    ASSERT_EQ(road.tmex.TMBlockStream(h, read), 4);
    // Reset; then data mode, Match ROM, the ROM and the block.
    EXPECT_EQ(road.ds2480b->turns() - turns, 2);
    EXPECT_EQ(road.ds2480b->bytesReceived() - bytes, 1 + 1 + 9 + 4);
    // The block's own bytes came back to it, the select's did not.
    EXPECT_EQ(read[0], 0xF0);
    // Held select bytes still go out when the session ends.
    ASSERT_EQ(road.tmex.TMAccess(h, state), 1);
    const auto beforeEnd = road.ds2480b->bytesReceived();
    road.tmex.TMEndSession(h);
    EXPECT_EQ(road.ds2480b->bytesReceived() - beforeEnd, 1 + 9);
}

} // namespace
} // namespace qv::test
