/*
 * Works through a row in groups of four pixels, then finishes the remainder one pixel at a time.
 * Both paths must give the same value for a pixel, or the last few of a row would differ in colour
 * from the rest.
 */
#include "machine/pc/pixel_rows.h"

#include <cstring>

namespace machine::pixel_rows {

namespace {

using Lanes = std::uint32_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(std::uint32_t);

Lanes load(const std::uint32_t* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);  // any alignment
    return lanes;
}

void store(std::uint32_t* at, Lanes lanes) {
    std::memcpy(at, &lanes, sizeof lanes);
}

// The channel arithmetic of rgb565, on four pixels at once.
Lanes lanes565(Lanes rgb) {
    // The masks drop the low bits first, so the shifts below copy only kept bits: red 0x88 becomes
    // 0x88 | 0x04 = 0x8C, and 0xFF stays 0xFF. Keep this in step with `rgb565`, which handles the
    // row's tail.
    Lanes r = (rgb >> 16) & 0xF8, g = (rgb >> 8) & 0xFC, b = rgb & 0xF8;
    r |= r >> 5;
    g |= g >> 6;
    b |= b >> 5;
    return (r << 16) | (g << 8) | b;
}

}  // namespace

bool allOpaque(const std::uint32_t* colours, std::size_t count) {
    // Four accumulators of four lanes: sixteen pixels a step, no step
    // waiting for the one before it.
    Lanes a = ~Lanes{}, b = a, c = a, d = a;
    std::size_t i = 0;
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        a &= load(colours + i);
        b &= load(colours + i + kLanes);
        c &= load(colours + i + 2 * kLanes);
        d &= load(colours + i + 3 * kLanes);
    }
    const Lanes all = a & b & c & d;
    // Starting from the alpha bits alone discards the colour bits; one alpha bit missing anywhere
    // clears it here. An empty row counts as opaque.
    std::uint32_t alpha = 0xFF000000u;
    for (std::size_t k = 0; k < kLanes; ++k) alpha &= all[k];
    for (; i < count; ++i) alpha &= colours[i];
    return alpha == 0xFF000000u;
}

void storeRgb(const std::uint32_t* colours, std::uint32_t* to, std::size_t count) {
    std::size_t i = 0;
    // A row of 10 takes two groups here and two single pixels below.
    for (; i + kLanes <= count; i += kLanes) store(to + i, load(colours + i) & 0xFFFFFF);
    for (; i < count; ++i) to[i] = colours[i] & 0xFFFFFF;
}

void storeRgb565(const std::uint32_t* colours, std::uint32_t* to, std::size_t count) {
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) store(to + i, lanes565(load(colours + i)));
    for (; i < count; ++i) to[i] = rgb565(colours[i]);
}

}  // namespace machine::pixel_rows
