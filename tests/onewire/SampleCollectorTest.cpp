#include "LinkFixture.h"
#include "emulator/EmulatedOneWire.h"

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
