// Reading PNG screenshots back for pixel checks and golden comparisons.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// Decodes PNG files into one packed colour per pixel, so tests can check single points or whole
// pictures. readPng fills an RgbImage row by row from the top left, and differingPixels compares
// two of them.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
    // Does no range check, so x and y must lie inside the picture.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const RgbImage&) const = default;
};

inline bool readPng(const std::string& path, RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    // The size depends on the format set just above: 640 x 480 in RGB takes 921600 bytes.
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, buffer.data(), 0, nullptr)) return false;
    // The caller's image is first touched here, so a failed read leaves it as it was.
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (static_cast<std::uint32_t>(buffer[i * 3]) << 16) |
                          (static_cast<std::uint32_t>(buffer[i * 3 + 1]) << 8) | buffer[i * 3 + 2];
    return true;
}

// Counts the pixels that differ; -1 when the sizes differ.
inline long differingPixels(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    long count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
    return count;
}

}  // namespace testing_support
