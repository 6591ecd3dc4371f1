// Services that no program calls, and function number 0.
//
// Each is accepted and answered without effect: nothing is drawn, no state
// changes, and the request comes back as it was sent, except where a service
// answers something:
//   0x0C  reads back a pixel: the point in BX, CX; answers the colour number
//         of that pixel in SI and 0xFFFF (the extra word) in ES. Where there
//         is no pixel (off the screen, or no graphics mode), SI is 0xFFFF.
//   0x0E  answers 0 in BX, CX and DX.
// Every other number without a row of its own (0x0D, 0x11, 0x15, 0x17 to
// 0x19, 0x1C, 0x1E, 0x1F, 0x28, 0x33, 0x34, 0x46, 0 and the rest) goes to
// serviceNothing.
#include <climits>

#include "driver/services/services.h"

namespace driver {

namespace {

constexpr std::uint16_t kNoPixel = 0xFFFF;
constexpr std::uint16_t kExtraWord = 0xFFFF;

int squaredDistance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The colour number that a pixel value stands for. In the 16- and
// 256-colour modes the value is the number; in the direct-colour modes it is
// the first colour number with that value, or, for a pixel of a picture that
// no colour number gives, the nearest one.
std::uint16_t colourNumberOf(const machine::Video& video, std::uint32_t value) {
    const int count = video.bitsPerPixel() == 4 ? 16 : 256;
    if (video.indexed()) return static_cast<std::uint16_t>(value & static_cast<std::uint32_t>(count - 1));
    const std::uint32_t rgb = video.rgbOf(value);
    int best = 0;
    int bestDistance = INT_MAX;
    for (int number = 0; number < count; ++number) {
        const std::uint32_t candidate = video.colourValue(number);
        if (candidate == value) return static_cast<std::uint16_t>(number);
        const int d = squaredDistance(rgb, video.rgbOf(candidate));
        if (d < bestDistance) {
            bestDistance = d;
            best = number;
        }
    }
    return static_cast<std::uint16_t>(best);
}

}  // namespace

void serviceNothing(Driver&, machine::Registers&) {}

void serviceReadPixel(Driver& d, machine::Registers& regs) {
    const int x = static_cast<std::int16_t>(regs.bx);
    const int y = static_cast<std::int16_t>(regs.cx);
    const bool onScreen =
        d.canvas.active() && x >= 0 && y >= 0 && x < d.canvas.width() && y < d.canvas.height();
    regs.si = onScreen ? colourNumberOf(d.canvas.video(), d.canvas.pixelAt(x, y)) : kNoPixel;
    regs.es = kExtraWord;
}

void serviceEmptyReport(Driver&, machine::Registers& regs) {
    regs.bx = 0;
    regs.cx = 0;
    regs.dx = 0;
}

}  // namespace driver
