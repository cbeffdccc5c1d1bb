// A full VQ-21 read through its mailbox on the emulated 1-Wire bus: all 256
// record pages (4096 records), each page a request, the handshake, the
// reply read and the page window, slot by slot through every device layer.
//
// Reported: the modelled bus time of the read (slots and resets at standard
// speed, plus the 200 ms the page request waits for each reply) and the host
// time it took, as host milliseconds per second of modelled bus time.
#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/RawRecord.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/Vq21Collector.h"
#include "onewire/CollectorLink.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace qv;

// A window that lets its waits pass as quiet bus time.
class BusTimeView final : public CollectorView {
public:
    explicit BusTimeView(OneWireBus& bus) : m_bus(bus) {}
    void processEvents() override {}
    void waitMs(int ms) override { m_bus.idle(static_cast<std::int64_t>(ms) * 1000); }

private:
    OneWireBus& m_bus;
};

Memory_Image fullCollector() {
    CollectorMemoryBuilder b;
    b.setCursor(1);
    std::uint32_t t = 880'000'000;
    for (int n = 0; n < 4096; ++n) {
        t += 60 + static_cast<std::uint32_t>((n * 37) % 400);
        b.addTouch(
            CollectorMemoryBuilder::makeRom(0x01, 0x1A2B'0000ULL + static_cast<std::uint64_t>(n % 250)), t);
    }
    b.setCounters(4096 + 5000, 5000).setRecordCount(4096 % 4096).setRecordPointer(0);
    return b.build();
}

void BM_ReadAllPagesThroughTheMailbox(benchmark::State& state) {
    const Memory_Image image = fullCollector();
    double busSeconds = 0;
    double slotSeconds = 0;
    double hostSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EmulatedOneWire road;
        BusClock clock(road.bus(), QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC));
        auto collector = Vq21Collector::fromImage(image, clock);
        road.bus().attach(collector);
        OneWireState ow;
        Flags flags;
        flags.PortType = 5;
        CollectorValues values;
        Raw_Records records;
        BusTimeView view(road.bus());
        CollectorLink link{road.tmex(), ow, flags, values, records, view, [](int) { return QString(); },
                           clock};
        {
            const long h = road.tmex().TMExtendedStartSession(1, 5, nullptr);
            Tmex::Rom rom{};
            for (std::size_t k = 0; k < 8; ++k)
                rom[k] = collector->rom()[k];
            road.tmex().TMRom(h, ow.TMEX_State, rom);
            road.tmex().TMEndSession(h);
        }
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        for (std::int16_t p = 0; p < 256; ++p)
            if (Read_Collector_Page_Cmd(link, p) != 1) state.SkipWithError("a page failed");
        hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        busSeconds += static_cast<double>(road.bus().timeUs()) / 1e6;
        slotSeconds += static_cast<double>(road.bus().timeUs() - 256 * 200'000) / 1e6;
        benchmark::DoNotOptimize(records.record(4096));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bus_s"] = busSeconds / n;
    state.counters["host_ms_per_bus_s"] = 1000.0 * hostSeconds / busSeconds;
    state.counters["host_ms_per_slot_s"] = 1000.0 * hostSeconds / slotSeconds;
}
BENCHMARK(BM_ReadAllPagesThroughTheMailbox)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
