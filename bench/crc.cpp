#include "core/Crc.h"

#include <benchmark/benchmark.h>
#include <vector>

// CRC-8 and CRC-16 over one full collector image (257 pages of 256 bytes).
static void BM_Crc8Image(benchmark::State& state) {
    std::vector<std::uint8_t> image(257 * 256);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31);
    for (auto _ : state) benchmark::DoNotOptimize(qv::crc8(image));
    state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_Crc8Image);

static void BM_Crc16Image(benchmark::State& state) {
    std::vector<std::uint8_t> image(257 * 256);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31);
    for (auto _ : state) benchmark::DoNotOptimize(qv::crc16(image));
    state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_Crc16Image);

BENCHMARK_MAIN();
