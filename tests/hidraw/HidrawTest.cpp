#include "UmockdevReader.h"

#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/MemoryImage.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "platform/Clock.h"
#include "platform/hid/HidapiLibrary.h"
#include "support/ScriptedDialogs.h"
#include "usbreader/ReaderLink.h"
#include "usbreader/RecordingView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

namespace qv::test {
namespace {

// The real hidapi backend against a reader that umockdev fakes as a hidraw
// node: enumeration, open, report lengths from the descriptor, writes,
// non-blocking reads and unplug, with the link on top.
class Hidraw : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = UmockdevReader::unavailable()) GTEST_SKIP() << *why;
    }

    void startWith(const std::string& productName, bool refuseOpens = false) {
        reader = std::make_shared<EmulatedReader>();
        int pages = 0;
        const Memory_Image sample = sampleNightRound(&pages);
        samplePages = pages;
        reader->setCollector(sample, pages);
        reader->setStatusValues(0x0102, 7, 3600);
        device = std::make_unique<UmockdevReader>(reader, productName);
        device->refuseOpens(refuseOpens);
        link.Form_Load();
        link.HID_Init_Timer_Timer();
    }

    // Lets the backend's timers run until `done` holds or time runs out.
    template <class F> bool waitFor(F done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    SystemClock clock;
    Flags flags;
    ReaderState readerState;
    CollectorValues values;
    Memory_Image image;
    ScriptedDialogs dialogs;
    HidapiLibrary hid;
    RecordingView view{flags, image};
    ReaderLink link{{hid, view, flags, readerState, values, image, dialogs,
                     [](int id) { return QStringLiteral("#%1").arg(id); }, clock, QStringLiteral("VQ-21/TV"),
                     [] { return QStringLiteral("/home/temp.vqf"); }}};
    std::shared_ptr<EmulatedReader> reader;
    std::unique_ptr<UmockdevReader> device;
    int samplePages = 0;
};

TEST_F(Hidraw, TheReaderIsEnumeratedOpenedAndIdentified) {
    startWith("Quorivan Reader");
    EXPECT_TRUE(flags.HID_Connected);
    ASSERT_TRUE(flags.HidReaderPresent);
    EXPECT_EQ(link.BufferInSize(), 64) << "from the report descriptor";
    EXPECT_EQ(link.BufferOutSize(), 64);
    EXPECT_EQ(view.version, QStringLiteral("Quorivan Reader v1.23"));
    EXPECT_EQ(hid.GetSerialNumber(link.HID_Handle()), QStringLiteral("QV21R0001"));
}

TEST_F(Hidraw, AnotherProductOnTheSameIdsIsNotTaken) {
    startWith("Air Quality Stick");
    EXPECT_TRUE(flags.HID_Connected);
    EXPECT_FALSE(flags.HidReaderPresent);
}

TEST_F(Hidraw, StatusAndButtonAnswersComeBackWithTheReportIdInFront) {
    startWith("Quorivan Reader");
    ASSERT_TRUE(flags.HidReaderPresent);
    ASSERT_EQ(link.HID_Send_Command(0x0A, 0), ReaderLink::SendResult::Sent);
    ASSERT_TRUE(waitFor([&] { return link.AckPending(); }));
    EXPECT_EQ(view.limitText, QStringLiteral("3600"));
    EXPECT_EQ(view.countText, QStringLiteral("7"));
    EXPECT_EQ(device->writes(), 1);

    reader->touchButton({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    device->deliver();
    ASSERT_TRUE(waitFor([&] { return !view.entlisted.empty(); }));
    EXPECT_EQ(view.entlisted[0], QStringLiteral("0807060504030201"));
}

TEST_F(Hidraw, TheSampleRoundDownloadsThroughTheNode) {
    startWith("Quorivan Reader");
    ASSERT_TRUE(flags.HidReaderPresent);
    ASSERT_EQ(link.HID_Send_Command(0x0F, 0), ReaderLink::SendResult::Sent);
    ASSERT_TRUE(waitFor([&] { return view.loads > 0 && !link.DownloadRunning(); }, 20000));
    EXPECT_EQ(view.loadedBlocks, samplePages + 1);
    EXPECT_TRUE(flags.Image_Loaded);
    EXPECT_EQ(view.reads, 1);
    for (int p = 0; p <= samplePages; ++p)
        ASSERT_TRUE(std::ranges::equal(image.page(static_cast<std::size_t>(p)),
                                       reader->collector().page(static_cast<std::size_t>(p))))
            << "page " << p;
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Hidraw, AJustPluggedReaderIsOpenedOnARetry) {
    startWith("Quorivan Reader", true);
    ASSERT_TRUE(flags.HidReaderPresent) << "identified from the enumeration alone";
    EXPECT_EQ(link.HID_Send_Command(0x0A, 0), ReaderLink::SendResult::WriteFailed) << "no node yet";
    waitFor([] { return false; }, HidapiLibrary::kOpenRetryEveryMs + 100); // a retry fails too
    EXPECT_TRUE(dialogs.calls().empty());
    device->refuseOpens(false);
    ASSERT_TRUE(
        waitFor([&] { return link.HID_Send_Command(0x0A, 0) == ReaderLink::SendResult::Sent; }, 2000));
    ASSERT_TRUE(waitFor([&] { return link.AckPending(); }));
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Hidraw, AReaderThatCanNotBeOpenedIsReportedOnce) {
    dialogs.autoOk(true);
    startWith("Quorivan Reader", true);
    ASSERT_TRUE(flags.HidReaderPresent);
    ASSERT_TRUE(waitFor([&] { return !dialogs.calls().empty(); }, HidapiLibrary::kOpenRetryMs + 2000));
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("#764"));
    EXPECT_EQ(link.HID_Send_Command(0x0A, 0), ReaderLink::SendResult::WriteFailed);
    waitFor([] { return false; }, 200);
    EXPECT_EQ(dialogs.calls().size(), 1U) << "told once, not at every read tick";
}

TEST_F(Hidraw, UnplugIsSeenByTheEnumeration) {
    startWith("Quorivan Reader");
    ASSERT_TRUE(flags.HidReaderPresent);
    device->unplug();
    ASSERT_TRUE(waitFor([&] { return !flags.HidReaderPresent; }, 3000));
    EXPECT_EQ(view.errorTimerMs, 500);
}

// The reader unplugged while a download through the node waits for its next
// block: the download ends and no message asks to read again from a reader
// that is gone; the cable message's timer is armed for it.
TEST_F(Hidraw, AReaderUnpluggedDuringADownloadGetsNoReadAgainMessage) {
    startWith("Quorivan Reader");
    ASSERT_TRUE(flags.HidReaderPresent);
    dialogs.autoOk(true);
    reader->faults.stallAfterBlocks = 3;
    ASSERT_EQ(link.HID_Send_Command(0x0F, 0), ReaderLink::SendResult::Sent);
    ASSERT_TRUE(waitFor([&] { return link.DownloadRunning() && device->writes() >= 4; }));
    device->unplug();
    ASSERT_TRUE(waitFor([&] { return !flags.HidReaderPresent; }, 3000));
    waitFor([] { return false; }, 200); // what the unplug leaves for after reading
    EXPECT_FALSE(link.DownloadRunning());
    EXPECT_EQ(view.errorTimerMs, 500);
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.calls()[0].text.toStdString();
}

} // namespace
} // namespace qv::test
