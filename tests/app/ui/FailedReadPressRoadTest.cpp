// "Setting" pressed again while the new round its first press began reads a
// collector whose settings no longer read (a corrupted byte in its status
// block), on the demo's own collector through each 1-Wire road the options
// offer, as ./run.sh --emulated starts the program: the emulated bus paced
// as a wire, the window's timers ticking on their own. The failed read fills
// the service window's logging begin with the present time before it fails;
// the waiting press must not write that, nor anything else: the user is told
// once to start over.
#include "DemoRoadFixture.h"

#include "emulator/Vq21Collector.h"
#include "platform/DeviceJobs.h"
#include "service/SettingsPages.h"
#include "service/ui/Service_frm.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace qv::test {
namespace {

class FailedReadPress : public DemoRoadFixture<::testing::TestWithParam<short>> {
protected:
    // The demo as its owner runs it, with the adapter chosen in Info... in
    // an earlier run.
    void SetUp() override {
        DemoRoadFixture::SetUp();
        startOwnerDemo(GetParam());
    }

    Main_frm& w() { return *app->mainForm(); }
    Service_frm& sw() { return *app->serviceWindow(); }
    Vq21Collector& collector() { return *devices->road().collector; }

    // The round has read the collector: "Again" and the service menu are offered.
    bool collectorRead() {
        return w().menuService->isEnabled() && app->flags().Data_Read &&
               w().ExitButton->text() == app->text(112);
    }
    // The standby time and logging begin the collector holds.
    std::pair<int, std::uint32_t> held() {
        const auto b = collector().memory(0x00DA, 6);
        std::uint32_t begin = 0;
        for (std::size_t k = 6; k-- > 2;)
            begin = begin << 8 | b[k];
        return {b[0] | (b[1] << 8), begin};
    }
};

TEST_P(FailedReadPress, SettingPressedDuringARoundWhoseReadFailsWritesNothing) {
    ASSERT_TRUE(eventsUntil([this] { return collectorRead(); }))
        << "the demo's collector: " << dialogs.transcript();
    w().menuService->trigger();
    Service_frm& s = sw();
    ASSERT_TRUE(s.isVisible());

    // The standby time and the logging begin through their editors, and "Setting".
    const QString begin = loggingBeginText(QDateTime(QDate::currentDate().addDays(3), QTime(6, 30)));
    dialogs.answer(QStringLiteral("240"));
    click(s.Box_Sample_rate);
    dialogs.answer(begin);
    click(s.Box_Logg_Begin);
    ASSERT_EQ(s.Box_Logg_Begin->text(), begin);
    s.Cmd_Set->click();
    ASSERT_TRUE(dialogs.messages().empty()) << dialogs.transcript();
    const std::pair<int, std::uint32_t> written{240, static_cast<std::uint32_t>(*loggingBeginSeconds(begin))};
    ASSERT_EQ(held(), written);
    // Its "Again" has begun a new round; no tick has run since.
    ASSERT_EQ(w().ExitButton->text(), app->text(113));
    ASSERT_TRUE(app->jobs().roundUnderWay());
    ASSERT_FALSE(app->jobs().busy());

    // From now on the status block's ring section no longer checks.
    collector().poke(0x00E2, static_cast<std::uint8_t>(collector().memory(0x00E2) ^ 0x40));
    const std::vector<std::uint8_t> before = collector().memory(0x0000, 0x100);
    const int copiesBefore = collector().copies();
    const QString lettersBefore = collector().serviceLetters();

    // Pressed again while the new round is under way: the press waits for it.
    s.Cmd_Set->click();
    ASSERT_FALSE(app->jobs().pressUnderWay());
    // The round's read failed, having put the present time into the box.
    EXPECT_FALSE(app->flags().Data_Read);
    EXPECT_TRUE(app->state().Data_Read_Failed);
    EXPECT_NE(s.Box_Logg_Begin->text(), begin);

    EXPECT_EQ(collector().copies(), copiesBefore) << "nothing copied into the collector's memory";
    EXPECT_EQ(collector().memory(0x0000, 0x100), before);
    EXPECT_EQ(collector().serviceLetters(), lettersBefore);
    EXPECT_EQ(held(), written) << "what the first press wrote";
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{app->text(831)}) << dialogs.transcript();
}

INSTANTIATE_TEST_SUITE_P(Adapters, FailedReadPress, ::testing::Values(short{5}, short{1}, short{6}),
                         roadName);

} // namespace
} // namespace qv::test
