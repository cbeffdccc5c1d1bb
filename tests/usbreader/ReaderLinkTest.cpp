/*
 * Drives ReaderLink against the fixture's emulated reader. A test plugs a reader, runs start() for
 * the window's load and connect tick, and sends commands with HID_Send_Command. It then delivers
 * reports with pump or runUntilQuiet and checks the flags, the RecordingView fields, the scripted
 * dialogs and the commands the reader received. The suites cover identifying the reader, status
 * and touch answers, whole downloads, downloads broken by reader faults or malformed starts, and
 * the paced emulated library. Messages are found by id, because the fixture's text function turns
 * an id into "#id".
 */
#include "ReaderLinkFixture.h"

#include "core/Colours.h"
#include "core/Crc.h"
#include "core/HeaderLayout.h"
#include "core/TimeConv.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "datafile/DataFileLoader.h"

#include <QFile>

namespace qv::test {
namespace {

// These are the ids messagesWith looks for: the cable message shown while no reader is accepted,
// and the message a failed download raises.
constexpr int kCableMissing = 706;
constexpr int kDownloadFailed = 763;

using ReaderConnection = ReaderLinkFixture;

TEST_F(ReaderConnection, PlugIdentifiesTheReaderAndSizesTheBuffers) {
    const HidHandle h = plugReader(std::make_shared<EmulatedReader>());
    start();
    EXPECT_TRUE(flags.HID_Connected);
    EXPECT_FALSE(view.initTimerRunning) << "one connect, no second attempt";
    EXPECT_TRUE(flags.HidReaderPresent);
    EXPECT_EQ(link.HID_Handle(), h);
    EXPECT_EQ(link.BufferInSize(), 64);
    EXPECT_EQ(link.BufferOutSize(), 64);
    EXPECT_EQ(view.errorTimerMs, 0) << "the cable message stops";
    EXPECT_EQ(view.version, QStringLiteral("Quorivan Reader v1.23"));

    // A second plug event of the same reader sizes the buffers again.
    link.OnPlugged(h);
    EXPECT_TRUE(flags.HidReaderPresent);
    // BufferOut is 65 bytes, 64 plus the report ID byte at index 0, and keeps that size after a
    // repeated plug event.
    EXPECT_EQ(link.BufferOut().size(), 65U);
}

TEST_F(ReaderConnection, AnotherProductWithTheSameIdsIsNotAccepted) {
    EmulatedReader::Identity stick;
    stick.productName = QStringLiteral("Quorivan Reader "); // the name decides, exactly
    plugReader(std::make_shared<EmulatedReader>(stick));
    start();
    EXPECT_FALSE(flags.HidReaderPresent);
    // A refused device leaves the error timer at 3000 ms. Its tick then shows message 706 once,
    // with the title passed to the link's constructor.
    EXPECT_EQ(view.errorTimerMs, 3000);

    link.HID_Error_Timer_Timer();
    ASSERT_EQ(dialogs.calls().size(), 1U);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("QVReader#706"));
    EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.calls()[0].title, QStringLiteral("VQ-21/TV"));
    EXPECT_EQ(link.HID_Send_Command(reader::Cmd_Status_Poll_A, 0), ReaderLink::SendResult::NoReader);
}

TEST_F(ReaderConnection, UnplugOfTheReaderBringsTheCableMessageBack) {
    const HidHandle h = plugReader(std::make_shared<EmulatedReader>());
    EmulatedReader::Identity other;
    other.productName = QStringLiteral("Air sensor");
    const HidHandle o = hid.plug(std::make_shared<EmulatedReader>(other));
    start();
    hid.unplug(o);
    EXPECT_TRUE(flags.HidReaderPresent) << "another device's unplug changes nothing";
    hid.unplug(h);
    EXPECT_FALSE(flags.HidReaderPresent);
    // Losing the reader arms the error timer at 500 ms, so the cable message comes soon. Once the
    // first tick has shown it, the timer goes back to 3000 ms.
    EXPECT_EQ(view.errorTimerMs, 500);
    link.HID_Error_Timer_Timer();
    EXPECT_EQ(view.errorTimerMs, 3000);
    EXPECT_EQ(messagesWith(kCableMissing), 1U);

    // Plugged again: accepted, and the message stops.
    plugReader(std::make_shared<EmulatedReader>());
    // The plug event alone accepts the new reader; start() is not run again.
    EXPECT_TRUE(flags.HidReaderPresent);
    EXPECT_EQ(view.errorTimerMs, 0);
}

TEST_F(ReaderConnection, ReprogrammingAsksFirstAndNeedsAReader) {
    link.mnuFirmWare_Click();
    EXPECT_TRUE(dialogs.calls().empty()) << "no reader: nothing at all";

    plugReader(std::make_shared<EmulatedReader>());
    start();
    // Cancel on the question sends nothing, while Ok sends one Cmd_Reprogram with no data.
    dialogs.answer(MsgResult::Cancel);
    link.mnuFirmWare_Click();
    EXPECT_TRUE(commandsOf(reader::Cmd_Reprogram).empty());
    dialogs.answer(MsgResult::Ok);
    link.mnuFirmWare_Click();
    ASSERT_EQ(commandsOf(reader::Cmd_Reprogram).size(), 1U);
    EXPECT_TRUE(commandsOf(reader::Cmd_Reprogram)[0].data.empty());
    const auto& ask = dialogs.calls().back();
    EXPECT_EQ(ask.text, QStringLiteral("Are You Soure?"));
    EXPECT_EQ(ask.title, QStringLiteral("Quorivan Reader reProgramming"));
    EXPECT_EQ(ask.buttons, MsgButtons::OkCancel);
}

TEST_F(ReaderConnection, ACommandTooLongForTheReportIsRefused) {
    plugReader(std::make_shared<EmulatedReader>());
    start();
    const std::vector<std::uint8_t> note(64, 'x');
    // Sixty-four data bytes need a 71-byte report, more than the 65 the link writes, so the whole
    // command is refused. Twenty bytes fit and reach the reader unchanged.
    EXPECT_EQ(link.HID_Send_Command(reader::Cmd_Write_Note, 64, note), ReaderLink::SendResult::TooLong);
    EXPECT_TRUE(reader->received().empty());
    const std::vector<std::uint8_t> shortNote(20, 'x');
    EXPECT_EQ(link.HID_Send_Command(reader::Cmd_Write_Note, 20, shortNote), ReaderLink::SendResult::Sent);
    ASSERT_EQ(reader->received().size(), 1U);
    EXPECT_EQ(reader->received()[0].data, shortNote);
}

using ReaderAnswers = ReaderLinkFixture;

TEST_F(ReaderAnswers, StatusShowsTheClocksAndLeavesAnAcknowledgePending) {
    auto r = std::make_shared<EmulatedReader>();
    // 2026-07-01 12:00:00 standard time: summer time shows 13:00.
    r->setCollectorClock(
        static_cast<std::uint32_t>(QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
    // Going by the view fields below, the arguments are the status word, the counter and the
    // limit. 0x2A1B prints as 1B2A, low byte first.
    r->setStatusValues(0x2A1B, 120, 3600);
    plugReader(r);
    start();
    values.Firmware_Ver = 80;
    link.HID_Send_Command(reader::Cmd_Status_Poll_B, 0);
    pump();
    EXPECT_EQ(view.clockStatus, QStringLiteral("1B2A"));
    EXPECT_EQ(view.clocks[1], QStringLiteral("13:00:00"));
    EXPECT_EQ(view.limitText, QStringLiteral("3600"));
    EXPECT_EQ(view.countText, QStringLiteral("120"));
    EXPECT_EQ(view.repair, QStringLiteral("Test"));
    // A status answer leaves one acknowledge owed. The next ack timer tick sends it as
    // Cmd_Block_Ack with sub-command 0 and clears it.
    EXPECT_TRUE(link.AckPending());

    ackTimer();
    ASSERT_EQ(commandsOf(reader::Cmd_Block_Ack).size(), 1U);
    EXPECT_EQ(commandsOf(reader::Cmd_Block_Ack)[0].subCmd, 0);
    EXPECT_FALSE(link.AckPending());
    ackTimer();
    EXPECT_EQ(commandsOf(reader::Cmd_Block_Ack).size(), 1U) << "one acknowledge per pending";
}

TEST_F(ReaderAnswers, AnOverLimitCounterShowsOnTheSixthAnswerInARow) {
    auto r = std::make_shared<EmulatedReader>();
    r->setStatusValues(0, 10, 60000);
    plugReader(r);
    start();
    values.Firmware_Ver = 80;
    // readButton and limitText are set by hand so the test can see which answer first overwrites
    // the limit text.
    view.readButton = true;
    view.limitText = QStringLiteral("1234");
    // Five answers in a row with these values change nothing visible. The sixth paints the limit
    // red and shows message 648, the exclamation and the service view once.
    for (int i = 1; i <= 5; ++i) {
        link.HID_Send_Command(reader::Cmd_Status_Poll_A, 0);
        pump();
        EXPECT_EQ(view.limitText, QStringLiteral("1234")) << "answer " << i;
    }
    link.HID_Send_Command(reader::Cmd_Status_Poll_A, 0);
    pump();
    EXPECT_EQ(view.limitText, QStringLiteral("60000"));
    EXPECT_EQ(view.limitColour, Colour::Red);
    EXPECT_EQ(view.repair, QStringLiteral("#648"));
    EXPECT_TRUE(view.exclamation);
    EXPECT_EQ(view.serviceShown, 1);
}

TEST_F(ReaderAnswers, AStatusClockPastTheRangeShowsTheLastSecond) {
    auto r = std::make_shared<EmulatedReader>();
    // 0x90000000 seconds is more than a signed 32-bit count holds, so the shown clock stops at
    // 03:14:07, the last second such a count reaches.
    r->setCollectorClock(0x90000000U);
    plugReader(r);
    start();
    link.HID_Send_Command(reader::Cmd_Status_Poll_A, 0);
    pump();
    EXPECT_EQ(view.clocks[1], QStringLiteral("03:14:07"));
}

TEST_F(ReaderAnswers, ButtonsAndThermoPointsAreOfferedForEntlisting) {
    plugReader(std::make_shared<EmulatedReader>());
    start();
    const Rom button{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // A touched button is offered as its ROM text, bytes reversed, and starts no download.
    reader->touchButton(button);
    pump();
    ASSERT_EQ(view.entlisted.size(), 1U);
    EXPECT_EQ(view.entlisted[0], QStringLiteral("0807060504030201"));
    EXPECT_FALSE(link.DownloadRunning());

    // Reading 400 shows as 25.0 degrees, as in thermoCelsius, and this entry is offered for
    // entlisting too.
    reader->touchThermo(CollectorMemoryBuilder::makeRom(0x28, 0x42), 400);
    pump();
    EXPECT_EQ(view.entlisted.size(), 2U);
    EXPECT_FLOAT_EQ(view.thermo, 25.0F);
    EXPECT_TRUE(link.DownloadRunning()) << "no polls while the ThermoPoint waits";
    // ... but not for good.
    clock.advanceMs(ReaderLink::kDownloadTimeoutMs);
    // After kDownloadTimeoutMs the ack timer tick clears the waiting state quietly, without the
    // download-failed message.
    ackTimer();
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_EQ(messagesWith(kDownloadFailed), 0U);

    reader->alert();
    pump();
    EXPECT_EQ(view.gaugeBack, Colour::Red);
}

TEST_F(ReaderAnswers, ReportsOfAnotherDeviceAreNotTaken) {
    plugReader(std::make_shared<EmulatedReader>());
    EmulatedReader::Identity other;
    other.productName = QStringLiteral("Air sensor");
    auto stick = std::make_shared<EmulatedReader>(other);
    const HidHandle s = hid.plug(stick);
    start();
    // Read notification is switched on for the other device too, so its touch report is delivered.
    // The link still drops it because it comes from a handle the link did not accept.
    hid.SetReadNotify(s, true);
    stick->touchButton(CollectorMemoryBuilder::makeRom(0x01, 7));
    pump();
    EXPECT_TRUE(view.entlisted.empty());
}

using ReaderDownload = ReaderLinkFixture;

// The reader waits for the last block's acknowledge: it goes out as the block
// is taken, not after the window's loading and read-out (which may open a box).
TEST_F(ReaderDownload, TheLastAcknowledgeGoesOutBeforeTheWindowLoadsTheImage) {
    int pages = 0;
    const Memory_Image sample = sampleNightRound(&pages);
    plugReader(readerWith(sample, pages));
    start();
    std::size_t acksAtLoad = 0;
    // whenLoading runs as the view loads the image. Its recorded ack count must equal the final
    // count, which shows no acknowledge went out after loading began.
    view.whenLoading = [&] { acksAtLoad = commandsOf(reader::Cmd_Block_Ack).size(); };
    read();
    ASSERT_EQ(view.loads, 1);
    EXPECT_EQ(acksAtLoad, commandsOf(reader::Cmd_Block_Ack).size());
    EXPECT_FALSE(reader->downloading()) << "the reader's download ended with it";
}

TEST_F(ReaderDownload, TheSampleRoundArrivesAsTheDataFileHoldsIt) {
    int pages = 0;
    const Memory_Image sample = sampleNightRound(&pages);
    ASSERT_GT(pages, 1);
    auto r = readerWith(sample, pages);
    // The collector's clock reads as it did when the file was made: the
    // header carries the clock at read-out.
    r->setCollectorClock(ByteReader(sample.Header_Block()).u32leOr(header::LoggerClock.offset));
    plugReader(r);
    start();
    read();

    EXPECT_EQ(view.loads, 1);
    EXPECT_EQ(view.loadedFile, QStringLiteral("/home/temp.vqf"));
    // There is one block per record page plus the header block.
    EXPECT_EQ(view.loadedBlocks, pages + 1);
    EXPECT_TRUE(flags.Image_Loaded);
    EXPECT_EQ(view.reads, 1) << "the records are decoded into the grid";
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_EQ(view.status, QStringLiteral("#141"));
    EXPECT_EQ(view.gaugeMax, pages + 1);
    EXPECT_EQ(view.gaugeValue, 0);
    EXPECT_EQ(messagesWith(kDownloadFailed), 0U);

    // The image is byte for byte the plain data file of the same round.
    QFile f(QStringLiteral(QV_SOURCE_DIR "/resources/samples/VQ21_night_round_plain.vqf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray file = f.readAll();
    // The plain file is checked with a default key, and only its first imageLength bytes become
    // the image.
    const DataFileCheck fileCheck = checkDataFile(file, DataFileKey{});
    ASSERT_TRUE(fileCheck.ok());
    Memory_Image fromFile;
    replaceImage(fromFile,
                 std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.constData()),
                                               fileCheck.imageLength));
    EXPECT_EQ(image, fromFile);

    // The last block is acknowledged twice: on arrival and once processed.
    const auto acks = commandsOf(reader::Cmd_Block_Ack);
    // There is one acknowledge per block (pages + 1) plus the repeat for the last block, and both
    // of the last two carry that block's number.
    ASSERT_EQ(acks.size(), static_cast<std::size_t>(pages + 2));
    EXPECT_EQ(acks[acks.size() - 1].subCmd, pages);
    EXPECT_EQ(acks[acks.size() - 2].subCmd, pages);
}

TEST_F(ReaderDownload, AFullMemoryOf257Blocks) {
    // 4096 records on 256 pages fill the memory, and the record pointer wraps to 4096 % 4096 = 0.
    const Memory_Image full = collectorImage(4096);
    plugReader(readerWith(full, 256));
    start();
    flags.Full_Log = true;
    read();
    EXPECT_EQ(view.loadedBlocks, 257);
    EXPECT_TRUE(flags.Image_Loaded);
    for (std::size_t p = 1; p < Memory_Image::PageCount; ++p)
        ASSERT_TRUE(std::ranges::equal(image.page(p), full.page(p))) << "page " << p;
    // Block 256 is acknowledged with 0, the low byte of its number.
    EXPECT_EQ(commandsOf(reader::Cmd_Block_Ack).back().subCmd, 0);
    // The gauge peaks at 256, one less than the block count.
    EXPECT_EQ(view.gaugeValueMaxSeen, 256);
}

TEST_F(ReaderDownload, AHeaderPageAloneShowsTheCollector) {
    plugReader(readerWith(collectorImage(40), 3));
    start();
    // sendHeaderOnly sends the collector's header page as a download of its own, with no record
    // pages.
    reader->sendHeaderOnly();
    runUntilQuiet();
    EXPECT_EQ(view.loads, 0) << "no data-file check for a header page";
    EXPECT_EQ(view.headersShown, 1);
    EXPECT_EQ(view.note, QStringLiteral("Night shift"));
    EXPECT_TRUE(view.noteGood);
    EXPECT_TRUE(view.readButton) << "the header counts records";
    EXPECT_TRUE(view.serviceMenu);
    EXPECT_FALSE(view.registerMenu);
    EXPECT_EQ(view.lastSet, QStringLiteral("#128"));
    EXPECT_EQ(view.Collector_ROM, view.Text5);
    EXPECT_EQ(view.Text5.size(), 16);
    EXPECT_TRUE(flags.New_Collector);
    EXPECT_TRUE(flags.Data_Read);
    EXPECT_FALSE(link.DownloadRunning());
    // As with the last block of a full download, the lone header block is acknowledged twice, both
    // times with number 0.
    const auto acks = commandsOf(reader::Cmd_Block_Ack);
    ASSERT_EQ(acks.size(), 2U);
    EXPECT_EQ(acks[0].subCmd, 0);
    EXPECT_EQ(acks[1].subCmd, 0);
}

// Each fault ends in a clear state, and a good download works after it.
struct FaultCase {
    const char* name;
    void (*set)(ReaderFaults&);
    bool completes;       // the download still succeeds
    bool readerStaysHere; // false: the reader dropped off
};

class ReaderDownloadFaults : public ReaderLinkFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReaderDownloadFaults, EndInAClearStateAndAGoodDownloadFollows) {
    // For each case the test arms the fault, reads and checks the end state, then clears the
    // faults and reads again. The second read must store every record page of the same collector.
    const FaultCase& c = GetParam();
    const Memory_Image collector = collectorImage(200);
    constexpr int kPages = 13;
    plugReader(readerWith(collector, kPages));
    start();
    c.set(reader->faults);
    flags.Image_Loaded = true; // records of an earlier file were shown
    read();

    EXPECT_FALSE(link.DownloadRunning());
    if (c.completes) {
        EXPECT_EQ(messagesWith(kDownloadFailed), 0U);
        EXPECT_TRUE(flags.Image_Loaded);
        EXPECT_EQ(view.reads, 1);
    } else {
        // Asked to read again only where there is a reader to read from; a
        // reader that dropped off gets the cable message alone.
        EXPECT_EQ(messagesWith(kDownloadFailed), c.readerStaysHere ? 1U : 0U);
        EXPECT_FALSE(flags.Image_Loaded) << "never a half image shown as read";
        EXPECT_EQ(view.loads, 0);
        EXPECT_EQ(view.reads, 0);
        EXPECT_GE(view.inits, 1);
        EXPECT_EQ(view.gaugeValue, 0);
        EXPECT_EQ(view.readButton, c.readerStaysHere) << "the message asks to read again";
        // After a failed download, record pages 1 to kPages of the link's image are still all
        // zero.
        for (std::size_t p = 1; p <= kPages; ++p)
            ASSERT_TRUE(std::ranges::all_of(image.page(p), [](std::uint8_t b) { return b == 0; }))
                << "page " << p << ": nothing of a failed download is stored";
        // The reader still here is asked for a new round: its collector's
        // header page comes again, as a download of its own.
        EXPECT_EQ(commandsOf(reader::Cmd_Restart).size(), c.readerStaysHere ? 1U : 0U);
        if (c.readerStaysHere) {
            EXPECT_EQ(view.headersShown, 1);
            EXPECT_TRUE(std::ranges::equal(image.page(0), reader->collector().page(0)));
        }
    }
    EXPECT_EQ(flags.HidReaderPresent, c.readerStaysHere);
    if (!c.readerStaysHere) {
        EXPECT_EQ(view.errorTimerMs, 500);
        // The replacement reader is taken up by its plug event alone. It holds the same collector,
        // so the second read checks against the same pages.
        plugReader(readerWith(collector, kPages));
        ASSERT_TRUE(flags.HidReaderPresent);
    }

    reader->faults = ReaderFaults{};
    const int loadsBefore = view.loads;
    read();
    EXPECT_EQ(view.loads, loadsBefore + 1);
    EXPECT_TRUE(flags.Image_Loaded);
    EXPECT_FALSE(link.DownloadRunning());
    for (std::size_t p = 1; p <= kPages; ++p)
        ASSERT_TRUE(std::ranges::equal(image.page(p), collector.page(p))) << "page " << p;
}

// Wrong block numbers, a lost acknowledge and a block that is bad once are all recovered from. A
// block that is bad every time, a cut-short block, silence and an unplug each end the download as
// failed.
const FaultCase kFaults[] = {
    {"LostAcknowledge", [](ReaderFaults& f) { f.loseAckOfBlock = 4; }, true, true},
    {"BlockBadOnce", [](ReaderFaults& f) { f.badBlock = 6; }, true, true},
    {"BlockBadEveryTime", [](ReaderFaults& f) { f.badBlock = 6, f.badTimes = 100; }, false, true},
    {"BlockNumberPastTheDownload", [](ReaderFaults& f) { f.wrongNumberBlock = 5; }, true, true},
    {"TwelveAsEleven", [](ReaderFaults& f) { f.wrongNumberBlock = 12, f.announcedAs = 11; }, true, true},
    {"TwelveAsThreeHundred", [](ReaderFaults& f) { f.wrongNumberBlock = 12, f.announcedAs = 300; }, true, true},
    {"OneAsZero", [](ReaderFaults& f) { f.wrongNumberBlock = 1, f.announcedAs = 0; }, true, true},
    {"HeaderCutShort", [](ReaderFaults& f) { f.cutShortBlock = 7; }, false, true},
    {"ReaderGoesSilent", [](ReaderFaults& f) { f.stallAfterBlocks = 3; }, false, true},
    {"UnplugMidDownload", [](ReaderFaults& f) { f.unplugAfterBlocks = 5; }, false, false},
};

INSTANTIATE_TEST_SUITE_P(Faults, ReaderDownloadFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderDownload, TheResendAsksForTheBlockByItsNumber) {
    plugReader(readerWith(collectorImage(100), 8));
    start();
    // Block 6 is bad once, so exactly one resend goes out, with 6 as the sub-command. The
    // acknowledges stay at pages + 2 = 10, because the resent block adds none.
    reader->faults.badBlock = 6;
    read();
    const auto resends = commandsOf(reader::Cmd_Block_Resend);
    ASSERT_EQ(resends.size(), 1U);
    EXPECT_EQ(resends[0].subCmd, 6);
    EXPECT_EQ(commandsOf(reader::Cmd_Block_Ack).size(), 8U + 2U);
}

TEST_F(ReaderDownload, TheReadersAbortReturnsTheWindowToIdle) {
    plugReader(readerWith(collectorImage(100), 8));
    start();
    // The stall after three blocks keeps the download running until abortDownload ends it from the
    // reader's side.
    reader->faults.stallAfterBlocks = 3;
    link.HID_Send_Command(reader::Cmd_Read_Memory, 0);
    pump();
    ASSERT_TRUE(link.DownloadRunning());
    reader->abortDownload();
    pump();
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_TRUE(view.newTMTimer);
    EXPECT_EQ(view.inits, 1);
    EXPECT_EQ(messagesWith(kDownloadFailed), 1U);
    // Asked for a new round, the reader announces its collector again; the
    // read button is there for the read the message asks for.
    EXPECT_EQ(commandsOf(reader::Cmd_Restart).size(), 1U);
    EXPECT_EQ(view.headersShown, 1);
    EXPECT_TRUE(view.readButton);
    // The next failed read asks again.
    reader->faults.stallAfterBlocks = 1;
    link.HID_Send_Command(reader::Cmd_Read_Memory, 0);
    pump();
    reader->abortDownload();
    pump();
    EXPECT_EQ(commandsOf(reader::Cmd_Restart).size(), 2U);
    EXPECT_EQ(view.headersShown, 2);
}

// A download start as no sound reader sends it: `blocks` blocks of `length` bytes.
std::vector<std::uint8_t> downloadStart(int blocks, int length) {
    // Byte 1 is the frame length 9, counted from itself through the CRC. Byte 2 is the block
    // length / 8, byte 3 the answer code, and bytes 4 and 5 the last block index, low byte first.
    // Bytes 8 and 9 hold the CRC of bytes 1 to 7. For 2 blocks of 256: byte 2 is 32, byte 4 is 1
    // and byte 5 is 0.
    std::vector<std::uint8_t> report(65, 0);
    report[1] = 9;
    report[2] = static_cast<std::uint8_t>(length / 8);
    report[3] = reader::Ans_Download_Start;
    report[4] = static_cast<std::uint8_t>((blocks - 1) & 0xFF);
    report[5] = static_cast<std::uint8_t>((blocks - 1) >> 8);
    const std::uint16_t crc = crc16(std::span<const std::uint8_t>(report).subspan(1, 7));
    report[8] = static_cast<std::uint8_t>(crc);
    report[9] = static_cast<std::uint8_t>(crc >> 8);
    return report;
}

TEST_F(ReaderDownload, DownloadsOutsideTheImageAreRefused) {
    plugReader(std::make_shared<EmulatedReader>());
    start();
    // 258 and 300 blocks are more than the 257 a full memory holds; 512, 128 and 0 are block
    // lengths other than 256. Each start must raise the download-failed message once.
    const struct { int blocks, length; } cases[] = {{258, 256}, {300, 256}, {3, 512}, {3, 128}, {3, 0}};
    std::size_t messages = 0;
    for (const auto& c : cases) {
        reader->sendRaw(downloadStart(c.blocks, c.length));
        // Raw bytes after it would be taken as frames: nothing is stored.
        reader->sendRaw(std::vector<std::uint8_t>(65, 0xFF));
        pump();
        EXPECT_FALSE(link.DownloadRunning()) << c.blocks << " x " << c.length;
        EXPECT_EQ(messagesWith(kDownloadFailed), ++messages) << c.blocks << " x " << c.length;
        EXPECT_EQ(view.loads, 0);
    }
    EXPECT_EQ(image, Memory_Image{}) << "nothing stored anywhere";
}

TEST_F(ReaderDownload, AFrameWithLengthZeroIsIgnoredEvenWhenTheRestIsGood) {
    plugReader(std::make_shared<EmulatedReader>());
    start();
    auto report = downloadStart(2, 256);
    // Only the length byte changes and the CRC over bytes 1 to 7 still matches, yet the frame is
    // dropped with no message.
    report[1] = 0;
    reader->sendRaw(report);
    pump();
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_TRUE(dialogs.calls().empty());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// What `--emulated` plugs in: the sample round on a reader paced as the USB
// transfer is, one 64-byte report per millisecond.
TEST(EmulatedReaderLibrary, HoldsTheSampleRoundAndPacesTheDownload) {
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(22, 0)));
    // The library runs on the same FixedClock the link is given, so both see each step below.
    const auto hid = makeEmulatedReaderLibrary(clock);
    hid->stopTimer(); // the test moves the reader's time itself
    Flags flags;
    ReaderState readerState;
    CollectorValues values;
    Memory_Image image;
    ScriptedDialogs dialogs;
    RecordingView view(flags, image);
    ReaderLink link({*hid, view, flags, readerState, values, image, dialogs,
                     [](int id) { return QString::number(id); }, clock, QStringLiteral("t"),
                     [] { return QStringLiteral("temp.vqf"); }});
    link.Form_Load();
    link.HID_Init_Timer_Timer();
    ASSERT_TRUE(flags.HidReaderPresent);

    // The collector on the reader announces itself with its header page.
    for (int ms = 0; view.headersShown == 0 && ms < 1000; ++ms) {
        // Time advances in one-millisecond steps, for up to a second, until the header page has
        // been shown.
        clock.advanceMs(1);
        hid->advance(1);
    }
    ASSERT_EQ(view.headersShown, 1);
    EXPECT_TRUE(flags.New_Collector);
    EXPECT_TRUE(view.readButton);
    EXPECT_FALSE(link.DownloadRunning());

    int pages = 0;
    const Memory_Image sample = sampleNightRound(&pages);
    ASSERT_EQ(link.HID_Send_Command(reader::Cmd_Read_Memory, 0), ReaderLink::SendResult::Sent);
    int ms = 0;
    // The loop runs up to ten seconds of one-millisecond steps, until the view has loaded the
    // image.
    while (view.loads == 0 && ms < 10'000) {
        clock.advanceMs(1);
        hid->advance(1);
        QCoreApplication::processEvents(); // the window's steps after the last block
        ++ms;
    }
    ASSERT_EQ(view.loads, 1);
    EXPECT_TRUE(flags.Image_Loaded);
    // Five reports per block, one per millisecond.
    EXPECT_GE(ms, (pages + 1) * 5 - 1);
    // pages + 1 blocks at five reports each set the bounds: at least one less than that count and
    // at most five more.
    EXPECT_LE(ms, (pages + 1) * 5 + 5);
    // The header carries the collector's clock at read-out: the program's
    // time when the reader was made, as the demo sets it.
    Memory_Image expected = sample;
    // Only the header's LoggerClock differs from the sample: it carries the clock's starting time
    // of 22:00, in seconds.
    ByteWriter(expected.Header_Block())
        .put32le(header::LoggerClock.offset,
                 static_cast<std::uint32_t>(DateTime_To_Seconds(QDate(2026, 12, 1), QTime(22, 0))));
    for (int p = 0; p <= pages; ++p)
        ASSERT_TRUE(std::ranges::equal(image.page(static_cast<std::size_t>(p)),
                                       expected.page(static_cast<std::size_t>(p))))
            << p;
}

} // namespace
} // namespace qv::test
