// Whole rows of 0xAARRGGBB colours turned into pixel values of the
// direct-colour modes, for drawing pictures at about the cost of copying them.
//
// The rows are taken four pixels at a time in the compiler's vector types
// (GCC and Clang, on every target they build for), so that the work is wide
// loads, masks and stores even at the optimisation levels that vectorise no
// loops of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine::pixel_rows {

// Whether every one of the `count` colours has alpha 255.
bool allOpaque(const std::uint32_t* colours, std::size_t count);

// 0x00RRGGBB of each colour (the alpha byte dropped): the 16M modes' values.
void storeRgb(const std::uint32_t* colours, std::uint32_t* to, std::size_t count);

// Each colour at the 64k modes' precision (5, 6 and 5 bits), widened back to
// 0x00RRGGBB by repeating each channel's top bits: the same as quantizing
// one colour at a time.
void storeRgb565(const std::uint32_t* colours, std::uint32_t* to, std::size_t count);

// The 64k modes' value of one colour, as storeRgb565 gives it.
inline std::uint32_t rgb565(std::uint32_t rgb) {
    std::uint32_t r = (rgb >> 16) & 0xF8, g = (rgb >> 8) & 0xFC, b = rgb & 0xF8;
    r |= r >> 5;
    g |= g >> 6;
    b |= b >> 5;
    return (r << 16) | (g << 8) | b;
}

}  // namespace machine::pixel_rows
