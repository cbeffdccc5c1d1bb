// A full VQ-21 read-out through the program on the emulated 1-Wire bus,
// offscreen: a collector holding 4096 records (the whole ring, 256 pages) is
// found and read by the polling ticks, and the read button fetches every page
// through the mailbox and fills the records grid.
//
// The bus is not paced and the routines' waits pass as quiet bus time, so
// the host time measured is all host work: the protocol code, the emulated
// devices slot by slot, the decode and the grid. Reported beside it: the
// modelled bus time of the same read-out (slots and resets at standard speed
// plus the waits) and the host time as a share of it.
#include "WindowBenchMain.h"
#include "../tests/support/TempProgramFolder.h"
#include "app/OneWirePolling.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/MainCollectorView.h"
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "core/Settings.h"
#include "emulator/BusClock.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/Vq21Collector.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

using namespace qv;

struct Road {
    test::TempProgramFolder folder;
    QtDialogs dialogs;
    EmulatedOneWire oneWire;
    BusClock clock{oneWire.bus(), QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    std::shared_ptr<Vq21Collector> collector;
    std::unique_ptr<Program> app;

    Road() {
        auto reg = userSettings();
        reg->setValue(QStringLiteral("AdapterPort/AdapterType"), QStringLiteral(" 5"));
        reg->sync();
        collector = Vq21Collector::fromImage(fullRingCollector(), clock);
        oneWire.bus().attach(collector);
        app = std::make_unique<Program>(dialogs, oneWire.tmex(), clock, QStringList{"quorivantel"});
        if (app->Main() != Application::StartResult::Running) {
            app.reset();
            return;
        }
        form()->TMTimer->stop();
        app->collectorView().setWait([this](int ms) {
            oneWire.bus().idle(static_cast<std::int64_t>(ms) * 1000);
            QCoreApplication::processEvents();
        });
    }
    Main_frm* form() { return app ? app->mainForm() : nullptr; }

    // Found and read by the ticks, as when the collector is laid on the probe.
    bool ready() { return readByTheTicks(*app); }
    bool read() {
        form()->Command2->click();
        form()->New_TMTimer->stop();
        return form()->Tabla->Rows() == 4097 && form()->Command9->text() == app->text(141);
    }
};

Road* theRoad = nullptr;

void BM_Vq21ReadOut(benchmark::State& state) {
    Road& r = *theRoad;
    if (!r.form()) return state.SkipWithError("the program did not start");
    double busSeconds = 0, hostSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!r.ready()) return state.SkipWithError("the collector was not found");
        const std::int64_t busStart = r.oneWire.bus().timeUs();
        const auto hostStart = std::chrono::steady_clock::now();
        state.ResumeTiming();
        const bool ok = r.read();
        state.PauseTiming();
        hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart).count();
        busSeconds += static_cast<double>(r.oneWire.bus().timeUs() - busStart) / 1e6;
        if (!ok) return state.SkipWithError("the grid was not filled");
        state.ResumeTiming();
    }
    state.counters["bus_s"] = busSeconds / static_cast<double>(state.iterations());
    state.counters["host_s"] = hostSeconds / static_cast<double>(state.iterations());
    state.counters["host_per_bus_pct"] = busSeconds > 0 ? 100.0 * hostSeconds / busSeconds : 0;
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_Vq21ReadOut)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return qv::runWindowBenchmarks(argc, argv, theRoad);
}
