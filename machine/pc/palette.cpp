/*
 * Builds the table in index order: 16 fixed colours, 16 greys, nine blocks of 24 hues, then black
 * to the end. Greys and hues are listed as six-bit levels (0 to 63) and pass through `fromSixBit`;
 * the 16 fixed colours are already 8 bits a channel and are copied as they are.
 */
#include "machine/pc/palette.h"

namespace machine {

namespace {

// Rounds to the nearest 8-bit level: adding 31, half of 63, before dividing turns 31 into 7936 /
// 63 = 125 and 63 into exactly 255. Inputs above 63 would spill into the next channel.
std::uint32_t fromSixBit(int r, int g, int b) {
    auto eight = [](int v) { return static_cast<std::uint32_t>((v * 255 + 31) / 63); };
    return (eight(r) << 16) | (eight(g) << 8) | eight(b);
}

// One block of 24 hues: blue, magenta, red, yellow, green, cyan and back,
// stepping through five levels from `levels[0]` (low) to `levels[4]` (high).
void hueBlock(std::array<std::uint32_t, 256>& p, int start, const int (&levels)[5]) {
    const int lo = levels[0], hi = levels[4];
    int i = start;
    // Each run of four stops one step short of its corner, and the next run begins on it, so the
    // six runs give 24 entries with no corner repeated.
    for (int k = 0; k < 4; ++k) p[static_cast<std::size_t>(i++)] = fromSixBit(levels[k], lo, hi);  // R up
    for (int k = 4; k > 0; --k) p[static_cast<std::size_t>(i++)] = fromSixBit(hi, lo, levels[k]);  // B down
    for (int k = 0; k < 4; ++k) p[static_cast<std::size_t>(i++)] = fromSixBit(hi, levels[k], lo);  // G up
    for (int k = 4; k > 0; --k) p[static_cast<std::size_t>(i++)] = fromSixBit(levels[k], hi, lo);  // R down
    for (int k = 0; k < 4; ++k) p[static_cast<std::size_t>(i++)] = fromSixBit(lo, hi, levels[k]);  // B up
    for (int k = 4; k > 0; --k) p[static_cast<std::size_t>(i++)] = fromSixBit(lo, levels[k], hi);  // G down
}

}  // namespace

std::array<std::uint32_t, 256> standardVgaPalette() {
    std::array<std::uint32_t, 256> p{};
    static const std::uint32_t sixteen[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(i)] = sixteen[i];
    static const int greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                  0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    for (int i = 0; i < 16; ++i)
        p[static_cast<std::size_t>(16 + i)] = fromSixBit(greys[i], greys[i], greys[i]);
    static const int blocks[9][5] = {
        {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
        {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
    // The last block starts at 32 + 8 * 24 = 224 and ends at 247, just before the black tail.
    for (int b = 0; b < 9; ++b) hueBlock(p, 32 + b * 24, blocks[b]);
    for (int i = 248; i < 256; ++i) p[static_cast<std::size_t>(i)] = 0;
    return p;
}

}  // namespace machine
