#pragma once

#include <QApplication>
#include <QByteArray>
#include <QStyleFactory>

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

} // namespace qv
