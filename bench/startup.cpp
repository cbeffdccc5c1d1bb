// Start-up of the whole program to a shown main window, and its peak memory.
//
// Each iteration runs this program again as a child process ("--child"), with
// the offscreen platform and a fresh program folder and settings store. The
// child starts the program as its main() does (start procedure, main window,
// grid, texts), waits until the window is exposed, and reports its peak
// resident memory (peak_rss_MiB). The parent notes the time from the launch
// to that report (shown_ms, wall clock); its manual time is the whole
// process: launch, start-up, shut-down. Counters are medians of the runs.
//
// Beside it, in the same run, a bare Qt Widgets window built the same way
// ("--bare": the same program, application and style, an empty main window
// of the program's start size shown): what any window of this toolkit costs;
// and the program's main window alone ("--window": its controls and menus,
// made and shown with no settings, texts, register, grid rows or other
// windows): what the start cannot go below while it shows that window.
#include "../tests/support/TempProgramFolder.h"
#include "app/MainState.h"
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "platform/Clock.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/QtDialogs.h"
#include "register/RegisterState.h"

#include <QApplication>
#include <QMainWindow>
#include <QStyleFactory>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Milliseconds since this process was started (from /proc/self/stat).
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = content.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(content.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) {
        rest >> field;
        if (i == 22) break;
    }
    const double startTicks = std::stod(field);
    std::ifstream up("/proc/uptime");
    double uptime = 0;
    up >> uptime;
    return (uptime - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// Waits until the window is exposed, then prints the time since the process
// started and the peak resident set.
int reportShown(QWidget& w) {
    QWindow* window = w.windowHandle();
    while (!window || !window->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window = w.windowHandle();
    }
    QCoreApplication::processEvents();
    const double shown = msSinceProcessStart();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", shown, usage.ru_maxrss);
    std::fflush(stdout); // the parent notes when the window is up
    return 0;
}

int runChild(int argc, char** argv) {
    qv::readTimeZoneOnce(); // as the program's main() does
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qv::QtDialogs dialogs;
    qv::NoAdapterTmex tmex;
    qv::SystemClock clock;
    qv::Program program(dialogs, tmex, clock, {QStringLiteral("quorivantel")});
    if (program.Main() != qv::Application::StartResult::Running) return 2;
    return reportShown(*program.mainForm());
}

int runWindowChild(int argc, char** argv) {
    qv::readTimeZoneOnce();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qv::QtDialogs dialogs;
    qv::Flags flags;
    qv::MainState state;
    qv::RegisterState reg;
    qv::CollectorValues values;
    qv::Main_frm window(flags, state, reg, values, dialogs);
    window.resize(window.px(12100) - 16, window.px(9000)); // the start size
    window.show();
    return reportShown(window);
}

int runBareChild(int argc, char** argv) {
    qv::readTimeZoneOnce();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    window.resize(790, 600);
    window.show();
    return reportShown(window);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs this program as `mode` child once per iteration; the counters are the
// medians of the children's own figures.
void runChildren(benchmark::State& state, const char* mode) {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    std::vector<double> shownMs, rssKiB;
    for (auto _ : state) {
        qv::test::TempProgramFolder home;
        const std::string cmd = "QT_QPA_PLATFORM=offscreen QUORIVANTEL_HOME='" + home.path().toStdString() +
                                "' XDG_CONFIG_HOME='" + home.configPath().toStdString() + "' '" + self +
                                "' " + mode + " 2>/dev/null";
        const auto t0 = std::chrono::steady_clock::now();
        FILE* child = popen(cmd.c_str(), "r");
        double shown = 0;
        long rss = 0;
        const int got = child ? std::fscanf(child, "%lf %ld", &shown, &rss) : 0;
        const auto up = std::chrono::steady_clock::now();
        const int rc = child ? pclose(child) : -1;
        const auto t1 = std::chrono::steady_clock::now();
        if (got != 2 || rc != 0) {
            state.SkipWithError("the child did not start the program");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // The child's own figure counts in clock ticks (10 ms): the parent's
        // is finer, launch to the child's report (after the window is up).
        shownMs.push_back(std::chrono::duration<double, std::milli>(up - t0).count());
        rssKiB.push_back(double(rss));
    }
    state.counters["shown_ms"] = median(shownMs);
    state.counters["peak_rss_MiB"] = median(rssKiB) / 1024.0;
}

void BM_StartupToShownWindow(benchmark::State& state) {
    runChildren(state, "--child");
}
BENCHMARK(BM_StartupToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MainWindowAlone(benchmark::State& state) {
    runChildren(state, "--window");
}
BENCHMARK(BM_MainWindowAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareWidgetsWindow(benchmark::State& state) {
    runChildren(state, "--bare");
}
BENCHMARK(BM_BareWidgetsWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return runChild(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--window") == 0) return runWindowChild(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--bare") == 0) return runBareChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
