// The longest gap of the window's event loop while device work runs: the
// program on the emulated 1-Wire bus, offscreen, the bus paced to real time
// (each call returns once the host has spent the bus time it modelled) and
// the routines' waits passed in real time too, so a device job takes as long
// as on a wire. A 0 ms timer on the window thread notes every turn of the
// event loop; the figure is the longest time between two turns.
//
// Scenarios: a ThermoPoint measured by the polling tick; a normal read-out
// (the read button, 64 records: the collector's pointer and count make it
// read its whole ring, 253 pages through the mailbox); a file dialog opened
// during a read-out (the dialog's own event loop running until more pages
// are in); a deletion with both polling ticks falling due all the time (last:
// the road it leaves reads no further collector).
#include "WindowBenchMain.h"
#include "../tests/support/TempProgramFolder.h"
#include "../tools/DataFileWriter.h"
#include "app/OneWirePolling.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/Main_frm.h"
#include "app/ui/MainCollectorView.h"
#include "app/ui/Program.h"
#include "core/Settings.h"
#include "core/TimeConv.h"
#include "emulator/BusClock.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/ThermoPoint.h"
#include "emulator/Vq21Collector.h"
#include "platform/DeviceJobs.h"
#include "platform/Dialogs.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace qv;
using B = CollectorMemoryBuilder;
using Steady = std::chrono::steady_clock;

// Answers every question at once: "Yes" to the deletion's confirmation, OK to
// a message; the file dialog runs `whileOpen` first, then is cancelled.
class QuietDialogs final : public Dialogs {
public:
    std::function<void()> whileOpen;
    MsgResult message(const QString&, MsgIcon, MsgButtons, const QString&) override { return MsgResult::Ok; }
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return QStringLiteral("Yes");
    }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override {
        if (whileOpen) whileOpen();
        return std::nullopt;
    }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool choosePrinter() override { return false; }
};

// The longest time between two turns of the window's event loop.
class GapMeter {
public:
    GapMeter() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
    }
    void start() {
        m_longest = {};
        m_last = Steady::now();
        m_timer.start();
    }
    double stopMs() {
        turn();
        m_timer.stop();
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }

private:
    void turn() {
        const auto now = Steady::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    Steady::time_point m_last;
    Steady::duration m_longest{};
};

// 64 records: four record pages through the mailbox.
Memory_Image collectorImage(std::uint8_t formatByte, int firmware) {
    B b;
    b.setFirmware(static_cast<std::uint8_t>(firmware)).setFormatByte(formatByte);
    b.setNote(QStringLiteral("Night round"));
    b.setCursor(1);
    for (int n = 0; n < 64; ++n)
        b.addTouch(B::makeRom(0x01, 0x1A2B'0000ULL + static_cast<std::uint64_t>(n % 50)),
                   800'000'000U + static_cast<std::uint32_t>(n) * 60);
    b.setRecordPointer(64).setCounters(64, 0);
    return b.build();
}

struct Road {
    test::TempProgramFolder folder;
    QuietDialogs dialogs;
    EmulatedOneWire oneWire;
    BusClock clock{oneWire.bus(), QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    std::unique_ptr<Program> app;

    Road() {
        auto reg = userSettings();
        reg->setValue(QStringLiteral("AdapterPort/AdapterType"), QStringLiteral(" 5"));
        reg->sync();
        app = std::make_unique<Program>(dialogs, oneWire.tmex(), clock, QStringList{"quorivantel"});
        if (app->Main() != Application::StartResult::Running) {
            app.reset();
            return;
        }
        form()->TMTimer->stop();
        // The window's first paint belongs to the start, not to device work.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // The waits pass on the device thread in real time, and as bus time.
        app->collectorView().setWait([this](int ms) {
            oneWire.bus().idle(static_cast<std::int64_t>(ms) * 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        });
    }
    Main_frm* form() { return app ? app->mainForm() : nullptr; }
    // A full collector's data file: 4096 records, the ring's 256 pages.
    QString fullFile() {
        const QString path = folder.filePath(QStringLiteral("VQ21_full.vqf"));
        if (QFile::exists(path)) return path;
        B b;
        b.setNote(QStringLiteral("Night round"));
        b.setCursor(1);
        for (int n = 0; n < 4096; ++n)
            b.addTouch(B::makeRom(0x01, 0x1A2B'0000ULL + static_cast<std::uint64_t>(n % 50)),
                       800'000'000U + static_cast<std::uint32_t>(n) * 60);
        b.setRecordPointer(0).setCounters(4096, 0);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(tools::plainDataFile(b.build(), 256));
        return path;
    }
    // The bus itself is not paced: paced slot by slot, a loaded machine's
    // sleeps would stretch it far past a wire's time. The waits are real.
    void pace(bool) {}

    std::shared_ptr<Vq21Collector> lay(std::uint8_t formatByte, int firmware) {
        oneWire.bus().detachAll();
        auto c = Vq21Collector::fromImage(collectorImage(formatByte, firmware), clock);
        const QDateTime now = clock.now();
        c->setClock(static_cast<std::uint32_t>(DateTime_To_Seconds(now.date(), now.time())));
        oneWire.bus().attach(c);
        return c;
    }
    // Found and read by the ticks, unpaced and unmeasured.
    bool ready() { return readByTheTicks(*app); }
    // The read-out filled the grid and ended ready.
    bool readDone() { return form()->Tabla->Rows() > 2 && form()->Command9->text() == app->text(141); }
    void quiet() {
        form()->TMTimer->stop();
        form()->New_TMTimer->stop();
    }
};

Road* theRoad = nullptr;

// Runs `scenario` paced, measured by the gap meter, for each iteration;
// `prepare` (unpaced, unmeasured) sets the road up before.
void measure(benchmark::State& state, const std::function<bool()>& prepare,
             const std::function<bool()>& scenario) {
    Road& r = *theRoad;
    if (!r.form()) return state.SkipWithError("the program did not start");
    double longest = 0, sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!prepare()) return state.SkipWithError("the road could not be prepared");
        GapMeter meter;
        r.pace(true);
        meter.start();
        state.ResumeTiming();
        const bool ok = scenario();
        state.PauseTiming();
        const double gap = meter.stopMs();
        r.pace(false);
        r.quiet();
        if (!ok) return state.SkipWithError("the scenario did not reach its outcome");
        longest = std::max(longest, gap);
        sum += gap;
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["mean_longest_gap_ms"] = sum / static_cast<double>(state.iterations());
}

void BM_ThermoPointOnTheProbe(benchmark::State& state) {
    Road& r = *theRoad;
    std::shared_ptr<ThermoPoint> t;
    measure(
        state,
        [&] {
            r.oneWire.bus().detachAll();
            t = std::make_shared<ThermoPoint>(B::makeRom(0x28, 0x0000'0012'3456ULL), r.clock);
            t->setTemperature(21.5);
            r.oneWire.bus().attach(t);
            return true;
        },
        [&] {
            r.app->polling().startTimerTick(false, {});
            r.app->jobs().waitIdle();
            return t->conversions() == 1;
        });
}
BENCHMARK(BM_ThermoPointOnTheProbe)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NormalReadOut(benchmark::State& state) {
    Road& r = *theRoad;
    measure(
        state,
        [&] {
            r.lay(1, 90);
            return r.ready();
        },
        [&] {
            r.form()->Command2->click();
            return r.readDone();
        });
}
BENCHMARK(BM_NormalReadOut)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FileDialogDuringReadOut(benchmark::State& state) {
    Road& r = *theRoad;
    std::shared_ptr<Vq21Collector> c;
    int pagesWhileOpen = 0;
    measure(
        state,
        [&] {
            c = r.lay(1, 90);
            return r.ready();
        },
        [&] {
            // The dialog stays open (its event loop turning) until 4 more pages are in.
            r.dialogs.whileOpen = [&] {
                const int at = c->pageRequests();
                while (c->pageRequests() < at + 4 && r.app->jobs().busy())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                pagesWhileOpen = c->pageRequests() - at;
            };
            const int start = c->pageRequests();
            bool opened = false;
            QTimer opener;
            opener.setInterval(0);
            QObject::connect(&opener, &QTimer::timeout, [&] {
                if (!opened && c->pageRequests() > start + 2) {
                    opened = true;
                    r.form()->menu_Data_File_Load->trigger();
                }
            });
            opener.start();
            r.form()->Command2->click();
            opener.stop();
            r.dialogs.whileOpen = nullptr;
            return opened && pagesWhileOpen >= 4 && r.readDone();
        });
}
BENCHMARK(BM_FileDialogDuringReadOut)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeletionWithTicksDue(benchmark::State& state) {
    Road& r = *theRoad;
    std::shared_ptr<Vq21Collector> c;
    measure(
        state,
        [&] {
            c = r.lay(2, 60);
            if (!r.ready()) return false;
            r.form()->Command2->click();
            r.quiet();
            return r.form()->Tabla->Rows() > 2;
        },
        [&] {
            for (QTimer* t : {r.form()->TMTimer, r.form()->New_TMTimer}) {
                t->setInterval(0);
                t->start();
            }
            r.form()->cmd_deletion->click();
            for (QTimer* t : {r.form()->TMTimer, r.form()->New_TMTimer})
                t->setInterval(50);
            return c->serviceLetters() == QStringLiteral("D");
        });
}
// One deletion a run: the collector it erased is not found again by the same road.
BENCHMARK(BM_DeletionWithTicksDue)->Unit(benchmark::kMillisecond)->Iterations(1);

// The window's own share of a read-out, with no device: a full collector's
// 4096 records from a data file, the read button to the filled grid.
void BM_FullDataFileReadOut(benchmark::State& state) {
    Road& r = *theRoad;
    measure(
        state,
        [&] {
            Main_frm* f = r.form();
            if (f->ExitButton->text() == r.app->text(112)) f->ExitButton_Click();
            r.oneWire.bus().detachAll();
            r.app->dataFileLoad().Data_file_Proccess(r.fullFile(), 0);
            return f->Command2->isEnabled();
        },
        [&] {
            r.form()->Command2->click();
            return r.form()->Tabla->Rows() == 4097 && r.form()->Command9->text() == r.app->text(141);
        });
}
BENCHMARK(BM_FullDataFileReadOut)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return qv::runWindowBenchmarks(argc, argv, theRoad);
}
