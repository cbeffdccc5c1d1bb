#pragma once

#include "app/OneWirePolling.h"
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"

#include <QApplication>
#include <QByteArray>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace qv {

// main() of a benchmark that drives the program's windows: offscreen, in the
// tests' style, with one Road (the program and its devices) made for all the
// benchmarks and reached through `slot` while they run.
template <class Road> int runWindowBenchmarks(int argc, char** argv, Road*& slot) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto road = std::make_unique<Road>();
    slot = road.get();
    benchmark::RunSpecifiedBenchmarks();
    slot = nullptr;
    road.reset();
    benchmark::Shutdown();
    return 0;
}

// The collector on the probe found and read by the polling ticks, run by
// hand from a new round, unpaced; true once its data are read.
inline bool readByTheTicks(Program& app) {
    Main_frm* f = app.mainForm();
    if (f->ExitButton->text() == app.text(112)) f->ExitButton_Click();
    f->Set_Init();
    f->TMTimer->stop();
    for (int i = 0; i < 10 && !app.flags().Data_Read; ++i) {
        if (f->New_TMTimer->isActive())
            app.polling().New_TMTimer_Timer();
        else
            app.polling().TMTimer_Timer();
    }
    f->New_TMTimer->stop();
    return app.flags().Data_Read;
}

} // namespace qv
