#pragma once

#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"
#include "datafile/DataFileLoader.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "platform/Clock.h"
#include "support/ScriptedDialogs.h"
#include "usbreader/ReaderLink.h"
#include "usbreader/ReaderLinkView.h"
#include "usbreader/RecordingView.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qv::test {

// The reader link against the emulated reader, through the emulated HID
// library, with a clock the test steps.
class ReaderLinkFixture : public ::testing::Test {
protected:
    ReaderLinkFixture()
        : clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0))), view(flags, image),
          link({hid, view, flags, readerState, values, image, dialogs,
                [](int id) { return QStringLiteral("#%1").arg(id); }, clock, QStringLiteral("VQ-21/TV"),
                [] { return QStringLiteral("/home/temp.vqf"); }}) {
        dialogs.autoOk(true);
    }

    // The reader with the collector image of `pages` record pages.
    static std::shared_ptr<EmulatedReader> readerWith(const Memory_Image& collector, int pages) {
        auto r = std::make_shared<EmulatedReader>();
        r->setCollector(collector, pages);
        return r;
    }

    // A collector whose record pages are all different, with `records` records.
    static Memory_Image collectorImage(int records) {
        CollectorMemoryBuilder b;
        b.setFirmware(90)
            .setRecordPointer(static_cast<std::uint16_t>(records % 4096))
            .setCounters(static_cast<std::uint32_t>(records), 0);
        b.setNote(QStringLiteral("Night shift"));
        const Rom rom = CollectorMemoryBuilder::makeRom(0x01, 0x1A2B3C);
        b.setCursor(1);
        for (int i = 0; i < records; ++i)
            b.addTouch(rom, 1'700'000'000U + static_cast<std::uint32_t>(i) * 60);
        return b.build();
    }

    HidHandle plugReader(std::shared_ptr<EmulatedReader> r) {
        reader = r;
        return hid.plug(std::move(r));
    }

    // Load and the connect timer's tick, as the main window runs them.
    void start() {
        link.Form_Load();
        link.HID_Init_Timer_Timer();
    }

    // Delivers the reports due now, and runs the window steps the link left
    // for after reading (they may write, and so make more reports due).
    int pump() {
        int delivered = 0;
        for (int round = 0; round < 100; ++round) {
            const int n = hid.pump();
            QCoreApplication::processEvents();
            delivered += n;
            if (n == 0 && !link.stepsPending()) break;
        }
        return delivered;
    }

    // Delivers everything the reader sends, stepping time for its time-outs
    // and for the acknowledge timer, until nothing moves.
    void runUntilQuiet(int maxSeconds = 10) {
        pump();
        for (int s = 0; s < maxSeconds * 10; ++s) {
            clock.advanceMs(100);
            hid.advance(100);
            const int moved = hid.pump() + pump();
            if (s % 10 == 9) link.Ack_Timer_Timer();
            if (moved == 0 && !link.DownloadRunning() && !(reader && reader->downloading())) break;
        }
        pump();
    }

    // The acknowledge timer's tick, and what it leaves for after it.
    void ackTimer() {
        link.Ack_Timer_Timer();
        pump();
    }

    void read() {
        ASSERT_EQ(link.HID_Send_Command(reader::Cmd_Read_Memory, 0), ReaderLink::SendResult::Sent);
        runUntilQuiet();
    }

    std::size_t messagesWith(int id) const {
        std::size_t n = 0;
        for (const auto& c : dialogs.calls())
            if (c.text.contains(QStringLiteral("#%1").arg(id))) ++n;
        return n;
    }

    std::vector<EmulatedReader::Received> commandsOf(std::uint8_t cmd) const {
        std::vector<EmulatedReader::Received> out;
        for (const auto& r : reader->received())
            if (r.cmd == cmd) out.push_back(r);
        return out;
    }

    FixedClock clock;
    Flags flags;
    ReaderState readerState;
    CollectorValues values;
    Memory_Image image;
    ScriptedDialogs dialogs;
    EmulatedHidLibrary hid;
    RecordingView view;
    ReaderLink link;
    // Held here too: an unplug drops the library's hold, and the test still
    // looks at what the reader received.
    std::shared_ptr<EmulatedReader> reader;
};

} // namespace qv::test
