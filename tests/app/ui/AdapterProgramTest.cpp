// The program on each real 1-Wire master: the adapter's emulator (on a
// pseudo-terminal, or behind the USB transport) in front of the emulated
// bus, the program's TMEX calls over the real master at the port type the
// options name. The in-process adapter is the yardstick.
#include "OneWireRoadFixture.h"

#include "emulator/Ds2480bEmulator.h"
#include "emulator/Ds2490Emulator.h"
#include "emulator/PassiveAdapterEmulator.h"
#include "platform/DeviceJobs.h"
#include "platform/tmex/MasterTmex.h"
#include "platform/tmex/SerialPorts.h"
#include "platform/tmex/UsbPorts.h"

#include <QGroupBox>
#include <QLineEdit>

namespace qv::test {
namespace {

enum class Route { InProcess, Ds2480b, Passive, Usb };

std::string routeName(const ::testing::TestParamInfo<Route>& info) {
    switch (info.param) {
    case Route::InProcess:
        return "InProcess";
    case Route::Ds2480b:
        return "DS9097U";
    case Route::Passive:
        return "DS9097E";
    default:
        return "USB2490";
    }
}

class AdapterProgram : public OneWireRoadFixture, public ::testing::WithParamInterface<Route> {
protected:
    AdapterProgram() : route(GetParam()) {
        switch (route) {
        case Route::InProcess:
            break;
        case Route::Ds2480b:
            ds2480b = std::make_unique<Ds2480bEmulator>(road.master());
            serial = std::make_unique<SerialPorts>(SerialPorts::Kind::Ds2480b,
                                                   [this](short) { return ds2480b->devicePath(); });
            tmex.serve(5, *serial);
            break;
        case Route::Passive:
            passive = std::make_unique<PassiveAdapterEmulator>(road.master());
            serial = std::make_unique<SerialPorts>(SerialPorts::Kind::Passive,
                                                   [this](short) { return passive->devicePath(); });
            tmex.serve(1, *serial);
            break;
        case Route::Usb:
            usbBackend.add(ds2490);
            usb = std::make_unique<UsbPorts>(usbBackend);
            tmex.serve(6, *usb);
            break;
        }
    }

    Tmex& programTmex() override { return route == Route::InProcess ? road.tmex() : tmex; }
    short adapterType() const override {
        switch (route) {
        case Route::Passive:
            return 1;
        case Route::Usb:
            return 6;
        default:
            return 5;
        }
    }

    // The adapter pulled out of its port.
    void unplug() {
        if (ds2480b) ds2480b->unplug();
        if (passive) passive->unplug();
        if (route == Route::Usb) ds2490.unplug();
    }
    // The adapter stays plugged in and answers nothing.
    void stopAnswering() {
        if (ds2480b) ds2480b->setSilent(true);
        if (passive) passive->setSilent(true);
        if (route == Route::Usb) ds2490.setHung(true);
    }
    std::string messagesText() const {
        QStringList texts;
        for (const auto& c : dialogs.calls())
            texts << c.text;
        return texts.join(" | ").toStdString();
    }
    // Another adapter of the same kind at the same port (a pseudo-terminal
    // is a new device; the USB emulation has no way back after an unplug).
    bool plugInAnother() {
        if (ds2480b)
            ds2480b = std::make_unique<Ds2480bEmulator>(road.master());
        else if (passive)
            passive = std::make_unique<PassiveAdapterEmulator>(road.master());
        else
            return false;
        return true;
    }

    Route route;
    std::unique_ptr<Ds2480bEmulator> ds2480b;
    std::unique_ptr<PassiveAdapterEmulator> passive;
    Ds2490Emulator ds2490{road.master()};
    EmulatedUsbBackend usbBackend;
    std::unique_ptr<SerialPorts> serial;
    std::unique_ptr<UsbPorts> usb;
    MasterTmex tmex;
};

// The faults of an adapter, for the three real ones.
using AdapterProgramFault = AdapterProgram;

TEST_P(AdapterProgram, Vq21FoundAndReadAsItsDataFile) {
    auto collector = laySampleCollector();
    const QString id = romIdText(collector->rom());

    polling().TMTimer_Timer();
    EXPECT_TRUE(w->New_TMTimer->isActive());
    EXPECT_TRUE(flags().New_Collector);
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    EXPECT_FALSE(state().Data_Read_Failed);
    EXPECT_EQ(w->Text5->text(), id);
    EXPECT_EQ(w->ExitButton->text(), "Again");

    pressRead();
    EXPECT_EQ(w->fr_status->title(), "Status: >> Data ready");
    EXPECT_GT(collector->pageRequests(), 0);
    const GridPicture read = gridPicture(*g);
    ASSERT_GT(read.size(), 2U);
    EXPECT_TRUE(dialogs.calls().empty());

    // The bytes went through the adapter under test.
    if (ds2480b) {
        EXPECT_GT(ds2480b->bytesReceived(), 0);
    }
    if (passive) {
        EXPECT_GT(passive->bytesReceived(), 0);
    }
    if (route == Route::Usb) {
        EXPECT_GT(ds2490.commCommands(), 0);
    }

    road.bus().detachAll();
    const GridPicture file = sampleDataFileGrid();
    EXPECT_TRUE(read == file) << firstDifference(read, file);
}

// What the bus says at the first tick, through each master: the adapter
// message for a short once in the run, the bus state on the probe button.
TEST_P(AdapterProgram, BusFaultsShowTheirStateAndTheShortItsMessageOnce) {
    struct Case {
        const char* name;
        void (OneWireBus::*fault)(bool);
        int message; // 0: none
        int state;
    };
    for (const Case& c : {Case{"short", &OneWireBus::setShorted, 705, 143},
                          Case{"no presence", &OneWireBus::setNoPresence, 0, 140}}) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        w->Frm_Init(); // a new round is a new run
        w->TMTimer->stop();
        w->New_TMTimer->stop();
        (road.bus().*c.fault)(true);
        for (int i = 0; i < 3; ++i)
            polling().TMTimer_Timer();
        (road.bus().*c.fault)(false);
        if (c.message != 0) {
            ASSERT_EQ(dialogs.calls().size(), 1U);
            EXPECT_TRUE(dialogs.calls()[0].text.endsWith(app->text(c.message)))
                << dialogs.calls()[0].text.toStdString();
        } else {
            EXPECT_TRUE(dialogs.calls().empty());
        }
        EXPECT_EQ(w->Command9->text(), app->text(c.state));
        EXPECT_FALSE(w->New_TMTimer->isActive());
    }
    // The bus mended, the collector is found and read.
    dialogs.clear();
    auto collector = laySampleCollector();
    tickUntilRead();
    EXPECT_TRUE(flags().Data_Read);
    EXPECT_EQ(w->Text5->text(), romIdText(collector->rom()));
}

// A reply byte garbled on the way back (a request refused by the USB
// bridge) during the read-out: the page is asked again and the grid comes
// out whole, the program none the worse.
TEST_P(AdapterProgramFault, GarbledReplyDuringTheReadOut) {
    auto collector = laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    if (ds2480b) {
        ds2480b->garbleNextReply(0xE0);
    } else if (passive) {
        passive->garbleNextReply(0xE0);
    } else {
        ds2490.stallNextCommand();
    }
    pressRead();
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_FALSE(app->ended());
    EXPECT_FALSE(state().Data_Read_Failed);
    EXPECT_EQ(w->fr_status->title(), "Status: >> Data ready");
    EXPECT_TRUE(dialogs.calls().empty());
    const GridPicture read = gridPicture(*g);
    road.bus().detachAll();
    const GridPicture file = sampleDataFileGrid();
    EXPECT_TRUE(read == file) << firstDifference(read, file);
}

INSTANTIATE_TEST_SUITE_P(Masters, AdapterProgram,
                         ::testing::Values(Route::InProcess, Route::Ds2480b, Route::Passive, Route::Usb),
                         routeName);

// The adapter pulled out between the start and the first tick: the ticks
// judge it once, with the adapter message, and the program stays idle.
TEST_P(AdapterProgramFault, AdapterGoneAtTheFirstTickGivesItsMessageOnce) {
    unplug();
    for (int i = 0; i < 3; ++i)
        polling().TMTimer_Timer();
    ASSERT_EQ(dialogs.calls().size(), 1U);
    EXPECT_TRUE(dialogs.calls()[0].text.endsWith(app->text(706))) << dialogs.calls()[0].text.toStdString();
    EXPECT_FALSE(w->New_TMTimer->isActive());
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_FALSE(app->ended());
    EXPECT_EQ(w->ExitButton->text(), "Exit");
}

// The adapter pulled out while the ticks read a collector: no second
// message in the run, the program back to idle, and another adapter at the
// port finds and reads the collector.
TEST_P(AdapterProgramFault, AdapterUnpluggedWhilePolling) {
    auto collector = laySampleCollector();
    polling().TMTimer_Timer();
    ASSERT_TRUE(w->New_TMTimer->isActive());
    unplug();
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(flags().Data_Read);
    EXPECT_FALSE(w->New_TMTimer->isActive());
    EXPECT_EQ(w->ExitButton->text(), "Exit");
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_FALSE(app->ended());

    if (!plugInAnother()) return;
    tickUntilRead();
    EXPECT_TRUE(flags().Data_Read);
    EXPECT_EQ(w->Text5->text(), romIdText(collector->rom()));
    pressRead();
    EXPECT_EQ(w->fr_status->title(), "Status: >> Data ready");
    EXPECT_TRUE(dialogs.calls().empty());
}

// A silent serial adapter (off its cable) or a DS2490 that hangs while it
// stays plugged in: the clock button's writes fail on the device thread, the
// window's events go on meanwhile, and the failure is said once.
TEST_P(AdapterProgramFault, AdapterThatStopsAnsweringFailsTheClockButtonWhileTheWindowAnswers) {
    laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    if (ds2480b) ds2480b->setSilent(true);
    if (passive) passive->setSilent(true);
    if (route == Route::Usb) ds2490.setHung(true);
    bool windowRanDuringTheAction = false;
    QTimer::singleShot(0, w, [&] { windowRanDuringTheAction = app->jobs().busy(); });
    w->Command4->click();
    EXPECT_TRUE(windowRanDuringTheAction);
    int clockNotSet = 0;
    for (const auto& c : dialogs.calls())
        if (c.text == app->text(790)) ++clockNotSet;
    EXPECT_EQ(clockNotSet, 1);
    EXPECT_FALSE(app->jobs().busy());
    EXPECT_FALSE(app->ended());
}

// The adapter stops answering (a silent serial adapter, a DS2490 that hangs
// while it stays plugged in) while the ticks watch a collector: the user is
// told once, with a message that says what to do, not left with ticks that
// show nothing.
TEST_P(AdapterProgramFault, AdapterThatStopsAnsweringWhilePollingIsToldOnce) {
    laySampleCollector();
    polling().TMTimer_Timer();
    ASSERT_TRUE(w->New_TMTimer->isActive());
    stopAnswering();
    for (int i = 0; i < 4; ++i)
        tick();
    ASSERT_EQ(dialogs.calls().size(), 1U) << messagesText();
    EXPECT_TRUE(dialogs.calls()[0].text.endsWith(app->text(706))) << messagesText();
    EXPECT_FALSE(app->ended());
}

// The read button with the collector read and the adapter silent: the press
// ends in a message, never just in a new round with an empty grid.
TEST_P(AdapterProgramFault, ReadButtonWithTheAdapterSilentIsTold) {
    laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    ASSERT_EQ(w->ExitButton->text(), "Again");
    stopAnswering();
    pressRead();
    ASSERT_EQ(dialogs.calls().size(), 1U) << messagesText();
    EXPECT_TRUE(dialogs.calls()[0].text.endsWith(app->text(706))) << messagesText();
    // Pressed again: said again, once.
    pressRead();
    ASSERT_EQ(dialogs.calls().size(), 2U) << messagesText();
    EXPECT_TRUE(dialogs.calls()[1].text.endsWith(app->text(706))) << messagesText();
    EXPECT_FALSE(app->ended());
}

INSTANTIATE_TEST_SUITE_P(Masters, AdapterProgramFault,
                         ::testing::Values(Route::Ds2480b, Route::Passive, Route::Usb), routeName);

} // namespace
} // namespace qv::test
