// "Setting" pressed twice, at every gap from a double click to a second, on
// the demo's own collector through each road the options offer, as
// ./run.sh --emulated starts the program: the emulated bus paced as a wire,
// the window's timers ticking on their own, the reader answering at its own
// pace. The second press may fall in the first one's steps, in the new round
// its "Again" starts, in that round's search or in its read of the
// collector. Whatever it meets, the collector gets what the user set, and
// reads it back after Return, "Again" and Service; no failure is told.
#include "DemoRoadFixture.h"

#include "app/DeviceSetup.h"
#include "core/HeaderLayout.h"
#include "core/Settings.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "emulator/Vq21Collector.h"
#include "platform/DeviceJobs.h"
#include "service/SettingsPages.h"
#include "service/ui/Service_frm.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <thread>

namespace qv::test {
namespace {

constexpr short kReader = 7;

class DoublePress : public DemoRoadFixture<::testing::TestWithParam<short>> {
protected:
    // The demo as its owner runs it, with the road chosen in Info... in an
    // earlier run.
    void SetUp() override {
        DemoRoadFixture::SetUp();
        startOwnerDemo(GetParam());
    }

    bool reader() const { return GetParam() == kReader; }
    Main_frm& w() { return *app->mainForm(); }
    Service_frm& sw() { return *app->serviceWindow(); }

    std::string messages() const { return dialogs.transcript(); }
    int messageBoxes() const {
        return static_cast<int>(std::ranges::count_if(
            dialogs.calls(), [](const auto& c) { return c.kind == ScriptedDialogs::Call::Message; }));
    }

    // The standby time and logging begin the collector holds.
    std::pair<int, std::uint32_t> held() {
        std::array<std::uint8_t, 6> b{};
        if (reader()) {
            b = onReader([](EmulatedReader& d) {
                std::array<std::uint8_t, 6> r{};
                const auto h = d.collector().Header_Block();
                std::copy_n(h.begin() + header::StandbyTime.offset, 6, r.begin());
                return r;
            });
        } else {
            for (int i = 0; i < 6; ++i)
                b[static_cast<std::size_t>(i)] = devices->road().collector->memory(0x00DA + i);
        }
        return {b[0] | (b[1] << 8),
                static_cast<std::uint32_t>(b[2] | (b[3] << 8) | (b[4] << 16) | (b[5] << 24))};
    }

    // The round has read the collector and the service menu is there for it.
    bool collectorRead() {
        if (!w().menuService->isEnabled() || !app->flags().Data_Read) return false;
        return reader() ? app->state().Read_Offered : w().ExitButton->text() == app->text(112);
    }
    // "Again" and the new round's read. Through the reader "Again" follows a
    // download of the records.
    void again() {
        ASSERT_TRUE(eventsUntil([this] { return collectorRead(); })) << "the round before: " << messages();
        if (reader()) {
            const std::size_t reads = readerGot(reader::Cmd_Read_Memory);
            w().Command2->click();
            ASSERT_TRUE(eventsUntil([&] {
                const ReaderLink* link = app->readerLink();
                return readerGot(reader::Cmd_Read_Memory) > reads && link && !link->DownloadRunning() &&
                       !link->stepsPending() && w().ExitButton->text() == app->text(112);
            })) << "the download: "
                << messages();
        }
        ASSERT_EQ(w().ExitButton->text(), app->text(112));
        w().ExitButton->click();
        ASSERT_TRUE(eventsUntil([this] { return collectorRead(); })) << "the new round: " << messages();
    }
    void openService() {
        ASSERT_TRUE(eventsUntil([this] { return w().menuService->isEnabled(); }));
        w().menuService->trigger();
        ASSERT_TRUE(sw().isVisible());
    }
    // What the service window shows of the collector's settings.
    QStringList shownSettings() {
        Service_frm& s = sw();
        QStringList v{s.Box_Sample_rate->text(), s.Box_Logg_Begin->text()};
        for (int r : {0, 2, 3})
            v << s.Box_Max_[r]->text() << s.Box_Min_[r]->text();
        return v;
    }
};

// The gaps from a double click to a second, in steps of 50 ms.
TEST_P(DoublePress, SettingPressedTwiceWritesWhatTheUserSetAtEveryGap) {
    ASSERT_TRUE(eventsUntil([this] { return collectorRead(); })) << "the demo's collector: " << messages();
    openService();
    for (int gap = 0, k = 0; gap <= 1000; gap += 50, ++k) {
        SCOPED_TRACE("second press " + std::to_string(gap) + " ms after the first");
        Service_frm& s = sw();
        // The standby time and the logging begin through their editors.
        const int standby = 200 + 10 * k;
        const QDateTime begin(QDate::currentDate().addDays(2 + k), QTime(6, 30));
        dialogs.answer(QString::number(standby));
        click(s.Box_Sample_rate);
        dialogs.answer(loggingBeginText(begin));
        click(s.Box_Logg_Begin);
        const QStringList set = shownSettings();
        ASSERT_EQ(set[0], QString::number(standby));
        ASSERT_EQ(set[1], loggingBeginText(begin));

        // Two presses `gap` apart, as the window's events bring them.
        QPointer<QPushButton> button = s.Cmd_Set;
        bool secondDone = false;
        QTimer::singleShot(gap, &s, [&] {
            if (button) button->click();
            secondDone = true;
        });
        s.Cmd_Set->click();
        ASSERT_TRUE(eventsUntil([&] { return secondDone && !app->jobs().pressUnderWay(); }));
        ASSERT_EQ(messageBoxes(), 0) << messages();
        if (!reader()) {
            // Written at once (the reader takes its commands as it reads them).
            const auto [heldStandby, heldBegin] = held();
            EXPECT_EQ(heldStandby, standby);
            EXPECT_EQ(heldBegin, static_cast<std::uint32_t>(*loggingBeginSeconds(set[1])));
        }

        // Return, "Again", Service: the collector's own values, as set.
        if (sw().isVisible()) sw().Cmd_Return->click();
        again();
        openService();
        EXPECT_EQ(shownSettings(), set);
        const auto [heldStandby, heldBegin] = held();
        EXPECT_EQ(heldStandby, standby);
        EXPECT_EQ(heldBegin, static_cast<std::uint32_t>(*loggingBeginSeconds(set[1])));
        ASSERT_EQ(messageBoxes(), 0) << messages();
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, DoublePress, ::testing::Values(short{5}, short{1}, short{6}, kReader),
                         roadName);

} // namespace
} // namespace qv::test
