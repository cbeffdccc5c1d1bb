// The service window's commands on the demo's own emulated devices, over
// each 1-Wire adapter the options offer, as ./run.sh --emulated starts the
// program: the window's timers tick on their own, in real time, and the
// emulated bus goes unpaced, so a round takes milliseconds. Every press lands
// while the program's own polling tick runs on the device thread, as most
// presses do on a real bus, and its effect is read back from the collector
// by a new round ("Again") or by laying the collector on the probe again.
#include "DemoRoadFixture.h"
#include "OneWireRoadFixture.h"

#include "app/DeviceSetup.h"
#include "emulator/Vq16kCollector.h"
#include "emulator/Vq21Collector.h"
#include "service/ui/Service_frm.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace qv::test {
namespace {

class ServiceDemoRoad : public DemoRoadFixture<::testing::TestWithParam<short>> {
protected:
    // Wakes the test's own waits; it starts no tick of the program's.
    QTimer heartbeat;

    // The demo as the owner runs it (every service button shown), with the
    // adapter chosen in Info... in an earlier run; the emulated bus unpaced.
    void SetUp() override {
        DemoRoadFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startOwnerDemo(
            GetParam(), [](DeviceSetup& d) { d.road().oneWire->master().setRealTimePace(false); }));
        heartbeat.start(20);
    }

    Main_frm& w() { return *app->mainForm(); }
    Service_frm& sw() { return *app->serviceWindow(); }
    Vq21Collector& collector() { return *devices->road().collector; }
    OneWireBus& bus() { return devices->road().oneWire->bus(); }

    // The window's events run, the program's timers ticking, until `done`.
    static bool runUntil(const std::function<bool()>& done, int limitMs = 10'000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return done();
    }
    // The round has read the VQ-21: "Again" is offered.
    bool vq21Read() { return app->flags().Data_Read && w().ExitButton->text() == app->text(112); }
    // The user presses while the program's own polling tick runs on the device thread.
    void pressDuringATick(QAbstractButton* b) {
        ASSERT_TRUE(runUntil([this] { return app->polling().tickRunning(); })) << "no tick ran";
        ASSERT_TRUE(app->jobs().busy());
        b->click();
    }
    // "Again", and the new round's read of the collector.
    void again() {
        ASSERT_TRUE(runUntil([this] { return vq21Read(); })) << "the round before";
        w().ExitButton->click();
        ASSERT_TRUE(runUntil([this] { return vq21Read(); })) << "the new round";
    }
    void openService() {
        ASSERT_TRUE(w().menuService->isEnabled());
        w().menuService->trigger();
        ASSERT_TRUE(sw().isVisible());
    }
    // The message boxes shown, for a failure's text.
    std::string messages() const {
        QStringList all;
        for (const QString& m : dialogs.messages())
            all << m;
        return all.join(QStringLiteral(" | ")).toStdString();
    }
    // The probe changed between two ticks: the emulated bus is not for
    // changing under a running job. No tick starts until the window's
    // events turn again.
    void betweenTicks(const std::function<void()>& change) {
        ASSERT_TRUE(runUntil([this] { return !app->jobs().busy(); }));
        change();
    }
    // Read right after a press: its handler returned with the thread idle.
    int standby() { return collector().memory(0x00DA) | (collector().memory(0x00DB) << 8); }
};

TEST_P(ServiceDemoRoad, EveryVq21CommandPressedDuringATickReadsBackAfterAgain) {
    ASSERT_TRUE(runUntil([this] { return vq21Read(); })) << "the demo's collector";
    openService();
    Service_frm& s = sw();
    // The reader's own commands have no way over 1-Wire: their buttons are off.
    ASSERT_FALSE(s.Frame_Ch_[4]->isHidden()) << "the owner's calibration frame";
    EXPECT_FALSE(s.cmd_TemCalibration->isEnabled());
    s.cmb_TimeCorrection->setCurrentIndex((s.cmb_TimeCorrection->currentIndex() + 1) % 256);
    s.cmb_TimeCorrection_Click();
    EXPECT_FALSE(s.cmd_TimeCorrection->isEnabled());

    // The standby time through its editor, "Setting", "Return", "Again".
    dialogs.answer(QStringLiteral("300"));
    click(s.Box_Sample_rate);
    ASSERT_EQ(s.Box_Sample_rate->text(), "300");
    pressDuringATick(s.Cmd_Set);
    EXPECT_EQ(standby(), 300) << messages();
    s.Cmd_Return->click();
    again();
    openService();
    EXPECT_EQ(s.Box_Sample_rate->text(), "300");

    // Repair: the interval count starts again from the limit less 2.
    ASSERT_TRUE(runUntil([&] { return !s.txt_interval_limit->text().trimmed().isEmpty(); }));
    ASSERT_EQ(s.txt_interval_limit->text().trimmed().toInt(), 3600);
    pressDuringATick(s.btn_Repair);
    EXPECT_EQ(collector().memory(0x0201), 0x98) << "the repair's control byte";
    EXPECT_LE(collector().intervalCount(), 3598U);
    again();
    openService();
    ASSERT_TRUE(runUntil([&] { return !s.txt_interval_count->text().trimmed().isEmpty(); }));
    EXPECT_LE(s.txt_interval_count->text().trimmed().toInt(), 3598);

    // The supply voltage check: the collector read, then its request.
    pressDuringATick(s.cmd_vout);
    EXPECT_TRUE(collector().serviceLetters().endsWith(QLatin1Char('O')))
        << collector().serviceLetters().toStdString();

    // The certification mode on, and off again.
    ASSERT_EQ(s.cmd_tarvos->text(), "tarvos");
    pressDuringATick(s.cmd_tarvos);
    EXPECT_TRUE(collector().serviceLetters().endsWith(QLatin1Char('M')));
    EXPECT_EQ(standby(), 100);
    again();
    openService();
    EXPECT_EQ(s.Box_Sample_rate->text(), "100");
    EXPECT_EQ(s.cmd_tarvos->text(), "min.");
    pressDuringATick(s.cmd_tarvos);
    EXPECT_TRUE(collector().serviceLetters().endsWith(QLatin1Char('S')));
    EXPECT_EQ(standby(), 3);
    again();
    openService();
    EXPECT_EQ(s.Box_Sample_rate->text(), "3");
    EXPECT_EQ(s.cmd_tarvos->text(), "tarvos");

    // The main window's status button, the same way.
    s.Cmd_Return->click();
    pressDuringATick(w().cmd_Status);
    EXPECT_TRUE(collector().serviceLetters().endsWith(QLatin1Char('T')))
        << collector().serviceLetters().toStdString();
    EXPECT_EQ(messages(), "");
}

// The older collector's commands: the demo's VQ-21 lifted off the probe and
// a VQ-16K laid on it; each write is read back by lifting the collector and
// laying it on again.
TEST_P(ServiceDemoRoad, EveryVq16kCommandPressedDuringATickReadsBackFromTheCollector) {
    betweenTicks([this] { bus().detachAll(); });
    ASSERT_TRUE(runUntil([this] { return w().Text10->text().isEmpty() && w().TMTimer->isActive(); }))
        << "the VQ-21 lifted";
    Vq16kSetup setup;
    setup.recordCount = 40;
    const Vq16k vq = makeVq16k(setup, *devices->road().deviceClock);
    const std::vector<std::shared_ptr<OneWireDevice>> devices16{vq.clock, vq.memory[0], vq.memory[1]};
    auto layOn = [&] {
        betweenTicks([&] {
            for (const auto& d : devices16)
                bus().attach(d);
        });
        return runUntil([this] { return !w().Text10->text().isEmpty() && sw().Command6->isEnabled(); });
    };
    auto layAgain = [&] {
        betweenTicks([this] { bus().detachAll(); });
        // The window shows it gone: its displays emptied, its buttons off.
        EXPECT_TRUE(runUntil([this] { return w().Text10->text().isEmpty() && !sw().Command6->isEnabled(); }))
            << "lifted";
        EXPECT_TRUE(layOn()) << "laid on again";
    };
    ASSERT_TRUE(layOn()) << "the VQ-16K";
    openService();
    Service_frm& s = sw();
    ASSERT_FALSE(s.Frame_VQ16->isHidden());
    ASSERT_TRUE(s.Option3->isChecked()) << "counting: the mixed measure mode";
    ASSERT_EQ(w().Text14->text(), "  1");
    ASSERT_EQ(w().Text10->text(), " 00040");

    // The measure mode "1 - Event".
    s.Option4->click();
    pressDuringATick(s.Command4);
    EXPECT_EQ(vq.clock->bytes()[0x216] | (vq.clock->bytes()[0x217] << 8), 0);
    // The logging mode "2 - 1024 measure".
    s.Option2->click();
    pressDuringATick(s.Command5);
    // The log deleted.
    dialogs.answer(QStringLiteral("Igen"));
    pressDuringATick(s.Command6);
    for (const auto& m : vq.memory)
        EXPECT_TRUE(std::ranges::all_of(m->bytes(), [](std::uint8_t b) { return b == 0x55; }));

    EXPECT_EQ(vq.clock->bytes()[0x21A] | ((vq.clock->bytes()[0x21B] & 0x03) << 8), 0) << "the record count";

    layAgain();
    EXPECT_TRUE(s.Option4->isChecked());
    EXPECT_FALSE(s.Option3->isChecked());
    EXPECT_TRUE(s.Option2->isChecked());
    EXPECT_EQ(w().Text14->text(), "  2");
    EXPECT_EQ(w().Text10->text(), " 00000");
    EXPECT_EQ(messages(), "");
}

INSTANTIATE_TEST_SUITE_P(Adapters, ServiceDemoRoad, ::testing::Values(short{5}, short{1}, short{6}),
                         roadName);

} // namespace
} // namespace qv::test
