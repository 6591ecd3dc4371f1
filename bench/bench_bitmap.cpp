// Decoding a full-screen 1024 x 768 24-bit bitmap, as bmpshow and a
// background picture do: the target is well under 10 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "driver/images/bmp_decoder.h"

namespace {

void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> makeBitmap24(int width, int height) {
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> bytes(54 + pixelBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    put32(bytes, 10, 54);
    put32(bytes, 14, 40);
    put32(bytes, 18, static_cast<std::uint32_t>(width));
    put32(bytes, 22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (std::size_t i = 0; i < pixelBytes; ++i) bytes[54 + i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
    return bytes;
}

void BM_DecodeBitmap24_1024x768(benchmark::State& state) {
    const std::vector<std::uint8_t> file = makeBitmap24(1024, 768);
    for (auto _ : state) {
        auto result = driver::images::decodeBmp(file);
        if (!result.ok()) state.SkipWithError(result.error().c_str());
        benchmark::DoNotOptimize(result.picture().argb.data());
    }
}
BENCHMARK(BM_DecodeBitmap24_1024x768)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
