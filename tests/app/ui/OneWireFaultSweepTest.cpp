// A fault at every 1-Wire call of a full VQ-21 read-out: the collector gone, a flipped bit
// on the wire, a reply that never gets ready. The program stays up, ends
// with the read-out's message or a new round, or succeeds on a retry; the
// grid never shows records other than the collector's as read.
#include "OneWireRoadFixture.h"

#include <QGroupBox>
#include <QLineEdit>

namespace qv::test {
namespace {

// Passes every call to the emulated driver, and runs `fault` just before
// the call with index `armAt` (counted from the last reset()).
class FaultTmex final : public Tmex {
public:
    explicit FaultTmex(Tmex& inner) : m_inner(inner) {}

    void reset() { m_calls = 0; }
    long calls() const { return m_calls; }
    void arm(long at, std::function<void()> fault) {
        m_armAt = at;
        m_fault = std::move(fault);
    }
    void disarm() { m_armAt = -1; }

    long TMExtendedStartSession(short p, short t, void* r) override {
        step();
        return m_inner.TMExtendedStartSession(p, t, r);
    }
    short TMEndSession(long s) override { return step(), m_inner.TMEndSession(s); }
    short TMSetup(long s) override { return step(), m_inner.TMSetup(s); }
    short TMLine(long s, std::span<const std::uint8_t> b) override { return step(), m_inner.TMLine(s, b); }
    short TMTouchReset(long s) override { return step(), m_inner.TMTouchReset(s); }
    short TMTouchByte(long s, short b) override { return step(), m_inner.TMTouchByte(s, b); }
    short TMBlockStream(long s, std::span<std::uint8_t> b) override {
        return step(), m_inner.TMBlockStream(s, b);
    }
    short TMAccess(long s, StateBuffer& st) override { return step(), m_inner.TMAccess(s, st); }
    short TMRom(long s, StateBuffer& st, Rom& r) override { return step(), m_inner.TMRom(s, st, r); }
    short TMFirst(long s, StateBuffer& st) override { return step(), m_inner.TMFirst(s, st); }
    short TMNext(long s, StateBuffer& st) override { return step(), m_inner.TMNext(s, st); }
    short TMGetTypeVersion(short t, char* x, int n) override { return m_inner.TMGetTypeVersion(t, x, n); }
    short Get_Version(char* x, int n) override { return m_inner.Get_Version(x, n); }

private:
    void step() {
        if (m_calls++ == m_armAt && m_fault) m_fault();
    }
    Tmex& m_inner;
    long m_calls = 0;
    long m_armAt = -1;
    std::function<void()> m_fault;
};

enum class Fault { Gone, FlippedBit, NeverReady };

// One kind of fault a case, each a test entry of its own: a sweep takes a while.
struct OneWireFaultSweep : OneWireRoadFixture, ::testing::WithParamInterface<Fault> {
    FaultTmex faults{road.tmex()};
    Tmex& programTmex() override { return faults; }

    // A fresh collector on the probe, read by the ticks, ready for the read button.
    std::shared_ptr<Vq21Collector> readyCollector() {
        road.bus().detachAll();
        auto c = laySampleCollector();
        if (w->ExitButton->text() == app->text(112)) w->ExitButton_Click();
        w->Set_Init();
        w->TMTimer->stop();
        tickUntilRead();
        EXPECT_TRUE(flags().Data_Read);
        w->New_TMTimer->stop();
        dialogs.clear();
        return c;
    }
};

TEST_P(OneWireFaultSweep, EveryCallOfAReadOut) {
    const Fault kind = GetParam();
    // The clean read-out: its grid and the number of its calls.
    readyCollector();
    faults.reset();
    pressRead();
    const long total = faults.calls();
    const GridPicture good = gridPicture(*g);
    ASSERT_EQ(w->fr_status->title(), "Status: >> Data ready");
    ASSERT_GT(total, 100);

    // Every index (about 15 s a kind in a Debug build); QV_QUICK_SWEEP=1
    // takes 120 evenly spread ones, the first and the last among them.
    const long samples = qEnvironmentVariableIsSet("QV_QUICK_SWEEP") ? std::min<long>(total, 120) : total;
    std::vector<long> at;
    for (long k = 0; k < samples; ++k)
        at.push_back(samples == 1 ? 0 : k * (total - 1) / (samples - 1));

    int retried = 0, ended = 0;
    for (const long k : at) {
        auto c = readyCollector();
        g->setRows(1);
        faults.reset();
        faults.arm(k, [kind, c] {
            switch (kind) {
            case Fault::Gone:
                c->setGone(true);
                break;
            case Fault::FlippedBit:
                c->flipBitsAtByte(0, 0x10);
                break;
            case Fault::NeverReady:
                c->setReplyNeverReady(true);
                break;
            }
        });
        pressRead();
        faults.disarm();
        const std::string where = "fault at call " + std::to_string(k) + " of " + std::to_string(total);
        ASSERT_FALSE(w->isUnloaded()) << where;
        ASSERT_FALSE(app->ended()) << where;
        const bool ready = w->fr_status->title() == "Status: >> Data ready";
        if (ready) {
            ++retried;
            const GridPicture now = gridPicture(*g);
            ASSERT_TRUE(now == good) << where << ": " << firstDifference(now, good);
        } else {
            ++ended;
            ASSERT_LE(g->Rows(), 1025) << where;
            for (int r = 1; r < g->Rows(); ++r)
                ASSERT_TRUE(g->TextMatrix(r, 4).isEmpty()) << where << ": row " << r << " shown";
        }
        for (const auto& call : dialogs.calls())
            ASSERT_TRUE(call.text == app->text(770) || call.text == app->text(771))
                << where << ": " << call.text.toStdString();
        c->setGone(false);
    }
    RecordProperty("calls", static_cast<int>(total));
    RecordProperty("retried", retried);
    RecordProperty("ended", ended);
    // Late in the read-out every fault leaves it whole; a flipped bit is
    // caught and read again wherever it falls, a collector that is gone or
    // never answers ends most read-outs.
    EXPECT_GT(retried, 0);
    if (kind != Fault::FlippedBit) {
        EXPECT_GT(ended, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, OneWireFaultSweep,
                         ::testing::Values(Fault::Gone, Fault::FlippedBit, Fault::NeverReady),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             switch (info.param) {
                             case Fault::Gone:
                                 return "CollectorGone";
                             case Fault::FlippedBit:
                                 return "FlippedBit";
                             case Fault::NeverReady:
                                 return "NeverReady";
                             }
                             return "";
                         });

} // namespace
} // namespace qv::test
