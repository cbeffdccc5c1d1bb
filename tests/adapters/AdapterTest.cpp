/*
 * Runs the program's collector routines and raw TMEX calls over each of the three emulated
 * adapters, so one test body covers the bus-master serial, passive serial and USB paths alike.
 * ThroughAdapter builds an AdapterRoad from the test parameter and wires a CollectorLink to its
 * master; BusTimeView makes the link's waits advance bus time instead of wall time. Helpers attach
 * a Vq21Collector with a known memory image, make a ROM current in the shared OneWireState,
 * compare stored pages against the image and walk a full search. The tests cover page reads, a
 * temperature conversion, search order, bus faults, a garbled reply, unplugging and reuse of the
 * adapter across sessions.
 */
#include "AdapterRoad.h"
#include "core/Crc.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/ThermoPoint.h"
#include "emulator/Vq16kCollector.h"
#include "emulator/Vq21Collector.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Names each instantiation by adapterName instead of by its index.
std::string nameOf(const ::testing::TestParamInfo<Adapter>& info) {
    return adapterName(info.param);
}

// The program's collector routines and TMEX calls over one real master.
class ThroughAdapter : public ::testing::TestWithParam<Adapter> {
protected:
    ThroughAdapter() : road(GetParam()) {
        flags.PortNum = 1;
        flags.PortType = road.portType;
        // Sets a fixed default locale, so locale-dependent formatting inside the link is the same
        // on every host that runs the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    // A VQ-21 whose 4096 records differ from page to page, current in the state.
    std::shared_ptr<Vq21Collector> attachVq21() {
        CollectorMemoryBuilder b;
        b.setCursor(1);
        // Each record gets a type byte cycling 0x10, 0x11, 0x12, a time stepping by 60 s, and k's
        // low and high bytes as data, so no two pages hold the same bytes. For example, k=300
        // (0x12C) gives type 0x10 and data 0x2C, 0x01.
        for (int k = 0; k < 4096; ++k)
            b.addEvent(static_cast<std::uint8_t>(0x10 + k % 3),
                       880'000'000u + static_cast<std::uint32_t>(k) * 60,
                       {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8)});
        image = b.build();
        auto c = Vq21Collector::fromImage(image, road.clock);
        road.bus.attach(c);
        // Without making the ROM current, the collector routines have no collector to address.
        makeCurrent(c->rom());
        return c;
    }
    void makeCurrent(const RomBytes& rom) {
        // A session is opened only long enough to write the ROM into ow.TMEX_State and is then
        // closed, so tests start with no session open. ASSERT_GT here returns from this helper
        // only, not from the test.
        const long h = road.open();
        ASSERT_GT(h, 0);
        Tmex::Rom r{};
        for (std::size_t k = 0; k < 8; ++k)
            r[k] = rom[k];
        road.tmex.TMRom(h, ow.TMEX_State, r);
        road.tmex.TMEndSession(h);
    }
    bool pageStored(int p) const {
        for (int n = 0; n < 16; ++n) {
            // Records are numbered from 1, so page p holds records p*16+1 to p*16+16; page 5, for
            // example, is records 81 to 96.
            const auto want = image.record(p * 16 + n + 1);
            if (!std::equal(want.begin(), want.end(), records.record(p * 16 + n + 1)->bytes.begin()))
                return false;
        }
        return true;
    }
    std::vector<RomBytes> searchAll(long h) {
        std::vector<RomBytes> found;
        // Stops at the first answer other than 1 from TMFirst or TMNext, or once 65 ROMs have been
        // collected. A search that never ends still returns, and the comparison with the expected
        // list then fails.
        for (short r = road.tmex.TMFirst(h, state); r == 1 && found.size() <= 64;
             r = road.tmex.TMNext(h, state)) {
            Tmex::Rom rom{};
            EXPECT_EQ(road.tmex.TMRom(h, state, rom), 1);
            RomBytes bytes{};
            for (std::size_t k = 0; k < 8; ++k)
                bytes[k] = static_cast<std::uint8_t>(rom[k]);
            found.push_back(bytes);
        }
        return found;
    }

    AdapterRoad road;
    OneWireState ow;
    Flags flags;
    CollectorValues values;
    Raw_Records records;
    // view and link bind to members of road, which is declared before them and so is already
    // built.
    BusTimeView view{road.bus};
    CollectorLink link{road.tmex, ow, flags, values, records, view, LanguageTable::builtIn().lookup(0),
                       road.clock};
    Memory_Image image;
    // One search state buffer, shared by searchAll and the tests that call TMFirst or TMNext
    // directly.
    Tmex::StateBuffer state{};
};

TEST_P(ThroughAdapter, ReadsCollectorPagesThroughTheMailbox) {
    auto collector = attachVq21();
    // Pages 0, 1, 77 and 255 cover the first, an inner and the last of the 256 pages in the
    // 4096-record image.
    for (std::int16_t p : {0, 1, 77, 255}) {
        ASSERT_EQ(Read_Collector_Page_Cmd(link, p), 1) << p;
        EXPECT_TRUE(pageStored(p)) << p;
    }
    // One collector request per page read shows that no read needed a retry on a healthy road.
    EXPECT_EQ(collector->pageRequests(), 4);
    // Every page read closed the session it opened.
    EXPECT_EQ(road.tmex.openSessions(), 0);
    // The DS2480B took every byte: none came while its buffer was full.
    if (road.ds2480b) {
        // Only the Ds2480b road has an emulator that counts overruns.
        EXPECT_EQ(road.ds2480b->overruns(), 0);
    }
}

TEST_P(ThroughAdapter, MeasuresAThermoPoint) {
    auto t = std::make_shared<ThermoPoint>(makeRomBytes(0x28, 0x2828), road.clock);
    t->setTemperature(23.5);
    road.bus.attach(t);
    const long h = road.open();
    ASSERT_GT(h, 0);
    EXPECT_EQ(road.tmex.TMSetup(h), Tmex::SetupOk);
    // The thermometer is the only device on the bus, so the first search result is its ROM.
    ASSERT_EQ(road.tmex.TMFirst(h, state), 1);
    Tmex::Rom rom{};
    road.tmex.TMRom(h, state, rom);
    EXPECT_EQ(rom[0], 0x28);

    ASSERT_EQ(road.tmex.TMAccess(h, state), 1);
    // After the command byte, the loop reads bytes until the device answers all ones, counting the
    // busy reads. The cap of 10000 keeps a device that never finishes from hanging the test.
    road.tmex.TMTouchByte(h, 0x44);
    int busy = 0;
    while (road.tmex.TMTouchByte(h, 0xFF) != 0xFF && busy < 10000)
        ++busy;
    EXPECT_GT(busy, 0);
    // A fresh access is needed because the conversion ended the first transaction. The 10-byte
    // block then sends one command byte and reads nine bytes back through the 0xFF filler.
    ASSERT_EQ(road.tmex.TMAccess(h, state), 1);
    std::array<std::uint8_t, 10> b{};
    b.fill(0xFF);
    b[0] = 0xBE;
    ASSERT_EQ(road.tmex.TMBlockStream(h, b), 10);
    // The CRC over the nine reply bytes, including their own CRC byte, is zero only when they
    // arrived intact.
    EXPECT_EQ(crc8(std::span<const std::uint8_t>(b).subspan(1)), 0);
    // The reading is signed and little-endian, in sixteenths of a degree: 23.5 gives raw 376
    // (0x0178), so b[1] is 0x78 and b[2] is 0x01.
    const auto raw = static_cast<std::int16_t>(b[1] | (b[2] << 8));
    EXPECT_DOUBLE_EQ(raw / 16.0, 23.5);
    road.tmex.TMEndSession(h);
}

TEST_P(ThroughAdapter, SearchFindsEveryDeviceInTheOrderOfTheEmulatedBus) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    // Five devices of one family plus two of other families give the seven ROMs that the reference
    // search must find.
    for (std::uint64_t serial : {0x10ULL, 0x11ULL, 0x2000ULL, 0xABCDEFULL, 0x7ULL})
        road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, serial), fixed));
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x28, 0x55), fixed));
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x84, 0x1234), fixed));

    // The same bus searched by the in-process adapter gives the order to expect.
    EmulatedPorts direct(road.wire);
    // A second MasterTmex serves the same port type over EmulatedPorts directly on road.wire,
    // bypassing the adapter emulators, so the order it finds is the bus's own.
    MasterTmex reference;
    reference.serve(road.portType, direct);
    std::vector<RomBytes> expected;
    Tmex::StateBuffer refState{};
    const long r = reference.TMExtendedStartSession(1, road.portType, nullptr);
    for (short f = reference.TMFirst(r, refState); f == 1; f = reference.TMNext(r, refState)) {
        Tmex::Rom rom{};
        reference.TMRom(r, refState, rom);
        RomBytes bytes{};
        for (std::size_t k = 0; k < 8; ++k)
            bytes[k] = static_cast<std::uint8_t>(rom[k]);
        expected.push_back(bytes);
    }
    reference.TMEndSession(r);
    // Guards the comparison below: a reference search that found fewer devices would make an empty
    // or short match meaningless.
    ASSERT_EQ(expected.size(), 7u);

    const long h = road.open();
    ASSERT_GT(h, 0);
    EXPECT_EQ(searchAll(h), expected);
    // A second round starts again from the first device.
    EXPECT_EQ(searchAll(h), expected);
    road.tmex.TMEndSession(h);
}

// The search's last pass: the only device of a bus, and the last of seven
// (above), are found, and the search ends after them.
TEST_P(ThroughAdapter, SearchFindsTheOnlyDeviceAndThenEnds) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    const auto rom = makeRomBytes(0x01, 0x4242);
    road.bus.attach(std::make_shared<OneWireDevice>(rom, fixed));
    const long h = road.open();
    ASSERT_GT(h, 0);
    EXPECT_EQ(searchAll(h), std::vector<RomBytes>{rom});
    // After a finished search, TMFirst starts over and finds the only device, and TMNext then
    // answers 0 because there is no further device.
    EXPECT_EQ(road.tmex.TMFirst(h, state), 1);
    EXPECT_EQ(road.tmex.TMNext(h, state), 0);
    road.tmex.TMEndSession(h);
}

TEST_P(ThroughAdapter, BusFaultsGiveTheResetAnswers) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    const long h = road.open();
    ASSERT_GT(h, 0);
    EXPECT_EQ(road.tmex.TMSetup(h), Tmex::SetupOk);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);

    // A short changes both the setup check and the reset answer, and a search cannot even start.
    road.bus.setShorted(true);
    EXPECT_EQ(road.tmex.TMSetup(h), Tmex::SetupShorted);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetShort);
    EXPECT_EQ(road.tmex.TMFirst(h, state), 0);
    road.bus.setShorted(false);

    road.bus.setNoPresence(true);
    // With no presence pulse the line itself is sound, so setup still reports SetupOk; only the
    // reset and the search notice the missing device.
    EXPECT_EQ(road.tmex.TMSetup(h), Tmex::SetupOk);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    EXPECT_EQ(road.tmex.TMFirst(h, state), 0);
    road.bus.setNoPresence(false);

    // The passive adapter cannot tell an alarming presence from a presence.
    road.bus.setAlarmingPresence(true);
    EXPECT_EQ(road.tmex.TMTouchReset(h),
              road.adapter == Adapter::Passive ? Tmex::ResetPresence : Tmex::ResetAlarmingPresence);
    road.bus.setAlarmingPresence(false);
    // Clearing the fault returns the reset to a plain presence on every adapter.
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    road.tmex.TMEndSession(h);
}

// A serial adapter's reply byte garbled on the line; the USB bridge refusing
// a request (USB itself checks every packet).
TEST_P(ThroughAdapter, BadReplyFailsThePageAndTheNextReadGetsIt) {
    attachVq21();
    ASSERT_EQ(Read_Collector_Page_Cmd(link, 3), 1);
    if (road.pty())
        road.pty()->garbleNextReply(0xE0);
    else
        road.ds2490.stallNextCommand();
    // Page 5 is pre-filled with 0x5A, so a failed read is seen leaving the page unlike the image,
    // not just leaving it absent.
    records.storePage(5, std::vector<std::uint8_t>(256, 0x5A));
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 5), 0);
    EXPECT_FALSE(pageStored(5));
    // The injected fault spoils only one exchange, so the next read of the same page succeeds
    // without reopening the adapter.
    ASSERT_EQ(Read_Collector_Page_Cmd(link, 5), 1);
    EXPECT_TRUE(pageStored(5));
}

TEST_P(ThroughAdapter, UnpluggedAdapterFailsItsCallsAndThePortIsGone) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    long h = road.open();
    ASSERT_GT(h, 0);
    ASSERT_EQ(road.tmex.TMSetup(h), Tmex::SetupOk);
    road.unplug();
    // After unplugging, the open handle's calls fail as a dead adapter's would: the reset reports
    // no device, setup and search return 0 and the block moves no bytes. Ending the session still
    // succeeds.
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    EXPECT_EQ(road.tmex.TMSetup(h), 0);
    EXPECT_EQ(road.tmex.TMFirst(h, state), 0);
    std::array<std::uint8_t, 4> b{0x33, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(road.tmex.TMBlockStream(h, b), 0);
    EXPECT_EQ(road.tmex.TMEndSession(h), 1);
    // The next session finds no adapter at the port.
    EXPECT_EQ(road.open(), Tmex::SessionPortBusy);
    // Serial roads record the device path that failed to open; the USB road records a USB error
    // instead.
    if (road.serial) {
        EXPECT_EQ(road.serial->lastFailure().error, SerialPort::OpenError::Missing);
        EXPECT_FALSE(road.serial->lastFailure().device.isEmpty());
    } else {
        EXPECT_EQ(road.usb->lastError(), usb::NotFound);
    }
}

TEST_P(ThroughAdapter, AdapterStaysOpenBetweenSessionsAndOneSessionAtATime) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    for (int k = 0; k < 3; ++k) {
        const long h = road.open();
        ASSERT_GT(h, 0);
        // A second start while a session is open is refused with SessionPortBusy, even on the same
        // port type.
        EXPECT_EQ(road.open(), Tmex::SessionPortBusy);
        EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
        road.tmex.TMEndSession(h);
    }
    if (road.ds2480b) {
        long failure = 0;
        // The serial port set keeps its master between sessions, so the Ds2480b road detects its
        // adapter once across all three sessions.
        EXPECT_EQ(static_cast<Ds2480bMaster*>(road.serial->master(1, 5, failure))->detections(), 1);
    }
    if (road.adapter == Adapter::Usb) {
        // Likewise, the USB device is opened once and reused by each later session.
        EXPECT_EQ(road.usbBackend.opens(), 1);
    }
}

// Each test runs three times, once per adapter kind, with the suffix from nameOf.
INSTANTIATE_TEST_SUITE_P(Adapters, ThroughAdapter,
                         ::testing::Values(Adapter::Ds2480b, Adapter::Passive, Adapter::Usb), nameOf);

} // namespace
} // namespace qv::test
