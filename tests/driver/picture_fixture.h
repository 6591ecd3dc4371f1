// Test support for the picture services: small picture files written into a
// fresh temporary directory that is drive C of a headless machine with the
// driver resident, and the screen read back as colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pictures_test {

using ByteVector = std::vector<std::uint8_t>;

// ---- picture files, pixels given as 0xAARRGGBB (or 0x00RRGGBB), top row first
// A bottom-up 24-bit .bmp.
ByteVector bmp24(int width, int height, const std::vector<std::uint32_t>& rgb);
// A bottom-up 32-bit .bmp whose fourth byte is alpha (named so by an alpha mask).
ByteVector bmp32(int width, int height, const std::vector<std::uint32_t>& argb);
// A bottom-up 4-bit .bmp with the palette given; `indices` one per pixel.
ByteVector bmp4(int width, int height, const std::vector<std::uint32_t>& palette,
                const std::vector<std::uint8_t>& indices);
// A .ico with one 32-bit image per entry (alpha from each pixel's top byte,
// AND mask all clear).
struct IconImage {
    int size;
    std::vector<std::uint32_t> argb;
};
ByteVector ico32(const std::vector<IconImage>& images);
// A square of one colour.
std::vector<std::uint32_t> solid(int width, int height, std::uint32_t argb);

// ---- the machine
// The 16-, 256-, 64k- and 16M-colour families: one 640 x 480 mode each.
struct ModeCase {
    std::int16_t code;
    const char* name;
    int bits;
};
std::vector<ModeCase> everyColourFamily();

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` as `relativePath` ("icons/a.ico") under drive C.
    void writeFile(const std::string& relativePath, const ByteVector& bytes);
    void makeDirectory(const std::string& relativePath);
    // Boots the machine with drive C on the directory, switches the driver
    // on and into `mode`, and fills the screen with colour `colour`.
    void start(std::int16_t mode, std::int16_t colour = 0);

    int width() const;
    int height() const;
    std::uint32_t value(int x, int y) const;        // pixel value of the mode
    std::uint32_t rgb(int x, int y) const;          // its 0x00RRGGBB
    std::uint32_t valueOfColour(int number) const;  // pixel value of colour number
    std::uint32_t nearest(std::uint32_t rgb) const;
    std::vector<std::uint32_t> screen() const;

    std::filesystem::path dir_;
};

// Positions where two screens differ, as "(x, y)" texts (at most `limit`).
std::vector<std::string> differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                     int width, std::size_t limit = 5);

}  // namespace pictures_test
