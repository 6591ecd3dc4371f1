// Benchmark: a screenshot of the mode chooser's screen (640 x 480) written as
// a PNG file by the machine, beside its anchor, libpng's own writer at
// compression level 1 without filters, on the same pixels in the same run.
// Target: within 1.5x of the anchor. The file sizes are reported as counters.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/host/png_file.h"

namespace {

// The pixels lie row by row without padding, one 0xAARRGGBB word each; an empty argb is the mark
// of a picture that could not be read.
struct Screen {
    std::vector<std::uint32_t> argb;
    int width = 0;
    int height = 0;
};

// The lambda runs on the first call only, so both benchmarks get the same decoded pixels and the
// decoding stays outside their timed loops.
const Screen& chooserScreen() {
    static const Screen screen = [] {
        Screen s;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const std::string path = KVIS_SOURCE_DIR "/tests/golden/chooser_list.png";
        if (!png_image_begin_read_from_file(&image, path.c_str())) return s;
        image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
        s.width = static_cast<int>(image.width);
        s.height = static_cast<int>(image.height);
        s.argb.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
        // The size is already set when decoding can still fail, so the pixels are dropped here:
        // callers test argb alone. A row stride of 0 asks libpng for tightly packed rows.
        if (!png_image_finish_read(&image, nullptr, s.argb.data(), 0, nullptr)) s.argb.clear();
        return s;
    }();
    return screen;
}

const std::string kShotPath = (std::filesystem::temp_directory_path() / "kvis_bench_shot.png").string();

// Call it straight after the timed loop: both benchmarks write to the same path, so the size is
// that of whichever file was written last.
void reportSize(benchmark::State& state) {
    std::error_code ec;
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(kShotPath, ec));
}

void BM_MachineScreenshot(benchmark::State& state) {
    const Screen& s = chooserScreen();
    if (s.argb.empty()) {
        state.SkipWithError("tests/golden/chooser_list.png could not be read");
        return;
    }
    for (auto _ : state) {
        auto written = machine::writePngFile(kShotPath, s.argb, s.width, s.height);
        if (!written) state.SkipWithError(written.error().c_str());
    }
    reportSize(state);
}
BENCHMARK(BM_MachineScreenshot)->Unit(benchmark::kMillisecond);

// The anchor: libpng itself, level 1, no filter, RGB rows made beforehand.
void BM_LibpngLevel1NoFilter(benchmark::State& state) {
    const Screen& s = chooserScreen();
    if (s.argb.empty()) {
        state.SkipWithError("tests/golden/chooser_list.png could not be read");
        return;
    }
    std::vector<png_byte> rgb(s.argb.size() * 3);
    // The alpha byte is dropped, as each cast keeps the low eight bits of the shifted word:
    // 0xFF123456 gives 0x12, 0x34, 0x56.
    for (std::size_t i = 0; i < s.argb.size(); ++i) {
        rgb[i * 3] = static_cast<png_byte>(s.argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(s.argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(s.argb[i]);
    }
    // Opening the file and setting up libpng are timed too, since writePngFile is also given just
    // a path and pixels.
    for (auto _ : state) {
        std::FILE* file = std::fopen(kShotPath.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_filter(png, 0, PNG_FILTER_NONE);
        png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Row y starts at byte y * width * 3 of the packed buffer: at a width of 640, row 2 starts
        // at 3840.
        for (int y = 0; y < s.height; ++y)
            png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * s.width * 3);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
    reportSize(state);
}
BENCHMARK(BM_LibpngLevel1NoFilter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
