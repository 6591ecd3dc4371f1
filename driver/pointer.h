// The mouse pointer and its file, Cursor.f16.
//
// Cursor.f16 is this driver's own format, 72 bytes:
//   0..3   magic "F16C"
//   4      version, 1
//   5, 6   hot spot x and y, 0 to 15
//   7      0 (reserved)
//   8..39  screen mask: 16 little-endian words, one per row, bit 15 leftmost
//   40..71 pointer mask: 16 words in the same order
// A pixel is left alone where the screen mask is 1 and the pointer mask 0,
// black where both are 0, white where the pointer mask is 1 (the mouse
// drivers' graphics cursor rule, with inversion drawn as white).
//
// The pointer is never drawn into the picture: the machine composes it over
// the screen, so moving it never disturbs what lies beneath.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace driver {

struct PointerImage {
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> argb;  // 16 x 16, 0xAARRGGBB
};

inline constexpr std::size_t kCursorFileSize = 72;

// Decodes a Cursor.f16 file; a failure says why.
machine::Result<PointerImage> decodeCursorFile(const std::vector<std::uint8_t>& bytes);

}  // namespace driver
