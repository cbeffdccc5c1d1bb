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

#include <gtest/gtest.h>

namespace qv::test {

// The main window as the reader link sees it: every control it touches, as
// plain values. The data-file loader's memory mode is the real check.
class RecordingView final : public ReaderLinkView {
public:
    explicit RecordingView(Flags& flags, Memory_Image& image) : m_flags(flags), m_image(image) {}

    int errorTimerMs = 0; // 0: stopped
    bool initTimerRunning = true;
    bool newTMTimer = true;
    QString version;
    int gaugeMax = 0, gaugeValue = 0, gaugeValueMaxSeen = 0;
    std::uint32_t gaugeBack = 0;
    QString status;
    bool readButton = false;
    bool serviceMenu = true, registerMenu = true;
    QString lastSet;
    QString note;
    bool noteGood = false;
    int headersShown = 0;
    QString Text5;
    bool greyed = false;
    QString loadedFile;
    long loadedBlocks = 0;
    int loads = 0, reads = 0, inits = 0;
    std::vector<QString> entlisted;
    float thermo = -999;
    QString clocks[4];
    QString clockStatus, limitText, countText;
    std::uint32_t limitColour = 0, countColour = 0;
    QString repair;
    bool exclamation = false, serviceVisible = false;
    int serviceShown = 0;

    void startHidErrorTimer(int ms) override { errorTimerMs = ms; }
    void stopHidErrorTimer() override { errorTimerMs = 0; }
    void stopHidInitTimer() override { initTimerRunning = false; }
    void setNewTMTimerEnabled(bool on) override { newTMTimer = on; }
    void showReaderVersion(const QString& v) override { version = v; }
    QString adapterName() const override { return QStringLiteral("QVReader"); }
    void setGaugeMaximum(int m) override { gaugeMax = m; }
    void setGaugeValue(int v) override {
        gaugeValue = v;
        gaugeValueMaxSeen = std::max(gaugeValueMaxSeen, v);
    }
    void setGaugeBackColour(std::uint32_t c) override { gaugeBack = c; }
    void setStatusCaption(const QString& c) override { status = c; }
    void setReadButtonEnabled(bool on) override { readButton = on; }
    bool readButtonEnabled() const override { return readButton; }
    void setServiceMenuEnabled(bool on) override { serviceMenu = on; }
    void setRegisterMenuEnabled(bool on) override { registerMenu = on; }
    void setLastSetCaption(const QString& c) override { lastSet = c; }
    void showCollectorNote(const QString& c, bool good) override {
        note = c;
        noteGood = good;
    }
    void showCollectorHeader(const HeaderDecode& h) override {
        ++headersShown;
        Text5 = h.Text5;
    }
    QString collectorId() const override { return Text5; }
    bool recordsGreyed() const override { return greyed; }
    void Data_file_Proccess(const QString& file, long blocks) override {
        ++loads;
        loadedFile = file;
        loadedBlocks = blocks;
        const DataFileCheck c = checkMemoryImage(m_image.bytes(), static_cast<int>(blocks));
        if (c.ok()) {
            m_flags.Image_Loaded = true;
            m_flags.Collector_Found = -1;
        } else {
            m_flags.Image_Loaded = false;
        }
    }
    void Command2_Click() override { ++reads; }
    void Frm_Init() override {
        ++inits;
        m_flags.Image_Loaded = false;
    }
    void offerForEntlisting(const QString& id) override { entlisted.push_back(id); }
    void showThermoTemperature(float c) override { thermo = c; }
    void showClocks(const QString& a, const QString& b, const QString& c, const QString& d) override {
        clocks[0] = a;
        clocks[1] = b;
        clocks[2] = c;
        clocks[3] = d;
    }
    void setClockStatus(const QString& t) override { clockStatus = t; }
    QString intervalLimitText() const override { return limitText; }
    void setIntervalLimitText(const QString& t) override { limitText = t; }
    void setIntervalLimitColour(std::uint32_t c) override { limitColour = c; }
    QString intervalCountText() const override { return countText; }
    void setIntervalCountText(const QString& t) override { countText = t; }
    void setIntervalCountColour(std::uint32_t c) override { countColour = c; }
    void setRepairCaption(const QString& c) override { repair = c; }
    void setExclamationVisible(bool on) override { exclamation = on; }
    bool serviceWindowVisible() const override { return serviceVisible; }
    void showServiceWindow() override { ++serviceShown; }
    void yield() override {}

private:
    Flags& m_flags;
    Memory_Image& m_image;
};

// The reader link against the emulated reader, through the emulated HID
// library, with a clock the test steps.
class ReaderLinkFixture : public ::testing::Test {
protected:
    ReaderLinkFixture()
        : clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0))), view(flags, image),
          link({hid, view, flags, values, image, dialogs,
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
        reader = r.get();
        return hid.plug(std::move(r));
    }

    // Load and the connect timer's tick, as the main window runs them.
    void start() {
        link.Form_Load();
        link.HID_Init_Timer_Timer();
    }

    // Delivers everything the reader sends, stepping time for its time-outs
    // and for the acknowledge timer, until nothing moves.
    void runUntilQuiet(int maxSeconds = 10) {
        hid.pump();
        for (int s = 0; s < maxSeconds * 10; ++s) {
            clock.advanceMs(100);
            const int moved = hid.advance(100);
            if (s % 10 == 9) link.Ack_Timer_Timer();
            if (moved == 0 && !link.DownloadRunning() && !(reader && reader->downloading())) break;
        }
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
    CollectorValues values;
    Memory_Image image;
    ScriptedDialogs dialogs;
    EmulatedHidLibrary hid;
    RecordingView view;
    ReaderLink link;
    EmulatedReader* reader = nullptr;
};

} // namespace qv::test
