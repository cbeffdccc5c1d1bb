// The USB reader through the one wiring: the program as main() runs it, with
// the emulated reader in its HID library. The window's own timers tick, its
// buttons are clicked; the reader answers as the device does.
#include "QuietPolling.h"
#include "RecordsGridFixture.h"
#include "app/ui/MainCollectorView.h"

#include "HidOnItsThread.h"
#include "core/Format.h"
#include "core/TimeConv.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "onewire/CollectorLink.h"
#include "platform/ProgramFolder.h"
#include "service/SettingsPages.h"
#include "service/ui/About_frm.h"
#include "service/ui/Service_frm.h"
#include "support/FileBytes.h"
#include "support/LoggingBeginTexts.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>

#include <thread>

namespace qv::test {
namespace {

// Every cell of the records grid: text and colours.
struct GridCell {
    QString text;
    std::uint32_t back = 0, fore = 0;
    bool operator==(const GridCell&) const = default;
};

struct ReaderProgramTest : RecordsGridFixture {
    // Settled (mutable) before the test looks at what the reader received.
    mutable HidOnItsThread hid;
    std::shared_ptr<EmulatedReader> reader = std::make_shared<EmulatedReader>();
    int samplePages = 0;

    HidLibrary* hidLibrary() override {
        // The sample night round on the reader, plugged before the program starts.
        const Memory_Image sample = sampleNightRound(&samplePages);
        reader->setCollector(sample, samplePages);
        hid.plug(reader);
        return hid.library();
    }

    // The polling ticks come only from the test.
    void started() override { quietPolling(*app); }
    void TearDown() override {
        RecordsGridFixture::TearDown();
        hid.settle();
        EXPECT_FALSE(hid.emulated().callThreads().calledFrom(std::this_thread::get_id()))
            << "a HID call came from the window's thread";
    }
    // One tick of a running window timer, as its interval ending gives it.
    static void tick(QTimer* t) {
        ASSERT_TRUE(t->isActive()) << t->objectName().toStdString();
        QTimerEvent e(t->timerId());
        QCoreApplication::sendEvent(t, &e);
    }

    // The connect timer's tick: the library is connected and the reader identified.
    void connectReader() {
        tick(w->HID_Init_Timer);
        hid.settle();
        ASSERT_TRUE(app->flags().HID_Connected);
        ASSERT_TRUE(app->flags().HidReaderPresent);
    }

    // Delivers what the reader sends, with the clock and the acknowledge
    // timer moving on, until the reader and the link are quiet.
    void runUntilQuiet(int maxSeconds = 20) {
        for (int ms = 10; ms <= maxSeconds * 1000; ms += 10) {
            clock.advanceMs(10);
            const int moved = hid.advance(10);
            if (ms % 1000 == 0 && w->Ack_Timer->isActive()) tick(w->Ack_Timer);
            if (moved == 0 && !app->state().Download_Running && !anyDownloading()) break;
        }
        hid.settle();
    }
    bool anyDownloading() const {
        for (HidHandle h = 1; h < 10; ++h)
            if (const EmulatedReader* d = hid.device(h); d && d->downloading()) return true;
        return false;
    }

    // The collector put on the reader: its header page, then the read button.
    void headerThenRead(EmulatedReader& r) {
        r.sendHeaderOnly();
        runUntilQuiet();
        ASSERT_TRUE(app->flags().New_Collector);
        ASSERT_TRUE(w->Command2->isEnabled()) << "the header counts records";
        w->Command2->click();
        runUntilQuiet();
    }

    std::vector<std::uint8_t> commands(const EmulatedReader& r) const {
        hid.settle();
        std::vector<std::uint8_t> out;
        for (const auto& c : r.received())
            out.push_back(c.cmd);
        return out;
    }
    std::size_t count(const EmulatedReader& r, std::uint8_t cmd) const {
        return static_cast<std::size_t>(std::ranges::count(commands(r), cmd));
    }
    std::size_t messagesWith(int id) const {
        std::size_t n = 0;
        for (const auto& c : dialogs.calls())
            if (c.text.contains(app->text(id))) ++n;
        return n;
    }

    std::vector<GridCell> gridCells() {
        std::vector<GridCell> cells;
        for (int r = 0; r < g->Rows(); ++r)
            for (int c = 0; c < g->Cols(); ++c) {
                g->setRow(r);
                g->setCol(c);
                cells.push_back({g->TextMatrix(r, c), g->CellBackColor(), g->CellForeColor()});
            }
        return cells;
    }
    // The grid after the same image came through a data file and the read button.
    std::vector<GridCell> gridFromDataFile(const QByteArray& file) {
        w->ExitButton->click(); // "Again": a new round
        loadAndRead(write("same_image.vqf", file));
        EXPECT_EQ(w->Command9->text(), "Ready!");
        return gridCells();
    }
};

TEST_F(ReaderProgramTest, PlugIdentifyStatusAndItsAcknowledge) {
    EXPECT_TRUE(w->HID_Init_Timer->isActive()) << "the load starts the connect timer";
    EXPECT_TRUE(w->Ack_Timer->isActive());
    connectReader();
    EXPECT_FALSE(w->HID_Init_Timer->isActive()) << "one connect only";
    EXPECT_FALSE(w->HID_Error_Timer->isActive()) << "a reader is here: no cable message";
    EXPECT_EQ(w->mnuFirmWare->text(), "&Quorivan Reader v1.23");
    // The options window shows it too, also when Info... loads it again.
    ASSERT_NE(app->aboutWindow(), nullptr);
    EXPECT_EQ(app->aboutWindow()->Text3->text(), "Quorivan Reader v1.23");
    w->menuAbout->trigger();
    EXPECT_EQ(app->aboutWindow()->Text3->text(), "Quorivan Reader v1.23");
    app->aboutWindow()->Command1->click();

    // A status poll: the collector's clock and the computer's.
    const QDateTime collectorTime(QDate(2026, 11, 12), QTime(23, 15, 0));
    reader->setCollectorClock(
        static_cast<std::uint32_t>(DateTime_To_Seconds(collectorTime.date(), collectorTime.time())));
    emit w->readerCommand(reader::Cmd_Status_Poll_A, 0);
    hid.pump();
    EXPECT_EQ(w->Text4->text(), vb::ShortDate(collectorTime.date()));
    EXPECT_EQ(w->Text3->text(), vb::LongTime(collectorTime.time()));
    EXPECT_EQ(w->Text1->text(), vb::ShortDate(clock.now().date()));
    EXPECT_EQ(w->Text2->text(), vb::LongTime(clock.now().time()));
    EXPECT_TRUE(app->state().Ack_Pending);
    // The acknowledge timer answers it once.
    tick(w->Ack_Timer);
    tick(w->Ack_Timer);
    EXPECT_EQ(count(*reader, reader::Cmd_Block_Ack), 1U);
    EXPECT_FALSE(app->state().Ack_Pending);
    EXPECT_TRUE(dialogs.calls().empty());

    // Offered to the owner only, at a new round: the owner's program, started
    // on the owner's settings, with the reader still plugged.
    writeOwnerSettings();
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(app->flags().Owner_Mode);
    connectReader();
    w->Frm_Init();
    EXPECT_TRUE(w->mnuFirmWare->isVisible());
    EXPECT_TRUE(w->mnuFirmWare->isEnabled());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(ReaderProgramTest, TheFullSampleDownloadShowsTheGridTheDataFileShows) {
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    // Paced as the USB transfer: halfway, the gauge shows the blocks so far.
    reader->setReportIntervalMs(1);
    w->Command2->click();
    for (int ms = 0; app->state().Download_Blocks < samplePages / 2 && ms < 5000; ++ms) {
        clock.advanceMs(1);
        hid.advance(1);
    }
    EXPECT_TRUE(app->state().Download_Running);
    EXPECT_EQ(w->Command9->text(), "Load!");
    EXPECT_EQ(w->Gauge1->maximum(), samplePages + 1);
    EXPECT_EQ(w->Gauge1->value(), samplePages / 2 - 1);
    saveScreenshot("reader-emulated-downloading");
    runUntilQuiet();
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_FALSE(app->state().Download_Running);
    EXPECT_EQ(w->Command9->text(), "Ready!");
    EXPECT_EQ(w->Gauge1->value(), 0);
    EXPECT_EQ(w->ExitButton->text(), "Again");
    EXPECT_EQ(g->Rows(), 230);
    EXPECT_TRUE(g->isEnabled());
    // The read request, one acknowledge per block and the last block's again.
    EXPECT_EQ(count(*reader, reader::Cmd_Read_Memory), 1U);
    EXPECT_EQ(count(*reader, reader::Cmd_Block_Ack), 2U + static_cast<std::size_t>(samplePages + 1) + 1U);
    EXPECT_EQ(count(*reader, reader::Cmd_Restart), 0U) << "no new round is asked of the reader mid-download";
    EXPECT_TRUE(dialogs.calls().empty());
    const std::vector<GridCell> viaReader = gridCells();
    saveScreenshot("reader-download");

    const std::vector<GridCell> viaFile =
        gridFromDataFile(sourceFile("resources/samples/VQ21_night_round_plain.vqf"));
    ASSERT_EQ(viaReader.size(), viaFile.size());
    for (std::size_t i = 0; i < viaFile.size(); ++i)
        ASSERT_EQ(viaReader[i], viaFile[i])
            << "row " << i / 12 << " column " << i % 12 << ": " << viaReader[i].text.toStdString() << " / "
            << viaFile[i].text.toStdString();
}

// The USB stack holds the read request's write (a hidraw write waits for its
// transfer): the window goes on answering, and the download follows once the
// write is out.
TEST_F(ReaderProgramTest, AWriteThatBlocksHoldsNeitherTheWindowNorTheDownload) {
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    ASSERT_TRUE(w->Command2->isEnabled());
    hid.emulated().stallWrites(3000);
    w->Command2->click();
    bool windowRan = false;
    QTimer::singleShot(0, w, [&] { windowRan = true; });
    w->resize(w->width() + 40, w->height() + 30);
    for (int i = 0; i < 50 && !windowRan; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(windowRan);
    EXPECT_EQ(hid.emulated().stalledWrites(), 0) << "the window ran while the write was still held";
    runUntilQuiet();
    EXPECT_EQ(hid.emulated().stalledWrites(), 1);
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(g->Rows(), 230);
    EXPECT_EQ(w->Command9->text(), "Ready!");
}

// While the failed download's message is open, the reader is swapped and the
// new one announces its collector: it is read and shown behind the box.
TEST_F(ReaderProgramTest, TheReaderIsReadWhileAMessageBoxIsOpen) {
    connectReader();
    reader->faults.badBlock = 6;
    reader->faults.badTimes = 100;
    auto next = std::make_shared<EmulatedReader>();
    next->setCollector(sampleNightRound(), samplePages);
    bool shownWhileOpen = false;
    dialogs.autoOk(false);
    dialogs.answer(MsgResult::Ok);
    dialogs.whileNextOpen([&] {
        hid.unplug(1);
        hid.plug(next);
        next->sendHeaderOnly();
        for (int ms = 0; ms < 2000 && !app->state().Read_Offered; ms += 10) {
            clock.advanceMs(10);
            hid.advance(10);
        }
        shownWhileOpen = app->flags().HidReaderPresent && app->state().Read_Offered && w->Command2->isEnabled();
    });
    headerThenRead(*reader);
    EXPECT_EQ(messagesWith(763), 1U);
    EXPECT_TRUE(shownWhileOpen) << "the new reader's header waited for the box";
    EXPECT_TRUE(dialogs.scriptDone());
    // And the new reader reads.
    w->Command2->click();
    runUntilQuiet();
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(g->Rows(), 230);
}

TEST_F(ReaderProgramTest, ASmallImageAndAHeaderPageAloneMatchTheDataFileRoad) {
    // A collector with one record page: a download of two blocks.
    const CollectorMemoryBuilder b = collectorWithRecords(9, QStringLiteral("Gate round"));
    auto small = std::make_shared<EmulatedReader>();
    small->setCollector(b.build(), 1);
    hid.unplug(1);
    hid.plug(small);
    connectReader();

    // Alone, the header page shows the collector and its note, not its records.
    small->sendHeaderOnly();
    runUntilQuiet();
    EXPECT_EQ(w->Text6->toPlainText(), "Gate round");
    EXPECT_FALSE(app->flags().Image_Loaded) << "no records came";
    EXPECT_FALSE(app->state().Download_Running);
    const QString id = w->Text5->text();
    EXPECT_EQ(id.size(), 16);
    const QStringList header{w->Text5->text(), w->Text12->text(), w->Text13->text(), w->Text15->text(),
                             w->fr_deviceid->title()};

    w->Command2->click();
    runUntilQuiet();
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(g->Rows(), 10);
    EXPECT_EQ(count(*small, reader::Cmd_Block_Ack), 2U + 2U + 1U);
    const std::vector<GridCell> viaReader = gridCells();

    const std::vector<GridCell> viaFile = gridFromDataFile(plainFile(1, b));
    EXPECT_EQ(viaReader, viaFile);
    EXPECT_EQ((QStringList{w->Text5->text(), w->Text12->text(), w->Text13->text(), w->Text15->text(),
                           w->fr_deviceid->title()}),
              header);
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(ReaderProgramTest, AnUnplugMidDownloadEndsClearlyAndTheNextReaderReads) {
    connectReader();
    reader->faults.unplugAfterBlocks = 6;
    headerThenRead(*reader);
    // The reader dropped off after the header page and five blocks.
    EXPECT_FALSE(app->flags().HidReaderPresent);
    EXPECT_FALSE(app->state().Download_Running);
    EXPECT_FALSE(app->flags().Image_Loaded);
    EXPECT_EQ(w->Gauge1->value(), 0);
    EXPECT_EQ(w->ExitButton->text(), "Exit") << "a new round, nothing shown as read";
    EXPECT_FALSE(w->Command2->isEnabled()) << "no reader to read from";
    EXPECT_EQ(messagesWith(763), 0U) << "no reader to read again from: the cable message says it";
    EXPECT_TRUE(w->HID_Error_Timer->isActive());
    EXPECT_EQ(w->HID_Error_Timer->interval(), 500) << "the cable message comes soon";

    // Another reader is plugged: it is identified and its round is read.
    auto next = std::make_shared<EmulatedReader>();
    next->setCollector(sampleNightRound(), samplePages);
    hid.plug(next);
    ASSERT_TRUE(app->flags().HidReaderPresent);
    EXPECT_FALSE(w->HID_Error_Timer->isActive());
    headerThenRead(*next);
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(g->Rows(), 230);
    EXPECT_EQ(w->Command9->text(), "Ready!");
    EXPECT_EQ(messagesWith(763), 0U);
}

TEST_F(ReaderProgramTest, AFailedDownloadOffersTheReadButtonAgainThroughThePollingTicks) {
    connectReader();
    reader->faults.badBlock = 6;
    reader->faults.badTimes = 100;
    headerThenRead(*reader);
    EXPECT_EQ(messagesWith(763), 1U);
    EXPECT_FALSE(app->flags().Image_Loaded);
    EXPECT_NE(w->Command9->text(), "Ready!");
    // The new round's polling tick hands the reader over and leaves the offer.
    ASSERT_TRUE(w->TMTimer->isActive());
    tick(w->TMTimer);
    EXPECT_TRUE(w->Command2->isEnabled()) << "the message asks to read again";
    reader->faults = ReaderFaults{};
    w->Command2->click();
    runUntilQuiet();
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(g->Rows(), 230);
}

// A reader that puts a wrong number on a block: the block is acknowledged
// (a number already stored) or asked for again (a number outside the
// download), never stored under that number; the reader then sends it under
// its own, and the download ends with every page as the collector holds it.
TEST_F(ReaderProgramTest, AWronglyNumberedBlockIsStoredOnlyUnderItsOwnNumber) {
    struct Case {
        const char* name;
        int block, announcedAs;
    };
    const Case cases[] = {{"TwelveAsEleven", 12, 11}, {"TwelveAsThreeHundred", 12, 300}, {"OneAsZero", 1, 0}};
    connectReader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(samplePages, c.block);
        reader->faults.wrongNumberBlock = c.block;
        reader->faults.announcedAs = c.announcedAs;
        headerThenRead(*reader);
        EXPECT_EQ(messagesWith(763), 0U);
        EXPECT_TRUE(app->flags().Image_Loaded);
        EXPECT_EQ(g->Rows(), 230);
        for (int p = 1; p <= samplePages; ++p)
            ASSERT_TRUE(std::ranges::equal(app->memoryImage().page(static_cast<std::size_t>(p)),
                                           reader->collector().page(static_cast<std::size_t>(p))))
                << "page " << p;
        w->ExitButton->click(); // "Again": the next case reads anew
        runUntilQuiet();
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

// The note counter shows the limit of the reader's note frame: what fits
// in one 64-byte report. That many characters are written and read back,
// one more is refused.
TEST_F(ReaderProgramTest, TheNoteCounterShowsWhatTheReadersReportTakes) {
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    ASSERT_EQ(app->readerLink()->BufferOutSize(), 64);
    ASSERT_TRUE(w->Command3->isEnabled());
    const QString fits(56, QLatin1Char('n'));
    w->Text6->setPlainText(fits + QLatin1Char('x'));
    EXPECT_EQ(w->NoteFrame->title(), "DataCollector note  >>   57/56  characters");
    w->Command3->click();
    hid.pump();
    EXPECT_EQ(messagesWith(789), 1U) << "one more is refused";
    w->Text6->setPlainText(fits);
    EXPECT_EQ(w->NoteFrame->title(), "DataCollector note  >>   56/56  characters");
    w->Command3->click();
    hid.pump();
    EXPECT_EQ(messagesWith(789), 1U);
    reader->sendHeaderOnly();
    runUntilQuiet();
    EXPECT_EQ(w->Text6->toPlainText(), fits) << "read back through the reader";
}

// The program gives a download up itself (a block bad at every try): the
// user hears it at once, not after the reader's time-outs, the collector is
// shown again with the read button, and the next read works at once.
TEST_F(ReaderProgramTest, AGivenUpDownloadIsToldAtOnceAndTheNextReadWorksAtOnce) {
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    const QString id = w->Text5->text();
    ASSERT_EQ(id.size(), 16);
    reader->faults.badBlock = 6;
    reader->faults.badTimes = 100;
    w->Command2->click();
    // Well inside the reader's wait for an acknowledge.
    const std::int64_t spent = EmulatedReader::kAckTimeoutMs / 2;
    for (int ms = 0; ms < spent; ms += 10) {
        clock.advanceMs(10);
        hid.advance(10);
    }
    EXPECT_EQ(messagesWith(763), 1U) << "told at once";
    EXPECT_FALSE(app->state().Download_Running);
    EXPECT_FALSE(anyDownloading()) << "the reader was asked for a new round";
    EXPECT_EQ(w->Text5->text(), id) << "the collector is shown again";
    EXPECT_TRUE(w->Command2->isEnabled());
    reader->faults = ReaderFaults{};
    w->Command2->click();
    for (int ms = 0; ms < spent && !app->flags().Image_Loaded; ms += 10) {
        clock.advanceMs(10);
        hid.advance(10);
    }
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(g->Rows(), 230);
    EXPECT_EQ(messagesWith(763), 1U) << "once";
}

// The reader aborts a download: the message asks to read again, and the
// collector and the read button are there for it.
TEST_F(ReaderProgramTest, AfterTheReadersAbortTheCollectorAndTheReadButtonComeBack) {
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    const QString id = w->Text5->text();
    reader->faults.stallAfterBlocks = 5;
    w->Command2->click();
    hid.pump();
    ASSERT_TRUE(app->state().Download_Running);
    reader->abortDownload();
    runUntilQuiet();
    EXPECT_EQ(messagesWith(763), 1U);
    EXPECT_EQ(w->Text5->text(), id);
    EXPECT_TRUE(app->state().Read_Offered);
    // The new round's polling tick leaves them.
    tick(w->TMTimer);
    EXPECT_EQ(w->Text5->text(), id);
    ASSERT_TRUE(w->Command2->isEnabled());
    reader->faults = ReaderFaults{};
    const std::size_t reads = count(*reader, reader::Cmd_Read_Memory);
    w->Command2->click();
    runUntilQuiet();
    EXPECT_EQ(count(*reader, reader::Cmd_Read_Memory), reads + 1);
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(g->Rows(), 230);
    EXPECT_EQ(messagesWith(763), 1U);
}

// With the reader's collector shown, a polling tick goes on: the computer's
// clock and the collector's move on, and the collector stays shown; whether
// the header came before the first tick or after it handed the reader over.
struct ReaderClocks : ReaderProgramTest {
    void clocksGoOn(bool headerFirst) {
        connectReader();
        if (!headerFirst) tick(w->TMTimer);
        reader->sendHeaderOnly();
        runUntilQuiet();
        if (headerFirst) tick(w->TMTimer);
        const QString id = w->Text5->text();
        ASSERT_EQ(id.size(), 16);
        QStringList pcTimes, collectorTimes;
        for (int second = 0; second < 3; ++second) {
            clock.advanceMs(1000);
            hid.advance(1000);
            ASSERT_TRUE(w->New_TMTimer->isActive()) << "the reader's tick runs";
            tick(w->New_TMTimer);
            hid.pump();
            pcTimes << w->Text2->text();
            collectorTimes << w->Text3->text();
        }
        EXPECT_EQ(pcTimes.removeDuplicates(), 0) << pcTimes.join(", ").toStdString();
        EXPECT_EQ(collectorTimes.removeDuplicates(), 0) << collectorTimes.join(", ").toStdString();
        EXPECT_EQ(w->Text5->text(), id);
        EXPECT_TRUE(w->Command2->isEnabled());
        EXPECT_TRUE(dialogs.calls().empty());
    }
};

TEST_F(ReaderClocks, GoOnWithAHeaderShownBeforeTheFirstTick) {
    clocksGoOn(true);
}

TEST_F(ReaderClocks, GoOnWithAHeaderShownAfterTheHandOver) {
    clocksGoOn(false);
}

// The reader unplugged during a download and plugged back: the cable
// message, the only one the unplug brings, closes when the reader is back.
TEST_F(ReaderProgramTest, TheCableMessageClosesWhenTheReaderIsBack) {
    connectReader();
    reader->faults.unplugAfterBlocks = 6;
    headerThenRead(*reader);
    ASSERT_FALSE(app->flags().HidReaderPresent);
    EXPECT_EQ(messagesWith(763), 0U);
    auto back = std::make_shared<EmulatedReader>();
    back->setCollector(sampleNightRound(), samplePages);
    dialogs.autoOk(false);
    dialogs.answer(MsgResult::Ok);
    dialogs.whileNextOpen([&] { hid.plug(back); });
    tick(w->HID_Error_Timer);
    ASSERT_EQ(messagesWith(706), 1U);
    const QString cable = dialogs.calls().back().text;
    EXPECT_TRUE(app->flags().HidReaderPresent);
    EXPECT_EQ(dialogs.closedMessages(), std::vector<QString>{cable});
    // Nothing closed when no cable message is open.
    hid.unplug(2);
    hid.plug(back);
    EXPECT_EQ(dialogs.closedMessages().size(), 1U);
}

TEST_F(ReaderProgramTest, AReadRequestThatCannotBeWrittenLeavesTheReadButtonUsable) {
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    ASSERT_TRUE(w->Command2->isEnabled());
    hid.disconnectLibrary(); // the library fails every write from now on
    w->Command2->click();
    hid.settle();
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_EQ(count(*reader, reader::Cmd_Read_Memory), 0U);
}

TEST_F(ReaderProgramTest, TheReProgrammingMenuAsksFirst) {
    connectReader();
    dialogs.autoOk(false);
    dialogs.answer(MsgResult::Cancel).answer(MsgResult::Ok);
    w->mnuFirmWare->trigger();
    EXPECT_EQ(count(*reader, reader::Cmd_Reprogram), 0U);
    w->mnuFirmWare->trigger();
    EXPECT_EQ(count(*reader, reader::Cmd_Reprogram), 1U);
    ASSERT_EQ(dialogs.calls().size(), 2U);
    EXPECT_EQ(dialogs.calls()[0].text, "Are You Soure?");
    EXPECT_EQ(dialogs.calls()[0].title, "Quorivan Reader reProgramming");
}

TEST_F(ReaderProgramTest, AgainAsksTheReaderForANewRoundThatReadsAgainAndTheUnloadLetsItGo) {
    connectReader();
    headerThenRead(*reader);
    ASSERT_EQ(w->ExitButton->text(), "Again");
    w->ExitButton->click();
    EXPECT_EQ(commands(*reader).back(), reader::Cmd_Restart);
    // The collector still on the reader is announced again, and read again.
    runUntilQuiet();
    ASSERT_TRUE(w->Command2->isEnabled());
    w->Command2->click();
    runUntilQuiet();
    EXPECT_EQ(count(*reader, reader::Cmd_Read_Memory), 2U);
    EXPECT_EQ(g->Rows(), 230);
    EXPECT_EQ(w->Command9->text(), "Ready!");

    const QString temp = write("temp.vqf", QByteArray("x"));
    w->close();
    EXPECT_EQ(commands(*reader).back(), reader::Cmd_Disconnect);
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_FALSE(app->flags().HID_Connected);
    EXPECT_FALSE(app->flags().HidReaderPresent);
}

TEST_F(ReaderProgramTest, ARestartLetsTheReaderGoAndTheNewWindowReadsThroughIt) {
    connectReader();
    ASSERT_EQ(app->changeLanguage(1), Application::StartResult::Running);
    EXPECT_EQ(commands(*reader).back(), reader::Cmd_Disconnect);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = app->mainForm();
    g = w->Tabla;
    EXPECT_FALSE(app->flags().HidReaderPresent);
    connectReader();
    headerThenRead(*reader);
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(g->Rows(), 230);
}

TEST_F(ReaderProgramTest, WithoutAReaderTheCableMessageComesOnceEachTimeItGoesMissing) {
    hid.unplug(1);
    tick(w->HID_Init_Timer);
    EXPECT_TRUE(app->flags().HID_Connected);
    EXPECT_FALSE(app->flags().HidReaderPresent);
    ASSERT_TRUE(w->HID_Error_Timer->isActive());
    EXPECT_EQ(w->HID_Error_Timer->interval(), 3000);
    for (int i = 0; i < 4; ++i)
        tick(w->HID_Error_Timer);
    ASSERT_EQ(messagesWith(706), 1U) << "once, not every 3 s over the user's work";
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith("HID's interface cable"));
    EXPECT_TRUE(w->HID_Error_Timer->isActive()) << "it goes on looking for a reader";
    const HidHandle h = hid.plug(reader);
    EXPECT_TRUE(app->flags().HidReaderPresent);
    EXPECT_FALSE(w->HID_Error_Timer->isActive());
    // Unplugged: the message once more, soon.
    hid.unplug(h);
    EXPECT_EQ(w->HID_Error_Timer->interval(), 500);
    tick(w->HID_Error_Timer);
    tick(w->HID_Error_Timer);
    EXPECT_EQ(messagesWith(706), 2U);
}

TEST_F(ReaderProgramTest, ClockAndDeletionFromTheWindowReachTheCollectorOnTheReader) {
    connectReader();
    headerThenRead(*reader);
    ASSERT_TRUE(app->flags().Image_Loaded);
    EXPECT_FALSE(w->Command3->isEnabled()) << "the downloaded records' note is no collector's";

    reader->setCollectorClock(1000);
    ASSERT_TRUE(w->Command4->isEnabled());
    w->Command4->click();
    hid.pump();
    EXPECT_EQ(count(*reader, reader::Cmd_Set_Clock), 1U);
    EXPECT_LE(reader->collectorClock() - static_cast<std::uint32_t>(nowSeconds(clock)), 2U);

    ASSERT_TRUE(w->cmd_deletion->isEnabled());
    dialogs.answer(QStringLiteral("Yes"));
    w->cmd_deletion->click();
    hid.pump();
    EXPECT_EQ(count(*reader, reader::Cmd_Service), 1U);
    EXPECT_EQ(w->ExitButton->text(), app->text(113)) << "a new round";
    EXPECT_FALSE(app->flags().Image_Loaded);
    EXPECT_EQ(messagesWith(798), 0U);

    // The reader announces its collector again by itself: no records counted,
    // the read-out shows none.
    runUntilQuiet();
    EXPECT_TRUE(w->fr_logg->title().startsWith(app->text(133) + "0000")) << w->fr_logg->title().toStdString();
    w->Command2->click();
    runUntilQuiet();
    EXPECT_EQ(g->Rows(), 1);
}

TEST_F(ReaderProgramTest, StatusAnswersFillTheServiceWindowAndItsAlarmOpensIt) {
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    ASSERT_TRUE(w->Command2->isEnabled());
    Service_frm& s = *app->serviceWindow();
    auto poll = [&] {
        emit w->readerCommand(reader::Cmd_Status_Poll_A, 0);
        hid.pump();
        tick(w->Ack_Timer);
        hid.pump();
    };
    reader->setStatusValues(0x1234, 100, 3600);
    poll();
    EXPECT_FALSE(s.txt_clock_status->text().isEmpty());
    EXPECT_EQ(s.txt_interval_limit->text().toInt(), 3600);
    EXPECT_EQ(s.txt_interval_count->text().toInt(), 100);
    EXPECT_EQ(s.btn_Repair->text(), "Test");
    EXPECT_TRUE(s.pic_exclamation_1->isHidden());
    // A limit of 60000: five answers leave the box, the sixth shows it and,
    // below version 90, opens the window.
    app->collector().Firmware_Ver = 60;
    reader->setStatusValues(0x1234, 100, 60000);
    for (int k = 0; k < 5; ++k) {
        poll();
        EXPECT_EQ(s.txt_interval_limit->text().toInt(), 3600) << k;
        EXPECT_FALSE(s.isVisible()) << k;
    }
    poll();
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.btn_Repair->text(), app->text(648));
    EXPECT_FALSE(s.pic_exclamation_1->isHidden());
}

TEST_F(ReaderProgramTest, ServiceWindowCommandsReachTheReader) {
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    ASSERT_FALSE(app->flags().Image_Loaded);
    Service_frm& s = *app->serviceWindow();
    s.showModeless(); // the VQ-21 layout with its list
    ASSERT_EQ(s.windowTitle(), app->text(600));
    // What reached the reader since `from`.
    std::size_t from = 0;
    auto sent = [&](std::uint8_t cmd) {
        hid.pump();
        std::vector<EmulatedReader::Received> out;
        for (std::size_t k = from; k < reader->received().size(); ++k)
            if (reader->received()[k].cmd == cmd) out.push_back(reader->received()[k]);
        return out;
    };
    auto fromNow = [&] {
        hid.pump();
        from = reader->received().size();
    };
    // The wait between the two settings commands passes on the test's clock.
    std::vector<std::pair<std::size_t, std::size_t>> atWait;
    app->collectorView().setWait([&](int ms) {
        atWait.emplace_back(sent(reader::Cmd_Set_Logging).size(), sent(reader::Cmd_Set_Limits).size());
        clock.advanceMs(ms);
    });

    // The settings: 0x11, a second, then 0x12 with 49 or 33 bytes.
    const QDateTime begin(QDate(2026, 12, 1), QTime(6, 30, 0));
    s.Box_Max_[0]->setText(QStringLiteral("120"));
    s.Box_Min_[0]->setText(QStringLiteral("5"));
    s.Box_Sample_rate->setText(QStringLiteral("100"));
    s.Box_Logg_Begin->setText(loggingBeginText(begin));
    for (int version : {39, 40}) {
        app->collector().Firmware_Ver = static_cast<std::int16_t>(version);
        fromNow();
        atWait.clear();
        s.Cmd_Set->click();
        EXPECT_EQ(atWait, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}})) << version;
        const auto logging = sent(reader::Cmd_Set_Logging);
        const auto limits = sent(reader::Cmd_Set_Limits);
        ASSERT_EQ(logging.size(), 1U);
        ASSERT_EQ(limits.size(), 1U);
        const StandbyBlock block = Standby_Block(100, DateTime_To_Seconds(begin.date(), begin.time()));
        EXPECT_EQ(logging[0].data, std::vector<std::uint8_t>(block.begin(), block.end()));
        const auto data = limitsCommandData(Limits_Page(s.limitBoxes()), version);
        EXPECT_EQ(limits[0].subCmd, version < 40 ? 49 : 33);
        EXPECT_EQ(limits[0].data, data);
    }

// The repair sends the interval limit of the reader's last status answer,
// clamped in the shared value; the collector then counts from it.
    struct Repair {
        std::uint32_t limit; // the collector's interval limit
        std::int32_t after;  // the shared value after the repair
        std::vector<std::uint8_t> data;
    };
    for (const Repair& r : {Repair{3600, 3600, {0x10, 0x0E, 0, 0}}, Repair{70000, 100, {0x64, 0, 0, 0}}}) {
        hid.settle();
        if (r.limit != reader->intervalLimit()) reader->setStatusValues(0, 7000, r.limit);
        emit w->readerCommand(reader::Cmd_Status_Poll_A, 0);
        hid.pump();
        fromNow();
        s.btn_Repair->click();
        const auto repair = sent(reader::Cmd_Repair);
        ASSERT_EQ(repair.size(), 1U) << r.limit;
        EXPECT_EQ(repair[0].data, r.data) << r.limit;
        EXPECT_EQ(app->collector().Counter_A, r.after);
        // Read back: the next status answer counts below the limit sent.
        emit w->readerCommand(reader::Cmd_Status_Poll_A, 0);
        hid.pump();
        EXPECT_EQ(app->collector().Counter_A, r.after) << r.limit;
        EXPECT_EQ(app->collector().Counter_B, r.after - 2) << r.limit;
    }

// The certification mode, then its standby time with the settings.
    struct Cert {
        std::int16_t version;
        std::int32_t mode;
        std::uint8_t request;
        const char* standby;
    };
    for (const Cert c : {Cert{68, 500, 3, "100"}, Cert{69, 100, 4, "3"}}) {
        fromNow();
        app->collector().Firmware_Ver = c.version;
        app->collector().Mode_Value = c.mode;
        s.cmd_tarvos->click();
        const auto service = sent(reader::Cmd_Service);
        ASSERT_EQ(service.size(), 1U);
        EXPECT_EQ(service[0].subCmd, c.request);
        EXPECT_EQ(s.Box_Sample_rate->text(), c.standby);
        const auto logging = sent(reader::Cmd_Set_Logging);
        ASSERT_EQ(logging.size(), 1U);
        EXPECT_EQ(logging[0].data[2], std::atoi(c.standby));
    }

// The output voltage, the temperature calibration, the time correction.
    fromNow();
    s.cmd_vout->click();
    ASSERT_EQ(sent(reader::Cmd_Service).size(), 1U);
    EXPECT_EQ(sent(reader::Cmd_Service)[0].subCmd, 6);
    s.cmd_TemCalibration->setEnabled(true);
    s.cmd_TemCalibration->click();
    EXPECT_EQ(sent(reader::Cmd_Temp_Calibrate).size(), 1U);
    EXPECT_FALSE(s.cmd_TemCalibration->isEnabled());
    s.cmb_TimeCorrection->setCurrentIndex(200);
    s.cmb_TimeCorrection_Click();
    ASSERT_TRUE(s.cmd_TimeCorrection->isEnabled());
    s.cmd_TimeCorrection->click();
    const auto correction = sent(reader::Cmd_Time_Correction);
    ASSERT_EQ(correction.size(), 1U);
    EXPECT_EQ(correction[0].data, std::vector<std::uint8_t>{0xC8});
    EXPECT_FALSE(s.cmd_TimeCorrection->isEnabled());
    EXPECT_EQ(messagesWith(798), 0U);
}

// The logging begin as a user leaves it, in every date form: the reader
// gets its time of day, and the collector put on the reader again shows it.
TEST_F(ReaderProgramTest, TheLoggingBeginReachesTheCollectorOnTheReaderWithItsTimeOfDay) {
    connectReader();
    app->collectorView().setWait([this](int ms) { clock.advanceMs(ms); });
    for (const LoggingBeginText& r : kLoggingBeginTexts) {
        SCOPED_TRACE(std::string(r.locale) + " " + r.text);
        QLocale::setDefault(QLocale(QLatin1String(r.locale)));
        reader->sendHeaderOnly();
        runUntilQuiet();
        ASSERT_FALSE(app->flags().Image_Loaded);
        Service_frm& s = *app->serviceWindow();
        s.Box_Max_[0]->setText(QStringLiteral("120"));
        s.Box_Min_[0]->setText(QStringLiteral("5"));
        s.Box_Sample_rate->setText(QStringLiteral("100"));
        s.Box_Logg_Begin->setText(QString::fromUtf8(r.text));
        const std::size_t from = reader->received().size();
        s.Cmd_Set->click();
        hid.pump();
        ASSERT_TRUE(dialogs.calls().empty()) << dialogs.calls()[0].text.toStdString();
        const auto& sent = reader->received();
        const auto logging = std::find_if(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end(),
                                          [](const auto& c) { return c.cmd == reader::Cmd_Set_Logging; });
        ASSERT_NE(logging, sent.end());
        ASSERT_EQ(logging->data.size(), 8U);
        EXPECT_EQ(static_cast<std::int32_t>(logging->data[4] | (logging->data[5] << 8) |
                                            (logging->data[6] << 16) |
                                            (std::uint32_t{logging->data[7]} << 24)),
                  r.seconds);
        // Read back: the collector's header through the reader.
        reader->sendHeaderOnly();
        runUntilQuiet();
        EXPECT_EQ(loggingBeginSeconds(app->serviceWindow()->Box_Logg_Begin->text()), r.seconds)
            << app->serviceWindow()->Box_Logg_Begin->text().toStdString();
        EXPECT_EQ(app->serviceWindow()->Box_Max_[0]->text(), "120");
    }
}

// The owner's program: its folder's settings name the owner.
struct OwnersReaderProgram : ReaderProgramTest {
    bool ownersFolder() const override { return true; }
};

// Every collector command the window sends through the reader changes the
// collector on it: a new download (the status button asks the reader for its
// collector again) shows what was written, in the boxes the header fills. The
// owner's program, so the owner's commands are among them.
TEST_F(OwnersReaderProgram, EveryCommandThroughTheReaderReadsBackAfterANewDownload) {
    ASSERT_TRUE(app->flags().Owner_Mode);
    connectReader();
    reader->sendHeaderOnly();
    runUntilQuiet();
    ASSERT_TRUE(w->Command2->isEnabled());
    Service_frm& s = *app->serviceWindow();
    s.showModeless(); // the VQ-21 layout with its list
    app->collectorView().setWait([&](int ms) { clock.advanceMs(ms); });
    auto newDownload = [&] {
        const std::size_t before = reader->received().size();
        w->cmd_Status->click();
        runUntilQuiet();
        ASSERT_GT(reader->received().size(), before);
        ASSERT_FALSE(w->Text5->text().isEmpty()) << "the collector announced again";
    };
    const QDateTime begin(QDate(2026, 12, 1), QTime(6, 30, 0));
    reader->setReferenceTemperature(23 * 16);

    struct Road {
        const char* what;
        std::function<void()> send;  // through the window
        std::function<void()> blank; // the boxes emptied: only the collector can fill them again
        std::function<void()> check; // after the new download
    };
    const std::vector<Road> roads = {
        {"clock",
         [&] {
             clock.advanceMs(3 * 3600 * 1000);
             w->Command4->click();
         },
         [&] {
             w->Text8->clear();
             w->Text9->clear();
         },
         [&] {
             EXPECT_EQ(w->Text8->text(), vb::ShortDate(clock.now().date()));
             EXPECT_EQ(w->Text9->text().left(5), vb::LongTime(clock.now().time()).left(5));
             EXPECT_EQ(w->Text4->text(), w->Text8->text()) << "the logger clock as set";
         }},
        {"settings 0x11 and 0x12",
         [&] {
             s.Box_Sample_rate->setText(QStringLiteral("100"));
             s.Box_Logg_Begin->setText(loggingBeginText(begin));
             s.Box_Max_[0]->setText(QStringLiteral("120"));
             s.Box_Min_[0]->setText(QStringLiteral("5"));
             s.Box_Max_[2]->setText(QStringLiteral("90"));
             s.Box_Min_[2]->setText(QStringLiteral("45"));
             s.Box_Max_[3]->setText(QStringLiteral("25"));
             s.Box_Min_[3]->setText(QStringLiteral("1"));
             s.Cmd_Set->click();
         },
         [&] {
             for (QLineEdit* e : {s.Box_Sample_rate, s.Box_Logg_Begin, s.Box_Max_[0], s.Box_Min_[0], s.Box_Max_[2],
                                  s.Box_Min_[2], s.Box_Max_[3], s.Box_Min_[3]})
                 e->setText(QStringLiteral("x"));
         },
         [&] {
             EXPECT_EQ(s.Box_Sample_rate->text(), "100");
             EXPECT_EQ(s.Box_Logg_Begin->text(), loggingBeginText(begin));
             const QStringList limits = {s.Box_Max_[0]->text(), s.Box_Min_[0]->text(), s.Box_Max_[2]->text(),
                                         s.Box_Min_[2]->text(), s.Box_Max_[3]->text(), s.Box_Min_[3]->text()};
             EXPECT_EQ(limits, (QStringList{"120", "5", "90", "45", "25", "1"}));
             EXPECT_EQ(app->collector().Limit_Round_Max, 90 * 60);
         }},
        {"note",
         [&] {
             w->Text6->setPlainText(QStringLiteral("Gate 4 checked twice"));
             w->Command3->click();
         },
         [&] { w->Text6->clear(); },
         [&] { EXPECT_EQ(w->Text6->toPlainText(), "Gate 4 checked twice"); }},
        {"temperature calibration",
         [&] {
             ASSERT_TRUE(s.cmd_TemCalibration->isEnabled());
             s.cmd_TemCalibration->click();
         },
         [&] { w->Text15->clear(); },
         [&] {
             EXPECT_EQ(w->Text15->text().left(2), "23") << "the reader's temperature";
             EXPECT_TRUE(s.cmd_TemCalibration->isEnabled()) << "a collector shown again can be calibrated again";
         }},
        {"time correction",
         [&] {
             s.cmb_TimeCorrection->setCurrentIndex(3);
             s.cmb_TimeCorrection_Click();
             s.cmd_TimeCorrection->click();
         },
         [&] { s.cmb_TimeCorrection->setCurrentIndex(0); },
         [&] {
             EXPECT_EQ(s.cmb_TimeCorrection->currentIndex(), 3);
             EXPECT_EQ(app->collector().Service_Flag2, 3);
         }},
        {"mechanical status (the owner's deletion prompt)",
         [&] {
             dialogs.answer(w->Text5->text().left(16));
             dialogs.answer(QStringLiteral("1500 / 100"));
             w->cmd_deletion->click();
         },
         [] {},
         [&] {
             EXPECT_EQ(w->mnuMechStat->text(), app->text(161) + "1500 / 100 max.");
             EXPECT_TRUE(w->mnuMechStat->isEnabled());
             hid.settle();
             for (const auto& r : reader->received())
                 EXPECT_FALSE(r.cmd == reader::Cmd_Service && (r.subCmd == 1 || r.subCmd == 2 || r.subCmd == 5))
                     << "nothing deleted";
         }},
        {"certification mode on", [&] { s.cmd_tarvos->click(); }, [] {},
         [&] {
             EXPECT_GE(app->collector().Mode_Value, 100);
             EXPECT_EQ(s.cmd_tarvos->text(), "min.");
             EXPECT_EQ(s.Box_Sample_rate->text(), "100");
         }},
        {"certification mode off", [&] { s.cmd_tarvos->click(); }, [] {},
         [&] {
             EXPECT_LT(app->collector().Mode_Value, 100);
             EXPECT_EQ(s.cmd_tarvos->text(), "tarvos");
             EXPECT_EQ(s.Box_Sample_rate->text(), "3");
         }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        r.send();
        runUntilQuiet();
        r.blank();
        newDownload();
        r.check();
    }
    for (const auto& c : dialogs.calls())
        EXPECT_NE(c.kind, ScriptedDialogs::Call::Message) << c.text.toStdString();
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// With [Default Files] Log_file set, a download through the reader saves its
// records unasked, then sets the collector's clock and erases its records
// through the reader; records from a data file are saved and nothing is sent.
struct ReaderAutomaticCsv : ReaderProgramTest {
    // What reached the reader after the first `from` commands.
    std::vector<std::pair<int, int>> sentSince(std::size_t from) const {
        hid.settle();
        std::vector<std::pair<int, int>> out;
        for (std::size_t i = from; i < reader->received().size(); ++i)
            out.emplace_back(reader->received()[i].cmd, reader->received()[i].subCmd);
        return out;
    }
    static bool holds(const std::vector<std::pair<int, int>>& sent, int cmd) {
        return std::ranges::any_of(sent, [cmd](const auto& c) { return c.first == cmd; });
    }
    // The lines after the column heads: one per record.
    static qsizetype recordLines(const QByteArray& csv) {
        const qsizetype heads = csv.indexOf("\r\nDate : ");
        return heads < 0 ? -1 : csv.mid(heads + 2).count("\r\n") - 1;
    }
    QString savedFile() const { return folder.filePath("night_" + w->Text5->text().left(16) + ".csv"); }
};

TEST_F(ReaderAutomaticCsv, DownloadSavesThenSetsTheClockAndErasesThroughTheReader) {
    connectReader();
    app->state().Log_File = QStringLiteral("night.csv");
    headerThenRead(*reader);
    hid.pump();
    // The reader erased its collector and announced it again: shown with no records.
    EXPECT_TRUE(w->fr_logg->title().startsWith(app->text(133) + "0000")) << w->fr_logg->title().toStdString();
    const QByteArray csv = fileBytes(savedFile());
    EXPECT_EQ(recordLines(csv), 229);
    EXPECT_TRUE(csv.startsWith("AF> ")) << "the records came through the memory image";
    // After the read request and its acknowledges: the clock, then command 5 / 1.
    std::vector<std::pair<int, int>> tail;
    for (const auto& c : sentSince(0))
        if (c.first == reader::Cmd_Set_Clock || c.first == reader::Cmd_Service) tail.push_back(c);
    EXPECT_EQ(tail, (std::vector<std::pair<int, int>>{{reader::Cmd_Set_Clock, 0}, {reader::Cmd_Service, 1}}));
    EXPECT_LE(reader->collectorClock() - static_cast<std::uint32_t>(nowSeconds(clock)), 2U);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(w->Command9->text(), "Ready!");

    // The saved records stay in the grid beside the erased collector.
    EXPECT_EQ(g->Rows(), 230);

    // The menu's save once the reader is gone sends nothing; the records
    // shown are no longer this collector's, so they are not saved as its own.
    hid.unplug(1);
    ASSERT_FALSE(app->flags().HidReaderPresent);
    const std::size_t before = reader->received().size();
    ASSERT_TRUE(QFile::remove(savedFile()));
    w->menu_Adat_Save_CSV->trigger();
    EXPECT_FALSE(QFileInfo::exists(savedFile()));
    EXPECT_TRUE(sentSince(before).empty());
}

TEST_F(ReaderAutomaticCsv, DataFileRecordsAreSavedAndNothingGoesToTheReader) {
    connectReader();
    app->state().Log_File = QStringLiteral("night.csv");
    const std::size_t before = reader->received().size();
    readSample();
    hid.pump();
    EXPECT_TRUE(QFileInfo::exists(savedFile())) << savedFile().toStdString();
    const auto sent = sentSince(before);
    EXPECT_FALSE(holds(sent, reader::Cmd_Set_Clock));
    EXPECT_FALSE(holds(sent, reader::Cmd_Service));
    EXPECT_TRUE(dialogs.calls().empty());
}

} // namespace
} // namespace qv::test
