#include "ReaderLinkFixture.h"

#include "core/Crc.h"

namespace qv::test {
namespace {

constexpr int kDownloadFailed = 763;

// Reports as a reader that sends its blocks in its own order would send them:
// built by hand, since the emulated reader keeps to the order.
class HandMadeBlocks : public ReaderLinkFixture {
protected:
    std::vector<std::uint8_t> frame(std::uint8_t code, std::uint8_t byte2, std::vector<std::uint8_t> fields) {
        std::vector<std::uint8_t> r(65, 0);
        const int L = static_cast<int>(fields.size()) + 5;
        r[1] = static_cast<std::uint8_t>(L);
        r[2] = byte2;
        r[3] = code;
        std::copy(fields.begin(), fields.end(), r.begin() + 4);
        const std::uint16_t crc =
            crc16(std::span<const std::uint8_t>(r).subspan(1, static_cast<std::size_t>(L) - 2));
        r[static_cast<std::size_t>(L) - 1] = static_cast<std::uint8_t>(crc);
        r[static_cast<std::size_t>(L)] = static_cast<std::uint8_t>(crc >> 8);
        return r;
    }

    static std::vector<std::uint8_t> blockData(int number) {
        std::vector<std::uint8_t> b(256);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(number * 31 + static_cast<int>(i));
        return b;
    }

    // Block `number` announced (a download start of `total` blocks for the
    // first), then its raw reports.
    void sendBlock(int number, std::vector<std::uint8_t> data, int total = 0) {
        const std::uint16_t crc = crc16(data);
        const auto lo = static_cast<std::uint8_t>(crc), hi = static_cast<std::uint8_t>(crc >> 8);
        if (total > 0)
            reader->sendRaw(frame(
                reader::Ans_Download_Start, 32,
                {static_cast<std::uint8_t>(total - 1), static_cast<std::uint8_t>((total - 1) >> 8), lo, hi}));
        else
            reader->sendRaw(
                frame(reader::Ans_Block_Header, 32,
                      {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8), lo, hi}));
        for (std::size_t off = 0; off < data.size(); off += 64) {
            std::vector<std::uint8_t> r(1, 0);
            r.insert(r.end(), data.begin() + static_cast<std::ptrdiff_t>(off),
                     data.begin() + static_cast<std::ptrdiff_t>(off + 64));
            reader->sendRaw(r);
        }
    }

    void SetUp() override {
        plugReader(std::make_shared<EmulatedReader>());
        start();
    }
};

TEST_F(HandMadeBlocks, BlocksOutOfOrderLandAtTheirOwnPages) {
    sendBlock(0, blockData(0), 3);
    sendBlock(2, blockData(2));
    sendBlock(1, blockData(1));
    pump();
    EXPECT_EQ(view.loadedBlocks, 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(std::ranges::equal(image.page(static_cast<std::size_t>(p)), blockData(p)))
            << "page " << p;
    EXPECT_FALSE(link.DownloadRunning());
}

TEST_F(HandMadeBlocks, ABlockTwiceIsStoredOnceAndAcknowledgedTwice) {
    sendBlock(0, blockData(0), 3);
    sendBlock(1, blockData(1));
    auto again = blockData(1);
    sendBlock(1, again);
    pump();
    EXPECT_EQ(view.loads, 0) << "block 2 is still missing";
    EXPECT_TRUE(link.DownloadRunning());
    int acksOf1 = 0;
    for (const auto& c : commandsOf(reader::Cmd_Block_Ack))
        acksOf1 += c.subCmd == 1;
    EXPECT_EQ(acksOf1, 2);
    sendBlock(2, blockData(2));
    pump();
    EXPECT_EQ(view.loads, 1);
    EXPECT_TRUE(std::ranges::equal(image.page(2), blockData(2)));
}

// A number already stored is acknowledged again and nothing is stored,
// whatever the block holds; a number outside the download is asked for
// again. The pages keep what came under their own numbers.
TEST_F(HandMadeBlocks, AWrongNumberStoresNothingAndTheRightOneCompletes) {
    sendBlock(0, blockData(0), 3);
    sendBlock(1, blockData(1));
    sendBlock(1, blockData(2)); // block 2 announced as 1
    sendBlock(300, blockData(2)); // block 2 announced as 300
    pump();
    EXPECT_EQ(view.loads, 0);
    int acksOf1 = 0;
    for (const auto& c : commandsOf(reader::Cmd_Block_Ack))
        acksOf1 += c.subCmd == 1;
    EXPECT_EQ(acksOf1, 2);
    const auto resends = commandsOf(reader::Cmd_Block_Resend);
    ASSERT_EQ(resends.size(), 1U);
    EXPECT_EQ(resends[0].subCmd, 300 & 0xFF);
    sendBlock(2, blockData(2));
    pump();
    EXPECT_EQ(view.loads, 1);
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(std::ranges::equal(image.page(static_cast<std::size_t>(p)), blockData(p))) << "page " << p;
    EXPECT_EQ(messagesWith(kDownloadFailed), 0U);
}

// A download in which not every page from 0 to the last came under its own
// number: it ends with the message and the memory image keeps what it held,
// nothing of the download in it.
TEST_F(HandMadeBlocks, ADownloadMissingAPageFailsAndStoresNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> blocks; // announced number, data of block
    };
    const Case cases[] = {
        // Block 1 announced as 0, and never under its own number.
        {"BlockOneAsZero", {{0, 1}, {2, 2}}},
        // Block 1 announced as 2: page 1 never comes, page 2 twice.
        {"BlockOneAsTwo", {{2, 1}, {2, 2}}},
        // The last page never comes.
        {"LastMissing", {{1, 1}}},
    };
    Memory_Image before;
    before.store(5, blockData(5)); // what an earlier read-out left
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image = before;
        dialogs.clear();
        sendBlock(0, blockData(0), 3);
        for (const auto& [number, data] : c.blocks)
            sendBlock(number, blockData(data));
        pump();
        clock.advanceMs(ReaderLink::kDownloadTimeoutMs);
        ackTimer();
        EXPECT_FALSE(link.DownloadRunning());
        EXPECT_EQ(messagesWith(kDownloadFailed), 1U);
        EXPECT_EQ(view.loads, 0);
        EXPECT_EQ(image, before) << "nothing of a failed download is stored";
    }
}

TEST_F(HandMadeBlocks, AWholeImageThatFailsItsChecksIsNotCalledReady) {
    // Every page came, but page 0 is no collector header.
    sendBlock(0, blockData(0), 2);
    sendBlock(1, blockData(1));
    pump();
    EXPECT_EQ(view.loads, 1);
    EXPECT_FALSE(flags.Image_Loaded);
    EXPECT_EQ(view.status, QStringLiteral("#114")) << "the status says the data are damaged";
    EXPECT_EQ(view.reads, 0);
    EXPECT_TRUE(view.readButton) << "read again";
}

TEST_F(HandMadeBlocks, ABlockHeaderOutsideADownloadIsIgnored) {
    sendBlock(1, blockData(1));
    pump();
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(image, Memory_Image{});
}

TEST_F(HandMadeBlocks, AHeaderPageMarkedByTheCollectorGetsNoFinalAcknowledge) {
    auto page = blockData(0);
    page[6] = 0;
    page[7] = 0x12;
    sendBlock(0, page, 1);
    pump();
    EXPECT_EQ(commandsOf(reader::Cmd_Block_Ack).size(), 1U);
    EXPECT_EQ(view.headersShown, 0);
    EXPECT_TRUE(link.DownloadRunning());
    // The time-out lets the status polls go again; no download was lost.
    clock.advanceMs(ReaderLink::kDownloadTimeoutMs);
    ackTimer();
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_EQ(messagesWith(kDownloadFailed), 0U);
}

TEST_F(HandMadeBlocks, AReportCutShortInsideABlockDoesNotStoreAHalfBlock) {
    const auto data = blockData(0);
    const std::uint16_t crc = crc16(data);
    reader->sendRaw(frame(reader::Ans_Download_Start, 32,
                          {1, 0, static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)}));
    std::vector<std::uint8_t> shortReport(1, 0);
    shortReport.insert(shortReport.end(), data.begin(), data.begin() + 10);
    reader->sendRaw(shortReport);
    // The reader's next frame is no data of the block.
    reader->sendRaw(frame(reader::Ans_Block_Header, 32,
                          {0, 0, static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)}));
    pump();
    EXPECT_TRUE(link.DownloadRunning());
    EXPECT_EQ(image, Memory_Image{});
    ASSERT_EQ(commandsOf(reader::Cmd_Block_Resend).size(), 1U) << "a short report is a bad block";
    EXPECT_EQ(commandsOf(reader::Cmd_Block_Resend)[0].subCmd, 0);
    EXPECT_TRUE(commandsOf(reader::Cmd_Block_Ack).empty());
    clock.advanceMs(ReaderLink::kDownloadTimeoutMs);
    ackTimer();
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_EQ(messagesWith(kDownloadFailed), 1U);
}

// The note of a header page downloaded alone.
TEST_F(ReaderLinkFixture, NotesOfAHeaderPage) {
    struct Case {
        QString note;
        QString shown;
        bool good;
    };
    const Case cases[] = {
        {QString(62, QLatin1Char('n')), QString(62, QLatin1Char('n')), true},
        {QStringLiteral("abcd") + QChar(1) + QStringLiteral("efg"), QStringLiteral("abcd?"), false},
        {QString(), QString(), true},
    };
    for (const Case& c : cases) {
        CollectorMemoryBuilder b;
        b.setNote(c.note);
        auto r = std::make_shared<EmulatedReader>();
        r->setCollector(b.build(), 0);
        const HidHandle h = plugReader(r);
        if (!flags.HID_Connected) start();
        r->sendHeaderOnly();
        runUntilQuiet();
        EXPECT_EQ(view.note, c.shown) << c.note.toStdString();
        EXPECT_EQ(view.noteGood, c.good) << c.note.toStdString();
        hid.unplug(h);
    }
}

// A cable message that is still open is not shown a second time by the
// next tick.
class ReentrantDialogs final : public Dialogs {
public:
    std::function<void()> whileOpen;
    int shown = 0;
    MsgResult message(const QString&, MsgIcon, MsgButtons, const QString&) override {
        ++shown;
        if (whileOpen) whileOpen();
        return MsgResult::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool choosePrinter() override { return false; }
};

TEST(ReaderCableMessage, OneAtATime) {
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    Flags flags;
    ReaderState readerState;
    CollectorValues values;
    Memory_Image image;
    ReentrantDialogs dialogs;
    EmulatedHidLibrary hid;
    RecordingView view(flags, image);
    ReaderLink link({hid, view, flags, readerState, values, image, dialogs,
                     [](int id) { return QString::number(id); }, clock, QStringLiteral("t"),
                     [] { return QStringLiteral("temp.vqf"); }});
    link.Form_Load();
    link.HID_Init_Timer_Timer();
    dialogs.whileOpen = [&] { link.HID_Error_Timer_Timer(); };
    link.HID_Error_Timer_Timer();
    EXPECT_EQ(dialogs.shown, 1);
    dialogs.whileOpen = nullptr;
    for (int i = 0; i < 5; ++i)
        link.HID_Error_Timer_Timer();
    EXPECT_EQ(dialogs.shown, 1) << "once for a missing reader; the timer looks on quietly";
    EXPECT_EQ(view.errorTimerMs, 3000);
}

TEST(ReaderCableMessage, NoneAtAStartWithADataFile) {
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    Flags flags;
    ReaderState readerState;
    CollectorValues values;
    Memory_Image image;
    ScriptedDialogs dialogs;
    EmulatedHidLibrary hid;
    RecordingView view(flags, image);
    ReaderLink link({hid, view, flags, readerState, values, image, dialogs,
                     [](int id) { return QString::number(id); }, clock, QStringLiteral("t"),
                     [] { return QStringLiteral("temp.vqf"); }});
    dialogs.autoOk(true);
    link.setQuietStart(true);
    link.Form_Load();
    link.HID_Init_Timer_Timer();
    for (int i = 0; i < 5; ++i)
        link.HID_Error_Timer_Timer();
    EXPECT_TRUE(dialogs.calls().empty());
    // A reader that comes and goes is news again.
    const HidHandle h = hid.plug(std::make_shared<EmulatedReader>());
    ASSERT_TRUE(flags.HidReaderPresent);
    hid.unplug(h);
    link.HID_Error_Timer_Timer();
    link.HID_Error_Timer_Timer();
    EXPECT_EQ(dialogs.calls().size(), 1U);
}

// A failed download's message asks to read again on the reader: when the
// reader goes, a box still open is closed, and one not shown yet never is;
// the unplug's cable message says what holds.
TEST_F(ReaderLinkFixture, TheReadAgainMessageGoesWithTheReader) {
    const Memory_Image collector = collectorImage(100);
    // Open when the reader is pulled out.
    HidHandle h = plugReader(readerWith(collector, 8));
    start();
    reader->faults.badBlock = 6;
    reader->faults.badTimes = 100;
    dialogs.autoOk(false);
    dialogs.answer(MsgResult::Ok);
    dialogs.whileNextOpen([&] { hid.unplug(h); });
    read();
    ASSERT_EQ(messagesWith(kDownloadFailed), 1U);
    dialogs.autoOk(true);
    EXPECT_EQ(dialogs.closedMessages(), std::vector<QString>{QStringLiteral("#763")});
    EXPECT_EQ(view.errorTimerMs, 500) << "the cable message follows";

    // Pulled out after the reader's abort, before the box showed.
    h = plugReader(readerWith(collector, 8));
    ASSERT_TRUE(flags.HidReaderPresent);
    reader->faults.stallAfterBlocks = 3;
    ASSERT_EQ(link.HID_Send_Command(reader::Cmd_Read_Memory, 0), ReaderLink::SendResult::Sent);
    pump();
    ASSERT_TRUE(link.DownloadRunning());
    reader->abortDownload();
    hid.pump(); // the abort is read; its message waits for after reading
    hid.unplug(h);
    pump();
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_EQ(messagesWith(kDownloadFailed), 1U) << "only the first reader's";
    EXPECT_EQ(dialogs.closedMessages().size(), 1U);
}

TEST_F(ReaderLinkFixture, DisconnectStopsTheNotifications) {
    plugReader(std::make_shared<EmulatedReader>());
    start();
    ASSERT_TRUE(flags.HidReaderPresent);
    link.DisconnectFromHID();
    EXPECT_FALSE(flags.HID_Connected);
    EXPECT_FALSE(flags.HidReaderPresent);
    reader->touchButton(CollectorMemoryBuilder::makeRom(0x01, 5));
    pump();
    EXPECT_TRUE(view.entlisted.empty());
    EXPECT_EQ(link.HID_Send_Command(reader::Cmd_Status_Poll_A, 0), ReaderLink::SendResult::NoReader);
}

} // namespace
} // namespace qv::test
