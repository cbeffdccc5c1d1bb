#include "core/HeaderDecoder.h"
#include "core/RecordDecoder.h"
#include "emulator/CollectorMemoryBuilder.h"

#include <benchmark/benchmark.h>

namespace {

// A full ring of 4096 records of every common kind.
qv::Memory_Image fullImage() {
    using B = qv::CollectorMemoryBuilder;
    B b;
    b.setRecordPointer(0).setRecordCount(0).setCounters(10000, 0);
    const qv::Rom checkpoint = B::makeRom(0x01, 0x0102030405ULL);
    const qv::Rom thermo = B::makeRom(0x28, 0x0A0B0C0D0EULL);
    std::uint32_t t = 1'000'000'000;
    for (int n = 0; n < 4096; ++n, t += 600) {
        switch (n % 8) {
        case 0:
            b.addThermoTouch(thermo, t, 400);
            break;
        case 1:
            b.addShock(static_cast<std::uint8_t>(n % 40), t);
            break;
        case 2:
            b.addTemperatureEvent(1, t, 0x90, 110);
            break;
        case 3:
            b.addClockSet(t, t + 60);
            break;
        default:
            b.addTouch(checkpoint, t, 0x10, 0x85, 110);
            break;
        }
    }
    return b.build();
}

void BM_DecodeFullImage(benchmark::State& state) {
    const qv::Memory_Image image = fullImage();
    qv::Flags flags;
    flags.New_Collector = true;
    flags.Image_Loaded = true;
    const qv::TextLookup texts = [](int) { return QStringLiteral("text"); };
    qv::Events events;
    qv::MechShocks shocks;
    for (auto _ : state) {
        const qv::HeaderDecode header = qv::Show_Collector_Header(image, flags, qv::CollectorValues{}, texts);
        const qv::Raw_Records records = qv::Raw_Records::fromImage(image);
        const qv::RecordContext ctx{flags, header.values, header.Text5, texts};
        const qv::FillResult r = qv::Fill_Data_Table(records, ctx, events, shocks);
        benchmark::DoNotOptimize(r.decoded);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_DecodeFullImage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
