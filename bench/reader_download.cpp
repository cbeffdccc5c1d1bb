// A full collector download from the emulated reader: 257 blocks of 256
// bytes in 64-byte reports, each block CRC-checked, acknowledged and stored,
// then the image checked in memory as the data-file loader's memory mode
// does. The reader answers at once, so the figure is the host's own time per
// image; the USB transfer itself takes about a second (one report per
// millisecond).
#include "../tests/support/SilentDialogs.h"
#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"
#include "datafile/DataFileLoader.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "usbreader/ReaderLink.h"
#include "usbreader/ReaderLinkView.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace qv;

// A reader window that does nothing but check the downloaded image: every hook is empty or answers
// a fixed value, except Data_file_Proccess, which checks the image in memory and records the
// result in the shared Flags.
class BenchView final : public ReaderLinkView {
public:
    explicit BenchView(Flags& f, Memory_Image& i) : flags(f), image(i) {}
    void startHidErrorTimer(int) override {}
    void stopHidErrorTimer() override {}
    void stopHidInitTimer() override {}
    void setNewTMTimerEnabled(bool) override {}
    void showReaderVersion(const QString&) override {}
    QString adapterName() const override { return {}; }
    void setGaugeMaximum(int) override {}
    void setGaugeValue(int) override {}
    void setGaugeBackColour(std::uint32_t) override {}
    void setStatusCaption(const QString&) override {}
    void setReadButtonEnabled(bool) override {}
    bool readButtonEnabled() const override { return true; }
    void setServiceMenuEnabled(bool) override {}
    void setRegisterMenuEnabled(bool) override {}
    void setLastSetCaption(const QString&) override {}
    void showCollectorNote(const QString&, bool) override {}
    void showCollectorHeader(const HeaderDecode&) override {}
    QString collectorId() const override { return {}; }
    void setCollectorRom(const QString&) override {}
    bool recordsGreyed() const override { return false; }
    // The link hands over the block count; the image is checked in memory, so no file is read and
    // the path is ignored. Image_Loaded follows the check's ok(), and the loop below reads it
    // after each download.
    void Data_file_Proccess(const QString&, long blocks) override {
        flags.Image_Loaded = checkMemoryImage(image.bytes(), static_cast<int>(blocks)).ok();
        ++loads;
    }
    void Command2_Click() override {}
    void Frm_Init() override {}
    void offerForEntlisting(const QString&) override {}
    void showThermoTemperature(float) override {}
    void showClocks(const QString&, const QString&, const QString&, const QString&) override {}
    void setClockStatus(const QString&) override {}
    QString intervalLimitText() const override { return {}; }
    void setIntervalLimitText(const QString&) override {}
    void setIntervalLimitColour(std::uint32_t) override {}
    QString intervalCountText() const override { return {}; }
    void setIntervalCountText(const QString&) override {}
    void setIntervalCountColour(std::uint32_t) override {}
    void setRepairCaption(const QString&) override {}
    void setExclamationVisible(bool) override {}
    bool serviceWindowVisible() const override { return false; }
    void showServiceWindow() override {}
    void yield() override {}

    // The same Flags and Memory_Image the ReaderLink is given, so the check sees the very bytes
    // the link stored and the loop sees the flag the check set; both must outlive the view.
    Flags& flags;
    Memory_Image& image;
    int loads = 0;
};

// A full ring of 4096 touches of one button, a minute apart, with the counters at 4096 and 0 and
// the record pointer at 0.
Memory_Image fullCollector() {
    CollectorMemoryBuilder b;
    b.setFirmware(90).setRecordPointer(0).setCounters(4096, 0);
    const Rom rom = CollectorMemoryBuilder::makeRom(0x01, 0x1A2B3C);
    b.setCursor(1);
    for (int i = 0; i < 4096; ++i)
        b.addTouch(rom, 1'700'000'000U + static_cast<std::uint32_t>(i) * 60);
    return b.build();
}

void BM_FullDownload(benchmark::State& state) {
    // The collector and the link are built once, outside the timed loop, so each iteration
    // measures only a download and its check.
    const Memory_Image collector = fullCollector();
    Flags flags;
    ReaderState readerState;
    CollectorValues values;
    Memory_Image image;
    BenchView view(flags, image);
    test::SilentDialogs dialogs;
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    EmulatedHidLibrary hid;
    auto reader = std::make_shared<EmulatedReader>();
    reader->setCollector(collector, 256);
    hid.plug(reader);
    // The text lookup answers an empty text for every id, and the file-name callback always names
    // "temp.vqf".
    ReaderLink link({hid, view, flags, readerState, values, image, dialogs, [](int) { return QString(); },
                     clock, QStringLiteral("b"), [] { return QStringLiteral("temp.vqf"); }});
    // The start-up calls run once, in this order, before the first command is sent.
    link.Form_Load();
    link.HID_Init_Timer_Timer();
    for (auto _ : state) {
        link.HID_Send_Command(0x0F, 1);
        // The emulated reader answers at once, so its reports come in with no wait.
        hid.pump();
        // The window's steps after the last block (the image loaded).
        while (link.stepsPending())
            QCoreApplication::processEvents();
        // A download counts only if the image passed the check and no download is still running.
        // After a failure the loop stops, and the skipped run reports no figures.
        if (!flags.Image_Loaded || link.DownloadRunning()) {
            state.SkipWithError("download did not complete");
            break;
        }
    }
    // Each iteration counts as one whole memory image.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Memory_Image::Size));
    // 257 blocks of five reports each, 1,285 reports per image.
    state.counters["reports"] = 257 * 5;
}
BENCHMARK(BM_FullDownload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The application object lives for the whole run, because the loop drives its event queue
    // through processEvents.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
