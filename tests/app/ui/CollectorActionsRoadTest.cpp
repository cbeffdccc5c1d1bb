// The collector buttons of the main window on the emulated 1-Wire road: the
// clock, the note, the deletion and the polling pause, pressed as a user
// presses them, the collector's memory checked after.
#include "OneWireRoadFixture.h"

#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/Vq16kCollector.h"
#include "onewire/CollectorLink.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qv::test {
namespace {

struct ActionsRoad : OneWireRoadFixture {
    void SetUp() override {
        OneWireRoadFixture::SetUp();
        // The ticks come only from the test, also after an action's new round
        // starts the polling timer again.
        for (QTimer* t : {w->TMTimer, w->New_TMTimer})
            t->setInterval(24 * 3600 * 1000);
    }
    // The sample VQ-21 found and read by the ticks.
    std::shared_ptr<Vq21Collector> collectorShown() {
        auto c = laySampleCollector();
        tickUntilRead();
        EXPECT_TRUE(flags().Data_Read);
        return c;
    }
    // The ticks of a new round, until the collector is read again.
    void readAgain() {
        w->TMTimer->stop();
        w->New_TMTimer->stop();
        polling().TMTimer_Timer();
        tickUntilRead();
    }
    int messagesWith(int id) const {
        int n = 0;
        for (const auto& c : dialogs.calls())
            if (c.kind == ScriptedDialogs::Call::Message && c.text == app->text(id)) ++n;
        return n;
    }
    static void mouseDown(QWidget* wgt, Qt::MouseButton button) {
        const QPointF at(wgt->width() / 2.0, wgt->height() / 2.0);
        QMouseEvent e(QEvent::MouseButtonPress, at, wgt->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(wgt, &e);
    }
};

TEST_F(ActionsRoad, ClockButtonSetsTheCollectorsClockFromThePc) {
    auto c = collectorShown();
    c->setClock(12345);
    const auto now = static_cast<std::uint32_t>(nowSeconds(clock));
    ASSERT_TRUE(w->Command4->isEnabled());
    w->Command4->click();
    EXPECT_LE(c->clockSeconds() - now, 2U);
    EXPECT_TRUE(dialogs.calls().empty());
    // The next tick shows the new last clock setting.
    tick();
    EXPECT_EQ(w->Text8->text(), vb::ShortDate(clock.now().date()));

    // Taken away: the setting that could not be made is said so.
    road.bus().detachAll();
    w->Command4->click();
    EXPECT_EQ(messagesWith(790), 1);
}

TEST_F(ActionsRoad, EditedNoteIsWrittenToTheCollector) {
    auto c = collectorShown();
    const QString note = QStringLiteral("Gate 7, night");
    w->Text6->setPlainText(note);
    QKeyEvent typed(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    QCoreApplication::sendEvent(w->Text6, &typed);
    ASSERT_EQ(foreColor(w->Text6), Colour::Highlight) << "an edited note is marked unwritten";
    w->Command3->click();
    EXPECT_EQ(foreColor(w->Text6), Colour::WindowText);
    EXPECT_TRUE(dialogs.calls().empty());

    // Taken away and laid back: the note read from the collector is the new one.
    road.bus().detachAll();
    polling().New_TMTimer_Timer();
    polling().TMTimer_Timer();
    ASSERT_TRUE(w->Text6->toPlainText().isEmpty());
    road.bus().attach(c);
    readAgain();
    EXPECT_EQ(w->Text6->toPlainText(), note);
}

TEST_F(ActionsRoad, DeletionOfTheReadOutCollectorLeavesNoRecords) {
    auto c = collectorShown();
    pressRead();
    ASSERT_GT(g->Rows(), 2);
    ASSERT_TRUE(w->cmd_deletion->isEnabled());
    dialogs.answer(QStringLiteral("Yes"));
    w->cmd_deletion->click();
    ASSERT_EQ(dialogs.calls().size(), 1U) << "only the confirmation";
    EXPECT_EQ(dialogs.calls()[0].kind, ScriptedDialogs::Call::Input);
    EXPECT_TRUE(w->cmd_deletion->isEnabled());
    EXPECT_EQ(w->ExitButton->text(), app->text(113)) << "a new round";
    EXPECT_EQ(c->serviceLetters(), QStringLiteral("B"));

    // Read again: the collector counts no records, the read-out shows none.
    readAgain();
    EXPECT_EQ(state().Data_Read_Failed, false);
    EXPECT_EQ(w->Text10->text().trimmed().toInt(), 0) << w->Text10->text().toStdString();
    pressRead();
    EXPECT_EQ(g->Rows(), 1);
}

// Before asking for "Yes", the deletion says what to do when the records
// shown are not this collector's read-out: read it first.
TEST_F(ActionsRoad, NoDeletionWithoutThatCollectorsReadOutInTheGrid) {
    auto c = collectorShown();
    const auto prompts = [this] {
        return std::ranges::count_if(dialogs.calls(),
                                     [](const auto& call) { return call.kind == ScriptedDialogs::Call::Input; });
    };
    // Found, not read out.
    w->cmd_deletion->click();
    EXPECT_EQ(messagesWith(830), 1);
    EXPECT_EQ(prompts(), 0);
    EXPECT_TRUE(w->cmd_deletion->isEnabled());
    // Read out, then "Again": the same collector, its records greyed.
    pressRead();
    const int rows = g->Rows();
    ASSERT_GT(rows, 2);
    w->ExitButton->click();
    readAgain();
    w->cmd_deletion->click();
    EXPECT_EQ(messagesWith(830), 2);
    EXPECT_EQ(prompts(), 0);
    EXPECT_EQ(messagesWith(792), 0);
    // As it says: read, then delete.
    pressRead();
    dialogs.answer(QStringLiteral("Yes"));
    w->cmd_deletion->click();
    EXPECT_EQ(prompts(), 1);
    EXPECT_EQ(c->serviceLetters(), QStringLiteral("B"));
    EXPECT_EQ(messagesWith(830), 2);
}

TEST_F(ActionsRoad, ARefusedDeletionLeavesEveryRecord) {
    auto c = collectorShown();
    pressRead();
    const int rows = g->Rows();
    w->ExitButton->click();
    readAgain();
    w->cmd_deletion->click();
    EXPECT_EQ(messagesWith(830), 1);
    // The records are all still there.
    pressRead();
    EXPECT_EQ(g->Rows(), rows);
    EXPECT_TRUE(c->serviceLetters().isEmpty());
}

TEST_F(ActionsRoad, PauseOnMouseDownWithAnyButton) {
    w->TMTimer->start();
    ASSERT_TRUE(w->Command10->isEnabled());
    // A click without a mouse-down (the keyboard's) is not the pause.
    w->Command10->click();
    EXPECT_TRUE(w->TMTimer->isActive());

    mouseDown(w->Command10, Qt::RightButton);
    EXPECT_FALSE(w->TMTimer->isActive());
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_EQ(w->Command9->text(), app->text(149));
    EXPECT_EQ(foreColor(w->Text10), 0x808080U);

    mouseDown(w->Command10, Qt::MiddleButton);
    EXPECT_TRUE(w->TMTimer->isActive());
    EXPECT_TRUE(w->Command10->isEnabled());
    EXPECT_EQ(state().Step1_Done + state().Step2_Done + state().Step3_Done + state().Step4_Done, 0);
}

TEST_F(ActionsRoad, DataFileRecordsLeaveTheCollectorButtonsOff) {
    auto c = laySampleCollector();
    sampleDataFileGrid();
    ASSERT_TRUE(flags().Image_Loaded);
    for (QPushButton* b : {w->Command3, w->Command4, w->cmd_deletion})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // A new round: a collector may be served again.
    w->ExitButton->click();
    for (QPushButton* b : {w->Command3, w->Command4, w->cmd_deletion})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(ActionsRoad, OlderCollectorsIntervalLimitAndDeletionFromTheWindow) {
    const CollectorMemoryBuilder b = collectorWithRecords(40);
    const Memory_Image image = b.build();
    std::vector<std::uint8_t> ring(64 * 256);
    for (int p = 0; p < 64; ++p)
        std::copy_n(image.page(static_cast<std::size_t>(p) + 1).begin(), 256, ring.begin() + p * 256);
    Vq16kSetup s;
    s.recordCount = 40;
    s.records = ring;
    const Vq16k vq = makeVq16k(s, clock);
    for (const auto& d :
         {std::shared_ptr<OneWireDevice>(vq.clock), std::shared_ptr<OneWireDevice>(vq.memory[0]),
          std::shared_ptr<OneWireDevice>(vq.memory[1])})
        road.bus().attach(d);
    polling().TMTimer_Timer();
    ASSERT_EQ(flags().Collector_Found, 1);

    // The note: the counter shows what its write takes; that many characters
    // are written and read back, one more is refused.
    const QString note(123, QLatin1Char('n'));
    w->Text6->setPlainText(note + QLatin1Char('x'));
    EXPECT_EQ(w->NoteFrame->title(), "DataCollector note  >>   124/123  characters");
    QKeyEvent typed(QEvent::KeyRelease, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    QCoreApplication::sendEvent(w->Text6, &typed);
    w->Command3->click();
    EXPECT_EQ(messagesWith(780), 1);
    w->Text6->setPlainText(note);
    EXPECT_EQ(w->NoteFrame->title(), "DataCollector note  >>   123/123  characters");
    QCoreApplication::sendEvent(w->Text6, &typed);
    w->Command3->click();
    EXPECT_EQ(messagesWith(780), 1);
    EXPECT_EQ(foreColor(w->Text6), Colour::WindowText) << "written";
    w->Text6->clear();
    state().Step2_Done = state().Step2_Retry = 0;
    polling().TMTimer_Timer();
    EXPECT_EQ(w->Text6->toPlainText(), note) << "read back from the collector";
    dialogs.clear();

    // The interval limit typed in its box.
    ASSERT_TRUE(w->Command1->isEnabled());
    w->Text7->setText(QStringLiteral("1200"));
    w->Command1->click();
    EXPECT_EQ(vq.clock->bytes()[0x216], 1200 & 0xFF);
    EXPECT_EQ(vq.clock->bytes()[0x217], 1200 >> 8);

    // Its deletion: the time of the deletion as its last clock setting, once
    // its records are read out into the grid.
    pressRead();
    ASSERT_GT(g->Rows(), 2);
    ASSERT_FALSE(w->Text8->text().isEmpty());
    const auto now = static_cast<std::uint32_t>(nowSeconds(clock));
    w->cmd_deletion->click();
    const auto& m = vq.clock->bytes();
    const std::uint32_t set =
        m[0x211] | (m[0x212] << 8) | (m[0x213] << 16) | (static_cast<std::uint32_t>(m[0x214]) << 24);
    EXPECT_LE(set - now, 2U);
    EXPECT_TRUE(dialogs.calls().empty());
}

} // namespace
} // namespace qv::test
