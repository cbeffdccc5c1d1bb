// The 1-Wire road end to end: collectors and buttons laid on the emulated
// probe, found by the polling ticks, read with the read button.
#include "OneWireRoadFixture.h"

#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/ThermoPoint.h"
#include "emulator/Vq16kCollector.h"
#include "register/ui/Lajstrom_frm.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "app/ui/WinColors.h"

namespace qv::test {
namespace {

using OneWireRoad = OneWireRoadFixture;

TEST_F(OneWireRoad, Vq21FoundShownAndReadAsItsDataFile) {
    auto collector = laySampleCollector();
    const QString id = romIdText(collector->rom());

    // The 1-Wire tick finds it and hands it to the VQ-21 tick.
    polling().TMTimer_Timer();
    EXPECT_TRUE(w->New_TMTimer->isActive());
    EXPECT_FALSE(w->TMTimer->isActive());
    EXPECT_TRUE(flags().New_Collector);
    EXPECT_FALSE(w->fr_mode->isVisibleTo(w));
    EXPECT_TRUE(w->fr_total->isVisibleTo(w));
    EXPECT_EQ(w->Command9->text(), "Ready!");

    // The VQ-21 tick reads it once: displays filled, ready to read.
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    EXPECT_FALSE(state().Data_Read_Failed);
    EXPECT_EQ(w->Text5->text(), id);
    EXPECT_EQ(w->Text1->text(), "13/11/2026");
    EXPECT_FALSE(w->Text2->text().isEmpty());
    EXPECT_EQ(w->Text4->text(), "13/11/2026");
    EXPECT_FALSE(w->Text3->text().isEmpty());
    EXPECT_FALSE(w->Text8->text().isEmpty());
    EXPECT_FALSE(w->Text6->toPlainText().isEmpty());
    EXPECT_TRUE(w->Text13->text().endsWith(" V")) << w->Text13->text().toStdString();
    EXPECT_FALSE(w->Text15->text().isEmpty());
    EXPECT_EQ(w->fr_lastset->title(), "Last Logger Clock Setting");
    EXPECT_EQ(w->ExitButton->text(), "Again");
    EXPECT_TRUE(w->Command2->isEnabled());

    // The read-out, page by page through the mailbox.
    pressRead();
    EXPECT_EQ(w->fr_status->title(), "Status: >> Data ready");
    EXPECT_GT(collector->pageRequests(), 0);
    const GridPicture read = gridPicture(*g);
    ASSERT_GT(read.size(), 2U);
    EXPECT_TRUE(dialogs.calls().empty());

    // The same memory through a data file gives the same grid, cell for cell.
    road.bus().detachAll();
    const GridPicture file = sampleDataFileGrid();
    EXPECT_TRUE(read == file) << firstDifference(read, file);
}

TEST_F(OneWireRoad, CollectorTakenAwayReturnsToIdle) {
    auto collector = laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    road.bus().detachAll();
    // The next pass misses it, looks for it and gives the bus back to the 1-Wire tick.
    polling().New_TMTimer_Timer();
    EXPECT_TRUE(w->TMTimer->isActive());
    EXPECT_FALSE(w->New_TMTimer->isActive());
    polling().TMTimer_Timer();
    EXPECT_EQ(w->Command9->text(), "Empty!");
    for (QLineEdit* e : {w->Text3, w->Text4, w->Text5, w->Text8, w->Text9, w->Text13, w->Text15})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_TRUE(w->Text6->toPlainText().isEmpty());
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_EQ(state().Step2_Retry + state().Step3_Retry + state().Step4_Retry, 0);
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(OneWireRoad, Vq16kFoundShownAndReadWhole) {
    const CollectorMemoryBuilder b = collectorWithRecords(40);
    const Memory_Image image = b.build();
    std::vector<std::uint8_t> ring(64 * 256);
    for (int p = 0; p < 64; ++p)
        std::copy_n(image.page(static_cast<std::size_t>(p) + 1).begin(), 256, ring.begin() + p * 256);
    Vq16kSetup s;
    s.recordCount = 40;
    s.note = QStringLiteral("Old round");
    s.records = ring;
    const Vq16k vq = makeVq16k(s, clock);
    for (const auto& d :
         {std::shared_ptr<OneWireDevice>(vq.clock), std::shared_ptr<OneWireDevice>(vq.memory[0]),
          std::shared_ptr<OneWireDevice>(vq.memory[1])})
        road.bus().attach(d);

    polling().TMTimer_Timer();
    EXPECT_FALSE(w->New_TMTimer->isActive()); // served by the 1-Wire tick itself
    EXPECT_EQ(flags().Collector_Found, 1);
    EXPECT_EQ(state().Memory_Found, 1);
    EXPECT_EQ(w->Text5->text(), romIdText(vq.clock->rom()));
    EXPECT_EQ(w->Text10->text(), " 00040");
    EXPECT_EQ(w->Text14->text(), "  1");
    EXPECT_EQ(w->Text6->toPlainText(), "Old round");
    EXPECT_EQ(state().Step3_Retry, 6);
    EXPECT_TRUE(w->Command2->isEnabled());

    pressRead();
    EXPECT_EQ(w->fr_status->title(), "Status: >> Data ready");
    ASSERT_EQ(g->Rows(), 1025);
    const QString checkpoint = romIdText(CollectorMemoryBuilder::makeRom(0x01, 0x0000'00AB'CDEFULL));
    int touches = 0;
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 4).contains(checkpoint)) ++touches;
    EXPECT_EQ(touches, 40) << g->TextMatrix(1, 3).toStdString() << "|" << g->TextMatrix(1, 4).toStdString()
                           << "|" << g->TextMatrix(2, 4).toStdString();
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(OneWireRoad, Vq16kPagesThatCannotBeReadEndTheReadOut) {
    enum class Trouble { SecondMemoryMissing, AlarmingBus };
    for (const Trouble trouble : {Trouble::SecondMemoryMissing, Trouble::AlarmingBus}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        road.bus().detachAll();
        road.bus().setAlarmingPresence(false);
        dialogs.clear();
        Vq16kSetup s;
        s.recordCount = 16;
        const Vq16k vq = makeVq16k(s, clock);
        road.bus().attach(vq.clock);
        road.bus().attach(vq.memory[0]);
        if (trouble != Trouble::SecondMemoryMissing) road.bus().attach(vq.memory[1]);
        polling().TMTimer_Timer();
        ASSERT_TRUE(w->Command2->isEnabled());
        if (trouble == Trouble::AlarmingBus) road.bus().setAlarmingPresence(true);
        pressRead();
        ASSERT_EQ(dialogs.calls().size(), 1U);
        EXPECT_EQ(dialogs.calls()[0].text, app->text(770));
        EXPECT_EQ(g->Rows(), 1);
        EXPECT_EQ(state().Memory_Found, 0);
        EXPECT_NE(w->fr_status->title(), "Status: >> Data ready");
    }
    road.bus().setAlarmingPresence(false);
}

TEST_F(OneWireRoad, CheckpointButtonIsOfferedForTheRegister) {
    const RomBytes rom = CollectorMemoryBuilder::makeRom(0x01, 0x0000'00AB'CDEFULL);
    road.bus().attach(std::make_shared<OneWireDevice>(rom, clock));
    polling().TMTimer_Timer();
    Lajstrom_frm& l = app->registerWindows()->lajstrom();
    EXPECT_EQ(l.Gyariszam->text(), romIdText(rom));
    EXPECT_FALSE(l.Sorszam->text().isEmpty());
    EXPECT_EQ(app->registerState().Entlist_Hold, 0);
    // Taken away: the window keeps what it shows.
    road.bus().detachAll();
    polling().TMTimer_Timer();
    EXPECT_EQ(l.Gyariszam->text(), romIdText(rom));
    EXPECT_TRUE(w->Text5->text().isEmpty());
}

TEST_F(OneWireRoad, ThermoPointMeasuredOfferedAndItsLimitsSet) {
    struct Case {
        std::uint8_t family;
        bool limitsWritten;
    };
    for (const Case c : {Case{0x28, true}, Case{0x10, false}}) {
        road.bus().detachAll();
        const RomBytes rom = CollectorMemoryBuilder::makeRom(c.family, 0x0000'0012'3456ULL);
        auto t = std::make_shared<ThermoPoint>(rom, clock);
        t->setTemperature(21.5);
        road.bus().attach(t);
        polling().TMTimer_Timer();
        EXPECT_TRUE(w->Text11->text().contains("21.5")) << w->Text11->text().toStdString();
        Lajstrom_frm& l = app->registerWindows()->lajstrom();
        EXPECT_TRUE(l.Text1->text().contains("21.5")) << l.Text1->text().toStdString();
        EXPECT_EQ(l.Gyariszam->text(), romIdText(rom));
        EXPECT_EQ(t->eepromTH() == 0x7D && t->eepromTL() == 0xC9, c.limitsWritten) << int(c.family);
    }
    // Taken away: the temperature box empties on grey.
    road.bus().detachAll();
    polling().TMTimer_Timer();
    EXPECT_TRUE(w->Text11->text().isEmpty());
    EXPECT_EQ(backColor(w->Text11), 0xE0E0E0U);
}

TEST_F(OneWireRoad, ButtonOnTheProbeCancelsAnotherWindowsOffer) {
    app->registerState().Entlist_Pending = true;
    app->registerState().Other_ROM = QStringLiteral("0000000000000001");
    app->registerState().Other_Found = 1;
    road.bus().attach(std::make_shared<OneWireDevice>(CollectorMemoryBuilder::makeRom(0x01, 0x77ULL), clock));
    polling().TMTimer_Timer();
    EXPECT_FALSE(app->registerState().Entlist_Pending);
    EXPECT_EQ(app->registerState().Other_Found, 0);
    EXPECT_TRUE(app->registerWindows()->lajstrom().Gyariszam->text().isEmpty());
}

TEST_F(OneWireRoad, ButtonOfferedFromADataFilesRecordReachesTheRegisterWindow) {
    sampleDataFileGrid();
    ASSERT_TRUE(flags().Image_Loaded);
    // As a double-click on a record row offers its button.
    RegisterState& reg = app->registerState();
    reg.Other_ROM = romIdText(CollectorMemoryBuilder::makeRom(0x01, 0x0000'0099'1234ULL));
    reg.Entlist_Pending = true;
    reg.Other_Found = 1;
    reg.Entlist_Hold = 1;
    polling().New_TMTimer_Timer();
    Lajstrom_frm& l = app->registerWindows()->lajstrom();
    EXPECT_EQ(l.Gyariszam->text(), reg.Other_ROM);
    EXPECT_FALSE(l.Sorszam->text().isEmpty());
    EXPECT_TRUE(l.Command1->isEnabled());
    EXPECT_EQ(w->Command9->text(), "Empty!"); // a data file shown, no reader
}

TEST_F(OneWireRoad, AdapterMessageOncePerRun) {
    road.bus().setShorted(true);
    for (int i = 0; i < 3; ++i)
        polling().TMTimer_Timer();
    ASSERT_EQ(dialogs.calls().size(), 1U);
    EXPECT_TRUE(dialogs.calls()[0].text.endsWith(app->text(705))) << dialogs.calls()[0].text.toStdString();
    EXPECT_EQ(w->Command9->text(), "Closed!");
    // A new round is a new run.
    w->Frm_Init();
    w->TMTimer->stop();
    polling().TMTimer_Timer();
    EXPECT_EQ(dialogs.calls().size(), 2U);
}

TEST_F(OneWireRoad, ReadWithNoCollectorKeepsTheProgram) {
    ASSERT_EQ(w->ExitButton->text(), "Exit");
    w->Command2->setEnabled(true);
    pressRead();
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_FALSE(app->ended());
    ASSERT_EQ(dialogs.calls().size(), 1U);
    EXPECT_EQ(dialogs.calls()[0].text, app->text(771));
}

TEST_F(OneWireRoad, PageThatNeverComesEndsTheReadOutShowingNothing) {
    auto collector = laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    collector->setReplyNeverReady(true);
    pressRead();
    ASSERT_EQ(dialogs.calls().size(), 1U);
    EXPECT_EQ(dialogs.calls()[0].text, app->text(770));
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_NE(w->fr_status->title(), "Status: >> Data ready");
    EXPECT_FALSE(w->isUnloaded());
    // Back to the idle state: the 1-Wire tick looks for the collector again.
    EXPECT_FALSE(flags().New_Collector);
    EXPECT_FALSE(flags().Data_Read);
}

TEST_F(OneWireRoad, FailedFullReadIsNotAReadAndTheUserHearsHowToStartOver) {
    auto collector = laySampleCollector();
    // The status block's ring section no longer checks.
    const std::uint8_t sound = collector->memory(0xE2);
    collector->poke(0xE2, static_cast<std::uint8_t>(sound ^ 0x40));
    polling().TMTimer_Timer();
    polling().New_TMTimer_Timer();
    EXPECT_FALSE(flags().Data_Read);
    EXPECT_TRUE(state().Data_Read_Failed);
    EXPECT_EQ(state().Step4_Retry, 5);
    ASSERT_EQ(dialogs.calls().size(), 1U);
    EXPECT_EQ(dialogs.calls()[0].text, app->text(831));
    // Nor does a later pass, whose full read has no tries left, make it one;
    // it says nothing more.
    polling().New_TMTimer_Timer();
    EXPECT_FALSE(flags().Data_Read);
    EXPECT_NE(w->ExitButton->text(), "Again");
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_EQ(dialogs.calls().size(), 1U);

    // As the message says: lifted off the probe and laid on again, the
    // collector (sound by now) is read.
    road.bus().detachAll();
    for (int i = 0; i < 3; ++i)
        tick();
    collector->poke(0xE2, sound);
    road.bus().attach(collector);
    tickUntilRead();
    EXPECT_TRUE(flags().Data_Read);
    EXPECT_EQ(w->ExitButton->text(), "Again");
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_EQ(dialogs.calls().size(), 1U);
}

TEST_F(OneWireRoad, StatusButtonSendsTheStatusCommandAndStartsANewRound) {
    auto collector = laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    ASSERT_TRUE(w->cmd_Status->isEnabled());
    w->cmd_Status->click();
    EXPECT_EQ(collector->serviceLetters(), "T");
    EXPECT_EQ(w->ExitButton->text(), "Exit"); // the new round
    EXPECT_FALSE(w->isUnloaded());
}

TEST_F(OneWireRoad, WithAReaderPresentTheTicksAskItForStatus) {
    // The ticks' own part, its reader commands recorded.
    std::vector<std::pair<int, int>> sent;
    OneWirePolling p({app->collectorView(), w, flags(), state(), app->collector(), app->registerState(),
                      app->rawRecords(), app->oneWire(), road.tmex(), dialogs, app->texts(), clock,
                      app->jobs(), [&sent](int c, int s) { sent.emplace_back(c, s); }, nullptr, nullptr});
    flags().PortType = 7;
    flags().HidReaderPresent = true;
    for (const bool download : {false, true}) {
        sent.clear();
        state().Download_Running = download;
        // One tick in each of two seconds that follow: 0x0B in the even one, 0x0A in the odd.
        p.TMTimer_Timer();
        road.bus().idle(1'000'000);
        p.New_TMTimer_Timer();
        if (download) {
            EXPECT_TRUE(sent.empty());
        } else {
            const bool even = clock.now().time().second() % 2 == 0; // the second tick's
            ASSERT_EQ(sent.size(), 2U);
            EXPECT_EQ(sent[0].first, even ? 0x0A : 0x0B);
            EXPECT_EQ(sent[1].first, even ? 0x0B : 0x0A);
        }
        EXPECT_EQ(w->Command9->text(), "USB_HID");
        // A present reader is served by the VQ-21 tick.
        EXPECT_TRUE(w->New_TMTimer->isActive());
        w->New_TMTimer->stop();
    }
    state().Download_Running = false;
    sent.clear();
    p.cmd_Status_Click();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0], std::make_pair(5, 0));
    flags().HidReaderPresent = false;
}

TEST_F(OneWireRoad, StatusButtonWithTheCollectorGoneSendsNothingAndKeepsTheProgram) {
    auto collector = laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    road.bus().detachAll();
    w->cmd_Status->click();
    EXPECT_TRUE(collector->serviceLetters().isEmpty());
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_FALSE(app->ended());
    EXPECT_FALSE(flags().Data_Read);
    // Without a completed read-out the button does nothing.
    w->cmd_Status->click();
    EXPECT_TRUE(dialogs.calls().empty());
}

} // namespace
} // namespace qv::test
