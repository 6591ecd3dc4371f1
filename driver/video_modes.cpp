/*
 * Finds a mode code in a small constant table and gives its screen size and depth; a code without
 * a row, such as 1, gives nullopt.
 */
#include "driver/video_modes.h"

namespace driver {

namespace {
constexpr VideoModeInfo kModes[] = {
    {0, {640, 480, 4}},   {2, {640, 480, 8}},    {3, {800, 600, 8}},   {4, {1024, 768, 8}},
    {7, {640, 480, 24}},  {8, {800, 600, 24}},   {9, {1024, 768, 24}}, {12, {640, 480, 16}},
    {13, {800, 600, 16}}, {14, {1024, 768, 16}},
};
}  // namespace

std::optional<machine::GraphicsMode> videoMode(int code) {
    for (const auto& m : kModes)
        if (m.code == code) return m.mode;
    return std::nullopt;
}

}  // namespace driver
