// The sample disk's pictures decode with the sizes and colours they were
// drawn with (tools/sample_disk/ draws them).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/pictures/bmp_decoder.h"
#include "driver/pictures/ico_decoder.h"

using driver::images::decodeBmp;
using driver::images::decodeIco;

namespace {

std::vector<std::uint8_t> readSample(const std::string& name) {
    std::ifstream in(std::string(KVIS_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Sample {
    const char* name;
    int width;
    int height;
    int x, y;            // a pixel whose colour is known
    std::uint32_t argb;  // its colour
};

}  // namespace

TEST(SampleDisk, BitmapsDecodeWithTheirDrawnSizesAndColours) {
    const std::vector<Sample> samples{
        {"images/flower16.bmp", 640, 480, 320, 200, 0xFFFFFF55},  // the flower's yellow centre
        {"images/sunset.bmp", 320, 200, 200, 100, 0xFFFFDC5A},    // the sun
        {"images/boat24.bmp", 320, 240, 60, 55, 0xFFFFF5C8},      // the sun
        {"images/tiles1.bmp", 256, 192, 0, 0, 0xFFFAF0C8},        // the paper colour
        {"images/hills565.bmp", 320, 240, 240, 80, 0xFFFFFBDE},   // the sun, 5-6-5 bits
        {"images/glass32.bmp", 160, 120, 2, 2, 0x00000000},       // clear glass around the bubbles
        {"images/rainbow4.bmp", 256, 160, 128, 120, 0xFF55FFFF},  // light cyan inside the arch
        {"images/rings8.bmp", 128, 128, 0, 0, 0xFF000000},
        {"images/kite.bmp", 160, 120, 100, 30, 0xFFFFD232},  // the kite's yellow quarter
        {"images/chess.bmp", 192, 144, 5, 5, 0xFF965A32},    // a dark square
    };
    for (const Sample& s : samples) {
        const auto result = decodeBmp(readSample(s.name));
        ASSERT_TRUE(result.ok()) << s.name << ": " << result.error();
        EXPECT_EQ(result.value().width, s.width) << s.name;
        EXPECT_EQ(result.value().height, s.height) << s.name;
        EXPECT_EQ(result.value().at(s.x, s.y), s.argb)
            << s.name << std::hex << " 0x" << result.value().at(s.x, s.y);
    }
}

TEST(SampleDisk, IconsDecodeAtTheSizeThatBestFits32) {
    const std::vector<std::pair<const char*, int>> icons{
        {"icons/arrow.ico", 32}, {"icons/folder.ico", 32}, {"icons/disk.ico", 32}, {"icons/sun.ico", 32},
        {"icons/globe.ico", 32}, {"icons/heart.ico", 32},  {"icons/star.ico", 32}, {"icons/house.ico", 48},
        {"icons/clock.ico", 16}, {"icons/bulb.ico", 256},  {"icons/gear.ico", 32}, {"icons/tree.ico", 64},
    };
    for (const auto& [name, size] : icons) {
        const auto result = decodeIco(readSample(name));
        ASSERT_TRUE(result.ok()) << name << ": " << result.error();
        EXPECT_EQ(result.value().width, size) << name;
        EXPECT_EQ(result.value().at(0, 0) >> 24, 0u) << name << ": the corner is transparent";
    }
}
