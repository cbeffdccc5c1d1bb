// A full VQ-21 read (all 256 record pages through the mailbox) through the
// DS9097U: the real DS2480B master on a serial port at 115,200 baud, the
// DS2480B emulator on the other end of a pseudo-terminal, the emulated bus
// behind it.
//
// Reported per read: the host time it took, the modelled time of the bytes
// the master sent on a 115,200 baud line (ten bits a byte; the replies run
// alongside), the modelled 1-Wire time of the slots and resets at standard
// speed without the program's waits, and the ratio host / line.
#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/RawRecord.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/Ds2480bEmulator.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/Vq21Collector.h"
#include "onewire/CollectorLink.h"
#include "platform/tmex/MasterTmex.h"
#include "platform/tmex/SerialPorts.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace qv;

// A window that lets its waits pass as quiet bus time, and counts them.
class BusTimeView final : public CollectorView {
public:
    explicit BusTimeView(OneWireBus& bus) : m_bus(bus) {}
    void processEvents() override {}
    void waitMs(int ms) override {
        m_bus.idle(static_cast<std::int64_t>(ms) * 1000);
        waitedUs += static_cast<std::int64_t>(ms) * 1000;
    }
    std::int64_t waitedUs = 0;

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
    b.setCounters(4096 + 5000, 5000).setRecordCount(0).setRecordPointer(0);
    return b.build();
}

void BM_FullReadThroughDs2480bAt115200(benchmark::State& state) {
    const Memory_Image image = fullCollector();
    double hostSeconds = 0;
    double lineSeconds = 0;
    double wireSeconds = 0;
    int retries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OneWireBus bus;
        EmulatedMaster wire(bus);
        Ds2480bEmulator emulator(wire);
        SerialPorts ports(SerialPorts::Kind::Ds2480b, [&](short) { return emulator.devicePath(); });
        MasterTmex tmex;
        tmex.serve(5, ports);
        BusClock clock(bus, QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC));
        auto collector = Vq21Collector::fromImage(image, clock);
        bus.attach(collector);
        OneWireState ow;
        Flags flags;
        flags.PortNum = 1;
        flags.PortType = 5;
        CollectorValues values;
        Raw_Records records;
        BusTimeView view(bus);
        CollectorLink link{tmex, ow, flags, values, records, view, [](int) { return QString(); }, clock};
        {
            // The detect and the current ROM, before the clock starts.
            const long h = tmex.TMExtendedStartSession(1, 5, nullptr);
            if (h <= 0 || tmex.TMSetup(h) != 1) {
                state.SkipWithError("no adapter");
                break;
            }
            Tmex::Rom rom{};
            for (std::size_t k = 0; k < 8; ++k)
                rom[k] = collector->rom()[k];
            tmex.TMRom(h, ow.TMEX_State, rom);
            tmex.TMEndSession(h);
        }
        const auto lineBefore = emulator.lineTimeNs();
        const auto busBefore = bus.timeUs();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        // A page that fails is read again, as the read-out does.
        int failures = 0;
        for (std::int16_t p = 0; p < 256 && failures < 4;)
            if (Read_Collector_Page_Cmd(link, p) == 1)
                ++p;
            else
                ++failures;
        hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failures >= 4) {
            state.SkipWithError("a page failed four times");
            break;
        }
        retries += failures;

        state.PauseTiming();
        lineSeconds += static_cast<double>(emulator.lineTimeNs() - lineBefore) / 1e9;
        wireSeconds += static_cast<double>(bus.timeUs() - busBefore - view.waitedUs) / 1e6;
        benchmark::DoNotOptimize(records.record(4096));
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["host_s"] = hostSeconds / n;
    state.counters["line_s"] = lineSeconds / n;
    state.counters["wire_s"] = wireSeconds / n;
    state.counters["host_per_line"] = hostSeconds / lineSeconds;
    state.counters["page_retries"] = retries;
}
BENCHMARK(BM_FullReadThroughDs2480bAt115200)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
