#include "LinkFixture.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/ThermoPoint.h"

#include <QFile>

namespace qv::test {
namespace {

// The road the program takes with an emulated adapter: the session test of
// the start procedure, the bus walk of the polling tick, then the VQ-21's
// status and its records through the mailbox.
TEST(SampleCollector, ThePlainSampleOnTheProbeReadsWhole) {
    FixedClock clock(QDateTime(QDate(2026, 11, 13), QTime(6, 30), Qt::UTC));
    EmulatedCollectorRoad road = makeEmulatedSampleCollector(clock);
    Tmex& tmex = road.oneWire->tmex();
    for (short portType = 1; portType <= 6; ++portType) {
        const long r = tmex.TMExtendedStartSession(1, portType, nullptr);
        tmex.TMEndSession(r);
        EXPECT_GT(r, 0) << portType; // the start procedure's adapter test passes
    }

    OneWireState ow;
    Flags flags;
    flags.PortType = 6;
    CollectorValues values;
    Raw_Records records;
    RecordingView view(road.oneWire->bus());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    CollectorLink link{tmex, ow, flags, values, records, view, LanguageTable::builtIn().lookup(0), clock};

    const long h = tmex.TMExtendedStartSession(1, 6, nullptr);
    ASSERT_EQ(tmex.TMSetup(h), 1);
    ASSERT_EQ(tmex.TMTouchReset(h), Tmex::ResetPresence);
    ASSERT_EQ(tmex.TMFirst(h, ow.TMEX_State), 1);
    Tmex::Rom rom{};
    tmex.TMRom(h, ow.TMEX_State, rom);
    EXPECT_EQ(tmex.TMNext(h, ow.TMEX_State), 0);
    tmex.TMEndSession(h);
    ASSERT_EQ(rom[0], 0x84);
    ow.Collector_ROM = romText(rom);

    // The collector's clock was set to the computer's.
    ASSERT_EQ(Read_Collector_Clock(link, ow.Collector_ROM, 0), 1);
    EXPECT_EQ(ow.Conv_Date.Day, QStringLiteral("13"));
    EXPECT_EQ(ow.Conv_Date.Hour, QStringLiteral("06"));
    EXPECT_EQ(ow.Conv_Date.Minute, QStringLiteral("30"));
    EXPECT_EQ(Send_Service_Command(link, 0), 1);
    ASSERT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 1);
    EXPECT_EQ(values.Firmware_Ver, 90);
    EXPECT_GT(values.Valid_Records, 200);

    const Memory_Image image = sampleNightRoundImage();
    const int pages = static_cast<int>((values.Valid_Records + 15) / 16);
    for (std::int16_t p = 0; p < pages; ++p)
        ASSERT_EQ(Read_Collector_Page_Cmd(link, p), 1) << p;
    for (int n = 1; n <= pages * 16; ++n) {
        const auto want = image.record(n);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), records.record(n)->bytes.begin())) << n;
    }
    // The image is the plain sample file less its magic and page count.
    QFile f(QStringLiteral(QV_SOURCE_DIR "/resources/samples/VQ21_night_round_plain.vqf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.bytes().data()) + 8, file.size() - 8),
              file.mid(8));
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// As the program runs it: the computer's clock, real waits and window events.
TEST(SampleCollector, RunsOnTheComputersClockWithRealWaits) {
    const SystemClock host;
    EmulatedCollectorRoad road = makeEmulatedSampleCollector(host);
    OneWireState ow;
    Flags flags;
    flags.PortType = 5;
    CollectorValues values;
    Raw_Records records;
    CollectorView view;
    CollectorLink link{
        road.oneWire->tmex(), ow, flags, values, records, view, LanguageTable::builtIn().lookup(0), host};
    const QString id = romText([&] {
        Tmex::Rom rom{};
        for (std::size_t k = 0; k < 8; ++k)
            rom[k] = road.collector->rom()[k];
        return rom;
    }());
    EXPECT_EQ(Read_Collector_Page2(link, id, 0), 1);
    EXPECT_EQ(Send_Service_Command(link, 0), 1);
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 0), 1);
    EXPECT_EQ(Read_Collector_Clock(link, id, 0), 1);
    const QDateTime shown = ow.Conv_Date.dateTime();
    EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The program's waits pass on the host's clock, as its sleeps do.
class HostWaits final : public CollectorView {
public:
    explicit HostWaits(FixedClock& host) : m_host(host) {}
    void waitMs(int ms) override { m_host.advanceMs(ms); }
    void holdMs(int ms) override { m_host.advanceMs(ms); }

private:
    FixedClock& m_host;
};

// After the bus lay idle while the host's time went on (a question box left
// open, a pause), the devices' delays pass with the bus time of the exchanges
// that follow: the collector's reply to a service letter and to a page
// request, and a ThermoPoint's conversion.
TEST(SampleCollector, AnswersAsBeforeAfterTheBusLayIdle) {
    for (const std::int64_t idleMs : {0LL, 900LL, 2'000LL, 60'000LL, 3'600'000LL}) {
        SCOPED_TRACE(idleMs);
        FixedClock host(QDateTime(QDate(2026, 11, 13), QTime(6, 30), Qt::UTC));
        EmulatedCollectorRoad road = makeEmulatedSampleCollector(host);
        auto thermo = std::make_shared<ThermoPoint>(makeRomBytes(0x28, 0x2828), *road.deviceClock);
        thermo->setTemperature(21.5);
        road.oneWire->bus().attach(thermo);
        OneWireState ow;
        Flags flags;
        flags.PortType = 5;
        flags.New_Collector = true;
        CollectorValues values;
        Raw_Records records;
        HostWaits view(host);
        CollectorLink link{
            road.oneWire->tmex(), ow, flags, values, records, view, LanguageTable::builtIn().lookup(0), host};
        ow.Collector_ROM = romIdText(road.collector->rom());
        ASSERT_EQ(Read_Collector_Page2(link, ow.Collector_ROM, 0), 1) << "the collector current in the driver";

        host.advanceMs(idleMs);
        EXPECT_EQ(Send_Service_Command(link, 0), 1);
        host.advanceMs(idleMs);
        EXPECT_EQ(Read_Collector_Page_Cmd(link, 3), 1);
        EXPECT_EQ(road.collector->pageRequests(), 1);

        host.advanceMs(idleMs);
        ow.Thermo_ROM = romIdText(thermo->rom());
        ow.Thermo_Found = true;
        EXPECT_EQ(Start_Thermo_Conversion(link, ow.Thermo_ROM), 1);
        EXPECT_EQ(thermo->conversions(), 1);
    }
}

} // namespace
} // namespace qv::test
