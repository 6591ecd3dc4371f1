// A full-screen 1024 x 768 24-bit bitmap, as bmpshow and a background
// picture meet it: decoding alone; drawing alone, in 16M colours (each pixel
// its own colour) and in 256 and 16 colours (dithered, as its colours are
// not the palette's); and the whole bitmap service (read from the DOS drive,
// decode, draw on a 1024 x 768 screen) through kvDrawBitmap, in 16M and in
// 256 colours. The targets: the whole service in 16M colours under 10 ms;
// drawing dithered in 256 colours within 3x of drawing in 16M colours;
// drawing in 16M colours within 2x of copying the picture opaque
// (BM_OpaqueCopy_1024x768). Run with --benchmark_enable_random_interleaving
// so that the pairs share the machine's load. The
// runs are repeated and the median reported, with the number of processors.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_machine.h"
#include "client/kvis_client.h"
#include "driver/driver.h"
#include "driver/pictures/bmp_decoder.h"
#include "driver/pictures/draw.h"
#include "machine/host/display/display_memory.h"
#include "machine/machine.h"
#include "tools/bmp_ico/bmp_ico_writer.h"

namespace {

std::vector<std::uint8_t> makeBitmap24(int width, int height) {
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    bmp_ico::DibSpec dib;
    dib.width = width;
    dib.height = height;
    dib.pixels.resize(stride * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < dib.pixels.size(); ++i)
        dib.pixels[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
    return bmp_ico::bmpFile(dib);
}

void BM_DecodeBitmap24_1024x768(benchmark::State& state) {
    const std::vector<std::uint8_t> file = makeBitmap24(1024, 768);
    for (auto _ : state) {
        auto result = driver::images::decodeBmp(file);
        if (!result.ok()) state.SkipWithError(result.error().c_str());
        benchmark::DoNotOptimize(result.value().argb.data());
    }
}
BENCHMARK(BM_DecodeBitmap24_1024x768)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The argument: bits per pixel of the 1024 x 768 screen (24, 16, 8 or 4). The
// first drawing in 256 or 16 colours fills the nearest-colour cache; the
// runs after it are what a program redrawing the picture meets.
void BM_DrawPicture24_1024x768(benchmark::State& state) {
    auto decoded = driver::images::decodeBmp(makeBitmap24(1024, 768));
    if (!decoded.ok()) {
        state.SkipWithError(decoded.error().c_str());
        return;
    }
    machine::Video video(4096, machine::memoryDisplayOpener(std::make_shared<machine::MemoryScreen>()), 1);
    if (video.setGraphicsMode({1024, 768, static_cast<int>(state.range(0))}) != machine::ModeSetResult::Ok) {
        state.SkipWithError("could not set the mode");
        return;
    }
    driver::Canvas canvas(video);
    for (auto _ : state) {
        driver::drawPicture(canvas, decoded.value(), 0, 0);
        benchmark::DoNotOptimize(video.pixels()[1024 * 767]);
    }
}
BENCHMARK(BM_DrawPicture24_1024x768)
    ->Arg(24)
    ->Arg(16)
    ->Arg(8)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The yardstick of the 16M drawing: the same picture copied row by row into
// the same framebuffer, as an opaque picture's drawing at best can be.
void copyOpaque(const driver::images::Picture& picture, std::uint32_t* screen, std::size_t stride) {
    for (int row = 0; row < picture.height; ++row)
        std::memcpy(
            screen + static_cast<std::size_t>(row) * stride,
            picture.argb.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.width),
            static_cast<std::size_t>(picture.width) * sizeof(std::uint32_t));
}

void BM_OpaqueCopy_1024x768(benchmark::State& state) {
    auto decoded = driver::images::decodeBmp(makeBitmap24(1024, 768));
    if (!decoded.ok()) {
        state.SkipWithError(decoded.error().c_str());
        return;
    }
    machine::Video video(4096, machine::memoryDisplayOpener(std::make_shared<machine::MemoryScreen>()), 1);
    if (video.setGraphicsMode({1024, 768, 24}) != machine::ModeSetResult::Ok) {
        state.SkipWithError("could not set the mode");
        return;
    }
    for (auto _ : state) {
        copyOpaque(decoded.value(), video.pixels(), 1024);
        benchmark::DoNotOptimize(video.pixels()[1024 * 767]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpaqueCopy_1024x768)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// A headless machine whose drive C holds BENCH.BMP, the driver switched to
// 1024 x 768 in 16M colours (mode 9) or 256 colours (mode 4).
class BitmapDisk {
public:
    explicit BitmapDisk(std::int16_t mode) {
        std::random_device random;
        dir_ = std::filesystem::temp_directory_path() / ("kvis-bench-bitmap-" + std::to_string(random()));
        std::filesystem::create_directories(dir_);
        const std::vector<std::uint8_t> file = makeBitmap24(1024, 768);
        std::ofstream(dir_ / "bench.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        machine::Settings settings;
        settings.display = machine::DisplayKind::Headless;
        settings.clock = machine::ClockKind::Steady;
        settings.home = KVIS_SOURCE_DIR "/data";
        settings.drives = {{'C', dir_.string()}};
        driver::install(bench_support::keepMachine(machine::boot(settings)));
        kvis::kvUseDataSegment(kvis::kvMachine().dos().programImage().dataSegment);
        kvis::kvSetMode(0, 0);
        if ((kvis::kvStatus & 0xFF) == 0) kvis::kvSetMode(mode, 0);
        ready_ = (kvis::kvStatus & 0xFF) == 0 && kvis::kvMachine().video().width() == 1024;
    }
    ~BitmapDisk() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    BitmapDisk(const BitmapDisk&) = delete;
    BitmapDisk& operator=(const BitmapDisk&) = delete;
    bool ready() const { return ready_; }

private:
    std::filesystem::path dir_;
    bool ready_ = false;
};

// The argument: the mode, 9 (16M colours) or 4 (256 colours).
void BM_DrawBitmapService24_1024x768(benchmark::State& state) {
    BitmapDisk disk(static_cast<std::int16_t>(state.range(0)));
    if (!disk.ready()) {
        state.SkipWithError("could not set the 1024 x 768 mode");
        return;
    }
    for (auto _ : state) {
        const std::int16_t answer = kvis::kvDrawBitmap(0, 0, "BENCH.BMP");
        if (answer != 0) state.SkipWithError("the bitmap was not drawn");
        benchmark::DoNotOptimize(kvis::kvMachine().video().pixels()[1024 * 767]);
    }
}
BENCHMARK(BM_DrawBitmapService24_1024x768)
    ->Arg(9)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::AddCustomContext("nproc", std::to_string(std::thread::hardware_concurrency()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
