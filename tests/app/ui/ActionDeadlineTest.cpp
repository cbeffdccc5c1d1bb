// Every user action has an overall deadline: an adapter that answers each
// call, but so slowly that the action would go on for many minutes, ends
// the action with the message its own failure path gives, and nothing
// half-done is shown as done. A slow adapter that keeps to a real adapter's
// pace is never cut. The adapter's time is the emulated bus's.
#include "OneWireRoadFixture.h"

#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "service/SettingsPages.h"
#include "service/ui/Service_frm.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qv::test {
namespace {

// An adapter that stalls every exchange for a full second, as one at the
// end of its timeout.
constexpr int kStallMs = 1000;

struct ActionDeadline : OneWireRoadFixture {
    void SetUp() override {
        OneWireRoadFixture::SetUp();
        for (QTimer* t : {w->TMTimer, w->New_TMTimer})
            t->setInterval(24 * 3600 * 1000);
    }
    int messagesWith(int id) const {
        int n = 0;
        for (const auto& c : dialogs.calls())
            if (c.kind == ScriptedDialogs::Call::Message && c.text == app->text(id)) ++n;
        return n;
    }
    // The sample VQ-21 found, read by the ticks and read out into the grid.
    std::shared_ptr<Vq21Collector> collectorReadOut() {
        auto c = laySampleCollector();
        polling().TMTimer_Timer();
        tickUntilRead();
        EXPECT_TRUE(flags().Data_Read);
        pressRead();
        EXPECT_GT(g->Rows(), 2);
        return c;
    }
    // Seconds of bus time `action` takes.
    double busSeconds(const std::function<void()>& action) {
        const std::int64_t start = road.bus().timeUs();
        action();
        return static_cast<double>(road.bus().timeUs() - start) / 1e6;
    }
};

// Each collector action against the stalling adapter: its own message, the
// collector and the window as a failed action leaves them, and an end well
// before the many minutes the action's tries would take.
TEST_F(ActionDeadline, StallingAdapterEndsEachCollectorActionWithItsMessage) {
    struct Case {
        const char* name;
        std::function<void(ActionDeadline&)> press;
        std::vector<int> messages; // one of these is shown, nothing else
        std::function<void(ActionDeadline&, const Vq21Collector&)> left;
    };
    const std::vector<Case> cases = {
        {"clock",
         [](ActionDeadline& t) { t.w->Command4->click(); },
         {790},
         [](ActionDeadline& t, const Vq21Collector&) { EXPECT_FALSE(t.flags().Data_Read); }},
        {"note",
         [](ActionDeadline& t) {
             t.w->Text6->setPlainText(QStringLiteral("Gate 7, night"));
             QKeyEvent typed(QEvent::KeyRelease, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
             QCoreApplication::sendEvent(t.w->Text6, &typed);
             t.w->Command3->click();
         },
         {794},
         [](ActionDeadline& t, const Vq21Collector&) {
             EXPECT_EQ(foreColor(t.w->Text6), Colour::Highlight) << "the note is still marked unwritten";
         }},
        // The status button says nothing of a failed query: the window
        // starts a new round.
        {"status",
         [](ActionDeadline& t) { t.w->cmd_Status->click(); },
         {},
         [](ActionDeadline& t, const Vq21Collector&) { EXPECT_FALSE(t.flags().Data_Read); }},
        {"deletion",
         [](ActionDeadline& t) {
             t.dialogs.answer(QStringLiteral("Yes"));
             t.w->cmd_deletion->click();
         },
         {791, 793},
         [](ActionDeadline& t, const Vq21Collector& c) {
             EXPECT_TRUE(c.serviceLetters().isEmpty()) << "nothing erased";
             EXPECT_NE(t.w->ExitButton->text(), t.app->text(113)) << "no new round as after a deletion";
             EXPECT_TRUE(t.w->cmd_deletion->isEnabled());
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        road.master().holdEachExchange(0);
        road.bus().detachAll();
        dialogs.clear();
        auto c = collectorReadOut();
        road.master().holdEachExchange(kStallMs);
        const double spent = busSeconds([&] { k.press(*this); });
        int shown = 0;
        for (int id : k.messages)
            shown += messagesWith(id);
        EXPECT_EQ(shown, k.messages.empty() ? 0 : 1) << dialogs.messages().size() << " messages";
        EXPECT_EQ(dialogs.messages().size(), k.messages.empty() ? 0U : 1U);
        EXPECT_FALSE(app->jobs().busy());
        k.left(*this, *c);
        // Without the deadline each try runs its dozens of stalled calls, up
        // to five tries: many minutes.
        EXPECT_LT(spent, 60.0);
    }
    EXPECT_FALSE(road.master().callThreads().calledFrom(std::this_thread::get_id()));
}

// The read button's read-out against the stalling adapter: the fetch's
// failure message, the grid empty, no "data ready", and the ticks back to
// looking for a collector.
TEST_F(ActionDeadline, StallingAdapterEndsTheReadOutWithNothingHalfRead) {
    laySampleCollector();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    road.master().holdEachExchange(kStallMs);
    const double spent = busSeconds([&] { pressRead(); });
    EXPECT_EQ(messagesWith(770), 1);
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_NE(w->fr_status->title(), "Status: >> Data ready");
    // 256 pages of stalled calls would take hours.
    EXPECT_LT(spent, 120.0);

    // The adapter at its pace again: the next read-out reads it all.
    road.master().holdEachExchange(0);
    dialogs.clear();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    pressRead();
    EXPECT_GT(g->Rows(), 2);
    EXPECT_TRUE(dialogs.calls().empty());
}

// The service window's settings writer against the stalling adapter: its
// message, once.
TEST_F(ActionDeadline, StallingAdapterEndsAServiceWriteWithItsMessage) {
    laySampleCollector();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    w->menuService->trigger();
    Service_frm& s = *app->serviceWindow();
    s.Box_Sample_rate->setText(QStringLiteral("100"));
    s.Box_Logg_Begin->setText(loggingBeginText(QDateTime(QDate(2026, 12, 1), QTime(6, 30))));
    road.master().holdEachExchange(kStallMs);
    const double spent = busSeconds([&] { s.Cmd_Set->click(); });
    EXPECT_EQ(messagesWith(810), 1);
    EXPECT_EQ(dialogs.messages().size(), 1U);
    EXPECT_LT(spent, 60.0);
    EXPECT_FALSE(app->jobs().busy());
}

// The automatic save's clock setting and erase, the adapter stalling from
// the collector's first clock write on: the clock button's message, and the
// records saved in their file and still in the collector.
TEST_F(ActionDeadline, StallingAdapterEndsTheAutomaticSavesClockAndErase) {
    state().Log_File = QStringLiteral("night.csv");
    auto c = laySampleCollector();
    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    const QString file = folder.filePath("night_" + app->oneWire().Collector_ROM.left(16) + ".csv");
    // On the device thread, inside the write's own exchange.
    c->setOnAction([&](const QString& a) {
        if (a == QStringLiteral("clock")) road.master().holdEachExchange(kStallMs);
    });
    const double spent = busSeconds([&] { pressRead(); });
    EXPECT_GT(g->Rows(), 2);
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_EQ(messagesWith(790), 1);
    EXPECT_EQ(dialogs.messages().size(), 1U);
    EXPECT_TRUE(c->serviceLetters().isEmpty()) << "not erased";
    EXPECT_LT(spent, 60.0);
}

// A full VQ-21 read-out (all 256 record pages) through an adapter as slow
// as a real one gets (a USB-serial converter's 16 ms at every exchange:
// minutes for the read) is not cut: the grid is the one a quick adapter gives.
TEST_F(ActionDeadline, FullReadOutThroughASlowAdapterIsNotCut) {
    auto c = Vq21Collector::fromImage(fullRingCollector(), clock);
    c->setClock(static_cast<std::uint32_t>(nowSeconds(clock)));
    road.bus().attach(c);

    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    pressRead();
    const GridPicture quick = gridPicture(*g);
    ASSERT_GT(quick.size(), 4000U);

    polling().TMTimer_Timer();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    road.master().holdEachExchange(16);
    const int pagesBefore = c->pageRequests();
    const double spent = busSeconds([&] { pressRead(); });
    EXPECT_GE(c->pageRequests() - pagesBefore, 256);
    EXPECT_GT(spent, 120.0) << "the slow adapter made the read-out long";
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(w->fr_status->title(), "Status: >> Data ready");
    const GridPicture slow = gridPicture(*g);
    EXPECT_TRUE(slow == quick) << firstDifference(slow, quick);
}

} // namespace
} // namespace qv::test
