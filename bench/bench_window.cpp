// The window's own costs, in a real SDL window (run under Xvfb; skipped
// without an X display).
//
// BM_ModeSwitchToPresented: kvSetMode between standard VGA and 1024 x 768 x
// 256 in a window, from the request until the display thread has presented
// the new screen (on a 1920 x 1080 desktop the chooser's mode opens the
// window at 2x, 1280 x 960, which 1024 x 768 at 1x does not outgrow: the
// window keeps its size and the screen is scaled into it).
// BM_FreshWindowModeSwitchToPresented: the first switch from the chooser's
// 640 x 480 to 1024 x 768 in a window of its own (opened and shown the
// chooser outside the timing): at scale:1 the 640 x 480 window grows to
// 1024 x 768 (the new screen is presented in the window as it is, then the
// window's resize and move follow on the display thread); at scale:2 the
// 1280 x 960 window keeps its size, the same switch without the growth.
// BM_ScaledPresent / BM_SdlUploadAndCopy: one 1024 x 768 frame into a
// 1920 x 1080 window, through the display (sharp whole-number enlargement,
// one smooth reduction, letterbox; handed to the display thread and waited
// for), against SDL's own texture upload, one stretched copy and present of
// the same frame on the calling thread. Run on a 1920 x 1080 desktop:
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/bench/bench_window
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/bench_machine.h"
#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/host/display/display.h"
#include "machine/machine.h"
#include "machine/pc/input.h"

namespace {

bool haveDisplay(benchmark::State& state) {
    const char* x = std::getenv("DISPLAY");
    if (x && *x) return true;
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return false;
}

std::vector<std::uint32_t> testFrame(int width, int height, std::uint32_t seed) {
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 2654435761u) ^ seed);
    return frame;
}

void waitPresented(const machine::Video& video) {
    while (!video.allFramesPresented()) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void BM_ModeSwitchToPresented(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    machine::Settings settings;
    settings.display = machine::DisplayKind::Window;
    settings.home = KVIS_SOURCE_DIR "/data";
    machine::Machine& pc = bench_support::keepMachine(machine::boot(settings));
    driver::install(pc);
    kvis::kvMouseOff();
    kvis::kvSetMode(0, 0);
    waitPresented(pc.video());
    bool big = true;
    for (auto _ : state) {
        kvis::kvSetMode(big ? 3 : 0, 0);
        if (kvis::kvStatus != 0) state.SkipWithError("the mode could not be set");
        waitPresented(pc.video());
        big = !big;
    }
    pc.video().closeDisplay();
}
BENCHMARK(BM_ModeSwitchToPresented)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_FreshWindowModeSwitchToPresented(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const int scale = static_cast<int>(state.range(0));
    const auto small = testFrame(640, 480, 0x1234), large = testFrame(1024, 768, 0x4321);
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = machine::openWindow(640, 480, scale);
        if (!opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        auto display = std::move(opened).value();
        // The chooser's screen, shown a few times as while the user reads it.
        for (std::uint64_t shown = 1; shown <= 10; ++shown) {
            display->show(small.data(), 640, 480);
            while (display->framesPresented() < shown)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        state.ResumeTiming();
        display->show(large.data(), 1024, 768);
        while (display->framesPresented() < 11) std::this_thread::sleep_for(std::chrono::microseconds(50));
        state.PauseTiming();
        display.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FreshWindowModeSwitchToPresented)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_ScaledPresent(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    // A 960 x 540 screen at scale 2 opens a 1920 x 1080 window, which the
    // 1024 x 768 screen then keeps.
    auto opened = machine::openWindow(960, 540, 2);
    if (!opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    auto display = std::move(opened).value();
    const auto a = testFrame(1024, 768, 0x1234), b = testFrame(1024, 768, 0x4321);
    std::uint64_t shown = 0;
    for (auto _ : state) {
        display->show((shown & 1) ? a.data() : b.data(), 1024, 768);
        ++shown;
        while (display->framesPresented() < shown) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}
BENCHMARK(BM_ScaledPresent)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_SdlUploadAndCopy(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1920, 1080, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, 1024, 768)
                                    : nullptr;
    if (!texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const auto a = testFrame(1024, 768, 0x1234), b = testFrame(1024, 768, 0x4321);
    bool odd = false;
    for (auto _ : state) {
        SDL_UpdateTexture(texture, nullptr, odd ? a.data() : b.data(), 1024 * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        odd = !odd;
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SdlUploadAndCopy)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
