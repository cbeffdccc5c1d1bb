// A full VQ-21 read (all 256 record pages through the mailbox) through each
// real 1-Wire master and its adapter's emulator: the DS9097U (DS2480B
// master at 9,600 baud) and the DS9097E (passive master) on a
// pseudo-terminal, the USB2490 (DS2490 master) behind its USB transport.
// The bus and the collector behind the emulators are the emulated ones.
//
// The second argument is the latency each write-to-reply turn of a serial
// adapter costs, in ms (0 for the bare pseudo-terminal; 1 for a USB-serial
// converter at low latency, 16 for FTDI's default latency timer); the
// emulator holds each reply that long.
//
// Counters per read: `round_trips` (write-to-reply turns on the serial
// line; USB transfers for the DS2490), `wall_s` (host time, latency
// included), `wire_s` (the 1-Wire time of the slots and resets at standard
// speed), `line_s` (the time the bytes the master sent take on the serial
// line at their rates), `bus_s` (the bus time of the read, without the
// program's waits: the serial line's time and the 1-Wire side's as the
// adapter's emulator overlaps them), `waits_s` (the program's own waits for
// the collector, which pass as bus time here), and `model_per_wire`: what a
// real adapter would need, the slower of line and wire plus round trips
// times latency, over the 1-Wire time.
//
// BM_PacedMemoryRead: an 8 KiB Read Memory of a memory button on the bus
// paced to real time, through each adapter and slot by slot through the
// in-process one; `wall_s` against `bus_s`, the traffic's bus time
// (`wall_per_bus` near 1 when the pacing keeps to the bus time as a whole).
#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/RawRecord.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/Ds2480bEmulator.h"
#include "emulator/Ds2490Emulator.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/MemoryDevice.h"
#include "emulator/PassiveAdapterEmulator.h"
#include "emulator/Vq21Collector.h"
#include "onewire/CollectorLink.h"
#include "platform/tmex/MasterTmex.h"
#include "platform/tmex/SerialPorts.h"
#include "platform/tmex/UsbPorts.h"

#include <QDateTime>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

using namespace qv;

enum Kind { Ds9097u = 0, Ds9097e = 1, Usb2490 = 2, InProcess = 3 };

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

// The 1-Wire time of the bus's resets and slots so far.
std::int64_t wireUs(const OneWireBus& bus) {
    return bus.resetCount() * OneWireBus::ResetUs + bus.slotCount() * OneWireBus::SlotUs;
}

// One adapter and its emulator in front of the emulated bus.
struct Road {
    Road(Kind kind, int latencyMs) : portType(kind == Ds9097u ? 5 : kind == Ds9097e ? 1 : 6) {
        if (kind == Ds9097u) {
            ds2480b = std::make_unique<Ds2480bEmulator>(wire);
            pty = ds2480b.get();
            serial = std::make_unique<SerialPorts>(SerialPorts::Kind::Ds2480b,
                                                   [this](short) { return pty->devicePath(); });
            tmex.serve(portType, *serial);
        } else if (kind == Ds9097e) {
            passive = std::make_unique<PassiveAdapterEmulator>(wire);
            pty = passive.get();
            serial = std::make_unique<SerialPorts>(SerialPorts::Kind::Passive,
                                                   [this](short) { return pty->devicePath(); });
            tmex.serve(portType, *serial);
        } else {
            backend.add(ds2490);
            usb = std::make_unique<UsbPorts>(backend);
            tmex.serve(portType, *usb);
        }
        if (pty) pty->setLatencyMs(latencyMs);
    }
    std::int64_t roundTrips() const { return pty ? pty->turns() : ds2490.transfers(); }
    std::int64_t lineNs() const { return pty ? pty->lineTimeNs() : 0; }

    short portType;
    OneWireBus bus;
    EmulatedMaster wire{bus};
    std::unique_ptr<Ds2480bEmulator> ds2480b;
    std::unique_ptr<PassiveAdapterEmulator> passive;
    PtyAdapterEmulator* pty = nullptr;
    Ds2490Emulator ds2490{wire};
    EmulatedUsbBackend backend;
    std::unique_ptr<SerialPorts> serial;
    std::unique_ptr<UsbPorts> usb;
    MasterTmex tmex;
};

void BM_FullRead(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const int latencyMs = static_cast<int>(state.range(1));
    const Memory_Image image = fullCollector();
    double wall = 0, wire = 0, line = 0, bus = 0, waits = 0, trips = 0;
    int retries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Road road(kind, latencyMs);
        BusClock clock(road.bus, QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC));
        auto collector = Vq21Collector::fromImage(image, clock);
        road.bus.attach(collector);
        OneWireState ow;
        Flags flags;
        flags.PortNum = 1;
        flags.PortType = road.portType;
        CollectorValues values;
        Raw_Records records;
        BusTimeView view(road.bus);
        CollectorLink link{road.tmex, ow, flags, values, records, view, [](int) { return QString(); }, clock};
        {
            // The detect and the current ROM, before the clock starts.
            const long h = road.tmex.TMExtendedStartSession(1, road.portType, nullptr);
            if (h <= 0 || road.tmex.TMSetup(h) != 1) {
                state.SkipWithError("no adapter");
                break;
            }
            Tmex::Rom rom{};
            for (std::size_t k = 0; k < 8; ++k)
                rom[k] = collector->rom()[k];
            road.tmex.TMRom(h, ow.TMEX_State, rom);
            road.tmex.TMEndSession(h);
        }
        const auto lineBefore = road.lineNs();
        const auto busBefore = road.bus.timeUs();
        const auto wireBefore = wireUs(road.bus);
        const auto tripsBefore = road.roundTrips();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        // A page that fails is read again, as the read-out does.
        int failures = 0;
        for (std::int16_t p = 0; p < 256 && failures < 4;)
            if (Read_Collector_Page_Cmd(link, p) == 1)
                ++p;
            else
                ++failures;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failures >= 4) {
            state.SkipWithError("a page failed four times");
            break;
        }
        retries += failures;

        state.PauseTiming();
        line += static_cast<double>(road.lineNs() - lineBefore) / 1e9;
        wire += static_cast<double>(wireUs(road.bus) - wireBefore) / 1e6;
        bus += static_cast<double>(road.bus.timeUs() - busBefore - view.waitedUs) / 1e6;
        waits += static_cast<double>(view.waitedUs) / 1e6;
        trips += static_cast<double>(road.roundTrips() - tripsBefore);
        benchmark::DoNotOptimize(records.record(4096));
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["round_trips"] = trips / n;
    state.counters["wall_s"] = wall / n;
    state.counters["wire_s"] = wire / n;
    state.counters["line_s"] = line / n;
    state.counters["bus_s"] = bus / n;
    state.counters["waits_s"] = waits / n;
    state.counters["model_per_wire"] = (std::max(line, wire) + trips * latencyMs / 1000.0) / wire;
    state.counters["page_retries"] = retries;
}
// DS9097U and DS9097E at 0, 1 and 16 ms; the DS2490 has no serial latency.
BENCHMARK(BM_FullRead)
    ->ArgNames({"adapter", "latency_ms"})
    ->Args({Ds9097u, 0})
    ->Args({Ds9097u, 1})
    ->Args({Ds9097u, 16})
    ->Args({Ds9097e, 0})
    ->Args({Ds9097e, 1})
    ->Args({Ds9097e, 16})
    ->Args({Usb2490, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_PacedMemoryRead(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    double wall = 0, bus = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Road road(kind == InProcess ? Ds9097u : kind, 0);
        BusClock clock(road.bus, QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC));
        auto memory = std::make_shared<MemoryDevice>(makeRomBytes(0x0C, 0x0C0C), clock);
        road.bus.attach(memory);
        std::vector<std::uint8_t> read(3 + MemoryDevice::Size, 0xFF);
        read[0] = 0xF0;
        read[1] = read[2] = 0;
        const long h = road.tmex.TMExtendedStartSession(1, road.portType, nullptr);
        if (kind != InProcess && (h <= 0 || road.tmex.TMSetup(h) != 1)) {
            state.SkipWithError("no adapter");
            break;
        }
        road.wire.setRealTimePace(true);
        const auto busBefore = road.bus.timeUs();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        if (kind == InProcess) {
            // Slot by slot, as a host without an adapter of its own would.
            road.wire.reset();
            std::vector<std::uint8_t> select{0xCC};
            select.insert(select.end(), read.begin(), read.end());
            for (std::uint8_t b : select)
                for (int k = 0; k < 8; ++k)
                    road.wire.touchBit((b >> k) & 1);
        } else {
            road.tmex.TMTouchReset(h);
            road.tmex.TMTouchByte(h, 0xCC);
            road.tmex.TMBlockStream(h, read);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        bus += static_cast<double>(road.bus.timeUs() - busBefore) / 1e6;
        road.wire.setRealTimePace(false);
        if (kind != InProcess) road.tmex.TMEndSession(h);
        if (kind != InProcess &&
            !std::equal(memory->bytes().begin(), memory->bytes().end(), read.begin() + 3))
            state.SkipWithError("the memory read back wrong");
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_s"] = wall / n;
    state.counters["bus_s"] = bus / n;
    state.counters["wall_per_bus"] = wall / bus;
}
BENCHMARK(BM_PacedMemoryRead)
    ->ArgNames({"adapter"})
    ->Arg(Ds9097u)
    ->Arg(Ds9097e)
    ->Arg(InProcess)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
