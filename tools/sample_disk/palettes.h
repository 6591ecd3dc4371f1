// Palettes for the sample disk's palette pictures, and choosing a palette
// entry for each pixel of a canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/sample_disk/canvas.h"

namespace sample_disk {

// A channel 0..255 (rounded and clamped) as a byte.
std::uint8_t byteOf(float v);

// The nearest palette entry of every pixel, row after row, after an
// ordered (Bayer 4 x 4) offset of +-spread/2.
std::vector<std::uint8_t> quantize(const Canvas& canvas, const std::vector<Colour>& palette, float spread);

// The 16 standard VGA colours.
std::vector<Colour> vgaPalette();
// A 6 x 6 x 6 colour cube and 24 greys, a common 256-colour palette.
std::vector<Colour> cubePalette();
// The canvas's own colours in the order first seen (at most 256).
std::vector<Colour> ownPalette(const Canvas& canvas);

}  // namespace sample_disk
