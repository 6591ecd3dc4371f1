// OKLab, a perceptual colour space: equal distances in it look about equally
// different, in lightness and in hue alike. The video card chooses a
// colour's nearest palette colour by distance in OKLab (see `nearestValue`
// in machine/pc/video.h).
#pragma once

#include <cstdint>

namespace machine {

struct OkLab {
    float lightness = 0;  // 0 (black) to 1 (white)
    float a = 0;          // green (negative) to red (positive)
    float b = 0;          // blue (negative) to yellow (positive)
};

// 0x00RRGGBB, sRGB, to OKLab.
OkLab toOkLab(std::uint32_t rgb);

}  // namespace machine
