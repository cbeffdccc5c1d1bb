/*
 * Checks where each retry loop in the collector routines gives up, by wrapping the emulated driver
 * in HoldingTmex so chosen calls fail. Each test places faults just inside a limit and just past
 * it, and expects one success and one failure. pageWith builds a fresh wrapper and link for every
 * run but shares ow, flags, records and view with the fixture. A final test drives every routine
 * into a failed session start, with the port busy and then with no driver, and checks how each
 * session ends.
 */
#include "LinkFixture.h"

#include <functional>
#include <set>

namespace qv::test {
namespace {

// The emulated driver with a few answers held back: reads of the current
// ROM that come back empty, accesses (by their number in the run) that find
// nobody, and quiet bus time before every access. Everything else reaches
// the emulated collector.
class HoldingTmex final : public Tmex {
public:
    HoldingTmex(Tmex& inner, OneWireBus& bus) : m_inner(inner), m_bus(bus) {}

    // Each TMRom call asking for the current ROM consumes one of these and returns 0 until they
    // run out.
    int emptyRomReads = 0;
    // Numbers as counted by accesses, starting at 1 for the first TMAccess on this wrapper.
    std::set<int> failedAccesses;
    std::int64_t quietBeforeAccessUs = 0;
    int accesses = 0;

    long TMExtendedStartSession(short n, short t, void* r) override {
        return m_inner.TMExtendedStartSession(n, t, r);
    }
    short TMEndSession(long s) override { return m_inner.TMEndSession(s); }
    short TMSetup(long s) override { return m_inner.TMSetup(s); }
    short TMLine(long s, std::span<const std::uint8_t> b) override { return m_inner.TMLine(s, b); }
    short TMTouchReset(long s) override { return m_inner.TMTouchReset(s); }
    short TMTouchByte(long s, short b) override { return m_inner.TMTouchByte(s, b); }
    short TMBlockStream(long s, std::span<std::uint8_t> b) override { return m_inner.TMBlockStream(s, b); }
    short TMAccess(long s, StateBuffer& st) override {
        // The quiet time passes before the failure check, so failed accesses still move the bus
        // clock.
        m_bus.idle(quietBeforeAccessUs);
        // Pre-increment makes the first access number 1.
        if (failedAccesses.count(++accesses)) return 0;
        return m_inner.TMAccess(s, st);
    }
    short TMRom(long s, StateBuffer& st, Rom& rom) override {
        // Only a zeroed buffer, a read of the current ROM, is held back; a filled buffer, which
        // sets the current device, always reaches the inner driver.
        if (rom[0] == 0 && emptyRomReads > 0) {
            --emptyRomReads;
            return 0;
        }
        return m_inner.TMRom(s, st, rom);
    }
    short TMFirst(long s, StateBuffer& st) override { return m_inner.TMFirst(s, st); }
    short TMNext(long s, StateBuffer& st) override { return m_inner.TMNext(s, st); }
    short TMGetTypeVersion(short t, char* x, int n) override { return m_inner.TMGetTypeVersion(t, x, n); }
    short Get_Version(char* x, int n) override { return m_inner.Get_Version(x, n); }

private:
    Tmex& m_inner;
    OneWireBus& m_bus;
};

// Both ends are included, so range(6, 24) holds 19 numbers.
std::set<int> range(int from, int to) {
    std::set<int> s;
    for (int k = from; k <= to; ++k)
        s.insert(k);
    return s;
}

class RetryLimits : public LinkFixture {
protected:
    void SetUp() override {
        CollectorMemoryBuilder b;
        b.setLoggerClock(at(13, 6, 0));
        collector = attachVq21(b);
    }
    // A new wrapper per run restarts the access count at 0, so failedAccesses numbers refer to
    // this one request.
    std::int16_t pageWith(std::function<void(HoldingTmex&)> arrange) {
        HoldingTmex holding(road.tmex(), road.bus());
        arrange(holding);
        CollectorLink l{holding, ow, flags, values, records, view, link.texts, clock};
        return Read_Collector_Page_Cmd(l, 3);
    }
    std::shared_ptr<Vq21Collector> collector;
};

TEST_F(RetryLimits, TheLastAllowedTryStillCounts) {
    // Accesses of a page request: 1 select, 2-5 the handshake, then the
    // reply reads, then the selects for the page window.
    EXPECT_EQ(pageWith([](HoldingTmex& t) { t.emptyRomReads = 3999; }), 1);
    // 3999 empty reads still yield the page and 4000 do not; the failure leaves the timer on.
    EXPECT_EQ(pageWith([](HoldingTmex& t) { t.emptyRomReads = 4000; }), 0);
    EXPECT_EQ(view.timer.last(), QStringLiteral("on"));
    // Reply reads begin at access 6: failing 6 to 24 leaves the 20th read, at 25, to succeed,
    // while failing 6 to 25 uses all 20.
    EXPECT_EQ(pageWith([](HoldingTmex& t) { t.failedAccesses = range(6, 24); }), 1);
    EXPECT_EQ(pageWith([](HoldingTmex& t) { t.failedAccesses = range(6, 25); }), 0);
    // Once the first reply read at 6 succeeds, the failures fall on the page-window selects, which
    // show the same 19-pass, 20-fail edge.
    EXPECT_EQ(pageWith([](HoldingTmex& t) { t.failedAccesses = range(7, 25); }), 1);
    EXPECT_EQ(pageWith([](HoldingTmex& t) { t.failedAccesses = range(7, 26); }), 0);
    // The first select and the handshake's read get no second try.
    EXPECT_EQ(pageWith([](HoldingTmex& t) { t.failedAccesses = {1}; }), 0);
    EXPECT_EQ(pageWith([](HoldingTmex& t) { t.failedAccesses = {2}; }), 0); // the handshake's read
}

TEST_F(RetryLimits, ServiceSelectTriesAHundredTimes) {
    HoldingTmex holding(road.tmex(), road.bus());
    CollectorLink l{holding, ow, flags, values, records, view, link.texts, clock};
    holding.failedAccesses = range(1, 99);
    EXPECT_EQ(Send_Service_Command(l, 0), 1);
    // The same wrapper is reused, so its count is reset to make the numbers 1 to 100 match this
    // request's accesses.
    holding.accesses = 0;
    holding.failedAccesses = range(1, 100);
    EXPECT_EQ(Send_Service_Command(l, 0), 0);
}

TEST_F(RetryLimits, ClockThatNeverAgreesStopsAfterTenPasses) {
    HoldingTmex holding(road.tmex(), road.bus());
    // 1.1 s per access means every pass reads a later second than the one before it, so two
    // readings never agree.
    holding.quietBeforeAccessUs = 1'100'000; // every pass sees the next second
    CollectorLink l{holding, ow, flags, values, records, view, link.texts, clock};
    ASSERT_EQ(Read_Collector_Clock(l, ow.Collector_ROM, 0), 1);
    EXPECT_EQ(holding.accesses, 11); // ten passes and the success test
    // The last pass's time, read 1.1 s before the success test.
    EXPECT_EQ(ow.Conv_Date, Seconds_To_DateTime(static_cast<std::int32_t>(collector->clockSeconds()) - 1));
}

// With the port busy and then with no driver, every listed routine must return 0, end the session
// exactly once with the handle that the failed start returned, and touch the driver only through
// session start, reset and end.
TEST_F(RetryLimits, AFailedSessionStartEndsTheFailedHandleOnce) {
    const QString id = ow.Collector_ROM;
    const QString mem = romId(makeRomBytes(0x0C, 9));
    ow.Memory_ROMs = {mem, mem};
    const std::vector<std::pair<const char*, std::function<std::int16_t()>>> routines = {
        {"Write_Collector_Block", [&] { return Write_Collector_Block(link, mem, 1, 0x55); }},
        {"Read_Collector_Clock", [&] { return Read_Collector_Clock(link, id, 0); }},
        {"Read_Collector_Page2", [&] { return Read_Collector_Page2(link, id, 0); }},
        {"Read_Collector_Page_Cmd", [&] { return Read_Collector_Page_Cmd(link, 1); }},
        {"Send_Service_Command", [&] { return Send_Service_Command(link, 1); }},
        {"Read_Collector_Pages_Direct", [&] { return Read_Collector_Pages_Direct(link, 1); }},
        {"Read_Collector_Status_A", [&] { return Read_Collector_Status_A(link, id); }},
        {"Read_Collector_Status_B", [&] { return Read_Collector_Status_B(link, id); }},
        {"Read_Collector_Header", [&] { return Read_Collector_Header(link, id); }},
        {"Read_Collector_Data", [&] { return Read_Collector_Data(link, id, {}); }},
    };
    for (bool noDriver : {false, true}) {
        // Only one of the two faults is active in each pass.
        road.ports().setPortBusy(!noDriver);
        road.ports().setNoDriver(noDriver);
        for (const auto& [name, run] : routines) {
            tmex.clear();
            EXPECT_EQ(run(), 0) << name;
            const auto ends = tmex.callsNamed(QStringLiteral("TMEndSession"));
            ASSERT_EQ(ends.size(), 1u) << name;
            EXPECT_EQ(ends[0].session, noDriver ? Tmex::SessionDriverMissing : Tmex::SessionPortBusy) << name;
            for (const auto& c : tmex.calls())
                EXPECT_TRUE(c.name == QStringLiteral("TMExtendedStartSession") ||
                            c.name == QStringLiteral("TMEndSession") ||
                            c.name == QStringLiteral("TMTouchReset"))
                    << name << " " << c.name.toStdString();
        }
    }
}

} // namespace
} // namespace qv::test
