// Adapters that fail: they fail fast, let go of their device, and come
// back on a later session; and the serial line's own hiccups.
#include "AdapterRoad.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/Vq21Collector.h"

#include <QLocale>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace qv::test {
namespace {

// A clock the test moves by hand, for the back-offs.
struct HandClock {
    std::int64_t ms = 1'000'000;
    MsClock fn() {
        return [this] { return ms; };
    }
};

// The serial adapter of that kind on a pseudo-terminal, in front of `wire`.
std::unique_ptr<PtyAdapterEmulator> serialChip(SerialPorts::Kind kind, EmulatedMaster& wire) {
    if (kind == SerialPorts::Kind::Ds2480b) return std::make_unique<Ds2480bEmulator>(wire);
    return std::make_unique<PassiveAdapterEmulator>(wire);
}

// Both serial adapters: a device that never answered is closed at once and
// left alone for a while.
void neverAnswering(SerialPorts::Kind kind, short portType) {
    OneWireBus bus;
    EmulatedMaster wire(bus);
    const auto chip = serialChip(kind, wire);
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    chip->setSilent(true);
    HandClock clock;
    SerialPorts ports(kind, [&](short) { return chip->devicePath(); }, clock.fn());
    MasterTmex tmex;
    tmex.serve(portType, ports);

    long h = tmex.TMExtendedStartSession(1, portType, nullptr);
    ASSERT_GT(h, 0);
    EXPECT_EQ(tmex.TMSetup(h), 0);
    // One try; the session's further calls send nothing.
    const auto afterTry = chip->bytesReceived();
    EXPECT_GT(afterTry, 0);
    EXPECT_EQ(tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    EXPECT_EQ(tmex.TMTouchByte(h, 0x33), 0xFF);
    std::array<std::uint8_t, 4> b{1, 2, 3, 4};
    EXPECT_EQ(tmex.TMBlockStream(h, b), 0);
    Tmex::StateBuffer state{};
    EXPECT_EQ(tmex.TMAccess(h, state), 0);
    EXPECT_EQ(tmex.TMFirst(h, state), 0);
    tmex.TMEndSession(h);
    EXPECT_EQ(chip->bytesReceived(), afterTry);
    // Closed: another program can have the device.
    SerialPort other;
    EXPECT_EQ(other.open(chip->devicePath()), SerialPort::OpenError::None);
    other.close();

    // Within the back-off the next sessions leave the device alone.
    clock.ms += 1000;
    h = tmex.TMExtendedStartSession(1, portType, nullptr);
    ASSERT_GT(h, 0);
    EXPECT_EQ(tmex.TMSetup(h), 0);
    tmex.TMEndSession(h);
    EXPECT_EQ(chip->bytesReceived(), afterTry);

    // After it the port is tried again, and an adapter that answers now is used.
    chip->setSilent(false);
    clock.ms += 1500;
    h = tmex.TMExtendedStartSession(1, portType, nullptr);
    EXPECT_EQ(tmex.TMSetup(h), Tmex::SetupOk);
    tmex.TMEndSession(h);
}

TEST(FailingSerialAdapter, NeverAnsweringPortIsClosedAndLeftAloneForABackOff) {
    {
        SCOPED_TRACE("DS9097U");
        neverAnswering(SerialPorts::Kind::Ds2480b, 5);
    }
    {
        SCOPED_TRACE("DS9097E");
        neverAnswering(SerialPorts::Kind::Passive, 1);
    }
}

// Both serial adapters: a port another program holds is tried again once a
// second, not at every tick, each try with the failure the start procedure
// names; the program takes it as soon as it is free and a second has passed.
void busyPort(SerialPorts::Kind kind, short portType) {
    OneWireBus bus;
    EmulatedMaster wire(bus);
    const auto chip = serialChip(kind, wire);
    HandClock clock;
    SerialPorts ports(kind, [&](short) { return chip->devicePath(); }, clock.fn());
    MasterTmex tmex;
    tmex.serve(portType, ports);
    long failure = 0;
    OneWireMaster* master = ports.master(1, portType, failure);
    const SerialPort& port = kind == SerialPorts::Kind::Ds2480b
                                 ? static_cast<Ds2480bMaster*>(master)->port()
                                 : static_cast<PassiveSerialMaster*>(master)->port();
    SerialPort holder;
    ASSERT_EQ(holder.open(chip->devicePath()), SerialPort::OpenError::None);

    // Ticks 50 ms apart for a second and a half: two tries.
    int busy = 0;
    for (int tick = 0; tick < 30; ++tick, clock.ms += 50)
        if (tmex.TMExtendedStartSession(1, portType, nullptr) == Tmex::SessionPortBusy) ++busy;
    EXPECT_EQ(busy, 30);
    EXPECT_EQ(port.opens(), 2);
    EXPECT_EQ(ports.lastFailure().error, SerialPort::OpenError::Busy);
    EXPECT_EQ(ports.lastFailure().device, chip->devicePath());

    // Let go of: taken at the next try, and kept between sessions.
    holder.close();
    int opened = 0;
    for (int tick = 0; tick < 30; ++tick, clock.ms += 50) {
        const long h = tmex.TMExtendedStartSession(1, portType, nullptr);
        if (h > 0) {
            ++opened;
            tmex.TMEndSession(h);
        }
    }
    EXPECT_GE(opened, 20);
    EXPECT_EQ(port.opens(), 3);
    EXPECT_EQ(ports.lastFailure().error, SerialPort::OpenError::None);
}

TEST(FailingSerialAdapter, BusyPortIsTriedAgainOnceASecond) {
    {
        SCOPED_TRACE("DS9097U");
        busyPort(SerialPorts::Kind::Ds2480b, 5);
    }
    {
        SCOPED_TRACE("DS9097E");
        busyPort(SerialPorts::Kind::Passive, 1);
    }
}

TEST(FailingDs9097u, AdapterSilentMidSessionFailsTheSessionOnce) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    AdapterRoad road{Adapter::Ds2480b};
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    long h = road.open();
    ASSERT_EQ(road.tmex.TMSetup(h), Tmex::SetupOk);
    road.ds2480b->setSilent(true);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    const auto afterFailure = road.ds2480b->bytesReceived();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(road.tmex.TMTouchByte(h, 0x33), 0xFF);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    EXPECT_EQ(road.ds2480b->bytesReceived(), afterFailure);
    road.tmex.TMEndSession(h);
    // It had answered before: the next session tries again at once.
    road.ds2480b->setSilent(false);
    h = road.open();
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    road.tmex.TMEndSession(h);
}

TEST(FailingDs9097u, ReplyWithExtraBytesFailsTheCallAndLeavesNothingStale) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    AdapterRoad road{Adapter::Ds2480b};
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    const long h = road.open();
    ASSERT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    road.ds2480b->addExtraReplyBytes(2);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    long failure = 0;
    auto& m = *static_cast<Ds2480bMaster*>(road.serial->master(1, 5, failure));
    EXPECT_EQ(m.replyFailures(), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    EXPECT_EQ(m.replyFailures(), 1);
    road.tmex.TMEndSession(h);
}

// Replies that come in short pieces (the reads meet "nothing yet" between
// them) while signals interrupt the waiting calls: a whole page still reads.
TEST(FailingDs9097u, ShortReadsAndInterruptedCallsStillReadAPage) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    AdapterRoad road{Adapter::Ds2480b};
    CollectorMemoryBuilder builder;
    builder.setCursor(1);
    for (int k = 0; k < 64; ++k)
        builder.addEvent(0x10, 880'000'000u + static_cast<std::uint32_t>(k) * 60, {static_cast<std::uint8_t>(k), 0});
    const Memory_Image image = builder.build();
    auto collector = Vq21Collector::fromImage(image, road.clock);
    road.bus.attach(collector);
    OneWireState ow;
    Flags flags;
    flags.PortNum = 1;
    flags.PortType = road.portType;
    CollectorValues values;
    Raw_Records records;
    BusTimeView view{road.bus};
    CollectorLink link{road.tmex, ow, flags, values, records, view, LanguageTable::builtIn().lookup(0), road.clock};
    {
        const long h = road.open();
        Tmex::Rom r{};
        for (std::size_t k = 0; k < 8; ++k)
            r[k] = collector->rom()[k];
        road.tmex.TMRom(h, ow.TMEX_State, r);
        road.tmex.TMEndSession(h);
    }

    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0; // no restart: the calls see EINTR
    struct sigaction old {};
    ASSERT_EQ(::sigaction(SIGUSR2, &quiet, &old), 0);
    std::atomic<bool> done{false};
    const pthread_t reader = ::pthread_self();
    std::atomic<int> sent{0};
    std::thread pester([&] {
        while (!done) {
            ::pthread_kill(reader, SIGUSR2);
            ++sent;
            std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
    });
    road.ds2480b->setReplyPieces(3);
    const std::int16_t result = Read_Collector_Page_Cmd(link, 2);
    done = true;
    pester.join();
    ::sigaction(SIGUSR2, &old, nullptr);

    ASSERT_EQ(result, 1);
    const auto want = image.record(2 * 16 + 1);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), records.record(2 * 16 + 1)->bytes.begin()));
    EXPECT_GT(sent.load(), 0);
}

TEST(FailingDs2490, HungBridgeIsLetGoAndOpenedAgainAfterABackOff) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    OneWireBus bus;
    EmulatedMaster wire(bus);
    bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    Ds2490Emulator chip(wire);
    EmulatedUsbBackend backend;
    backend.add(chip);
    HandClock clock;
    UsbPorts ports(backend, clock.fn());
    MasterTmex tmex;
    tmex.serve(6, ports);

    long h = tmex.TMExtendedStartSession(1, 6, nullptr);
    ASSERT_EQ(tmex.TMTouchReset(h), Tmex::ResetPresence);
    EXPECT_EQ(backend.openHandles(), 1);

    // It stops answering: the first call's timeout drops the handle, and
    // nothing more goes to the bridge in the session.
    chip.setHung(true);
    EXPECT_EQ(tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    EXPECT_EQ(backend.openHandles(), 0);
    const int transfers = chip.transfers();
    EXPECT_EQ(tmex.TMTouchByte(h, 0xCC), 0xFF);
    EXPECT_EQ(tmex.TMSetup(h), 0);
    tmex.TMEndSession(h);
    EXPECT_EQ(chip.transfers(), transfers);

    // Still hung after the back-off: one more try, then twice as long.
    clock.ms += 1000;
    const int opens = backend.opens();
    h = tmex.TMExtendedStartSession(1, 6, nullptr);
    EXPECT_EQ(tmex.TMSetup(h), 0);
    tmex.TMEndSession(h);
    EXPECT_EQ(backend.opens(), opens + 1);
    EXPECT_EQ(backend.openHandles(), 0);
    chip.setHung(false);
    clock.ms += 1000;
    h = tmex.TMExtendedStartSession(1, 6, nullptr);
    EXPECT_EQ(tmex.TMSetup(h), 0);
    tmex.TMEndSession(h);
    EXPECT_EQ(backend.opens(), opens + 1);

    // It answers again: opened anew, and the bus is there.
    clock.ms += 1000;
    h = tmex.TMExtendedStartSession(1, 6, nullptr);
    EXPECT_EQ(tmex.TMSetup(h), Tmex::SetupOk);
    EXPECT_EQ(tmex.TMTouchReset(h), Tmex::ResetPresence);
    tmex.TMEndSession(h);
    EXPECT_EQ(backend.openHandles(), 1);
}

} // namespace
} // namespace qv::test
