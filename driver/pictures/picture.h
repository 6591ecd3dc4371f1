// Decoded pictures and the limits every picture decoder enforces.
//
// A decoder turns the bytes of a file (already read by the machine) into a
// `Picture`: width x height pixels, 0xAARRGGBB, top row first. Alpha 0xFF is
// opaque and 0 is transparent (an icon's masked pixels, the pixels an RLE
// bitmap skips). Files are untrusted: a decoder checks every size, offset and
// length against the buffer and the limits before it allocates or reads, and
// answers a bad file with a failure: one short reason instead of a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace driver::images {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // width * height pixels, row after row

    std::uint32_t at(int x, int y) const {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};

// Bounds on what a decoder agrees to produce, so that a small hostile file
// cannot claim gigabytes. The defaults hold any picture worth showing on a
// 1024 x 768 screen, with room to spare.
struct PictureLimits {
    int maxSide = 8192;                      // pixels, width or height
    std::int64_t maxPixels = 4096LL * 4096;  // width * height
};

// Fails when width x height is not allowed, with the reason ("width 70000
// too large", "height 0 not positive", ...).
machine::Result<void> checkPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits);

}  // namespace driver::images
