#include "driver/pictures/draw_scale.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace driver {

namespace {

// The source pixels that make one target pixel along one axis, with their
// weights (summing to 1).
struct Taps {
    std::vector<int> first;      // per target pixel: index into `sources`
    std::vector<int> count;      // per target pixel: number of taps
    std::vector<int> sources;    // source index of each tap
    std::vector<float> weights;  // weight of each tap
};

Taps tapsFor(int from, int to, Enlarge enlarge) {
    Taps taps;
    taps.first.reserve(static_cast<std::size_t>(to));
    taps.count.reserve(static_cast<std::size_t>(to));
    auto add = [&taps](int source, float weight) {
        taps.sources.push_back(source);
        taps.weights.push_back(weight);
    };
    for (int i = 0; i < to; ++i) {
        taps.first.push_back(static_cast<int>(taps.sources.size()));
        if (to < from) {
            // Target pixel i covers [i * from, (i + 1) * from) in units of
            // 1 / to source pixels; source pixel j covers [j * to, (j + 1) * to).
            const long long begin = static_cast<long long>(i) * from, end = begin + from;
            for (long long j = begin / to; j * to < end; ++j) {
                const long long overlap = std::min(end, (j + 1) * to) - std::max(begin, j * to);
                if (overlap > 0)
                    add(static_cast<int>(j), static_cast<float>(overlap) / static_cast<float>(from));
            }
        } else if (to == from || enlarge == Enlarge::RepeatPixels) {
            // The source pixel under the target pixel's centre.
            add(static_cast<int>((2LL * i + 1) * from / (2LL * to)), 1.0f);
        } else {
            const double centre = (i + 0.5) * from / to - 0.5;
            const double below = std::floor(centre);
            const auto fraction = static_cast<float>(centre - below);
            const int j0 = std::clamp(static_cast<int>(below), 0, from - 1);
            const int j1 = std::clamp(static_cast<int>(below) + 1, 0, from - 1);
            add(j0, 1.0f - fraction);
            add(j1, fraction);
        }
        taps.count.push_back(static_cast<int>(taps.sources.size()) - taps.first.back());
    }
    return taps;
}

// Alpha-weighted colour: red, green and blue times alpha, and alpha.
struct Weighted {
    float r = 0, g = 0, b = 0, a = 0;
};

Weighted weighted(std::uint32_t argb) {
    const auto a = static_cast<float>(argb >> 24);
    return {static_cast<float>((argb >> 16) & 0xFF) * a, static_cast<float>((argb >> 8) & 0xFF) * a,
            static_cast<float>(argb & 0xFF) * a, a};
}

std::uint32_t channel(float value) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

std::uint32_t packed(const Weighted& w) {
    if (w.a < 0.5f) return 0;
    return (channel(w.a) << 24) | (channel(w.r / w.a) << 16) | (channel(w.g / w.a) << 8) | channel(w.b / w.a);
}

}  // namespace

images::Picture scalePicture(const images::Picture& picture, int width, int height, Enlarge enlarge) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == picture.width && height == picture.height) return picture;
    if (picture.width <= 0 || picture.height <= 0) return picture;
    const Taps across = tapsFor(picture.width, width, enlarge);
    const Taps down = tapsFor(picture.height, height, enlarge);
    const auto w = static_cast<std::size_t>(width);

    // Across, one source row at a time, then down. Each target row takes
    // consecutive source rows, and the first row it takes never lies before
    // the previous target row's first (for all three filters), so only rows
    // from there on are kept: memory stays a few rows however tall the
    // picture is.
    std::deque<std::vector<Weighted>> kept;  // scaled source rows keptFrom, keptFrom + 1, ...
    int keptFrom = 0;
    auto scaledRow = [&](int sourceRow) -> const std::vector<Weighted>& {
        if (kept.empty()) keptFrom = sourceRow;
        while (keptFrom + static_cast<int>(kept.size()) <= sourceRow) {
            const int y = keptFrom + static_cast<int>(kept.size());
            const std::uint32_t* source =
                picture.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
            std::vector<Weighted> row(w);
            for (std::size_t x = 0; x < w; ++x) {
                Weighted sum;
                const auto first = static_cast<std::size_t>(across.first[x]);
                for (std::size_t t = first; t < first + static_cast<std::size_t>(across.count[x]); ++t) {
                    const Weighted c = weighted(source[across.sources[t]]);
                    const float k = across.weights[t];
                    sum.r += c.r * k;
                    sum.g += c.g * k;
                    sum.b += c.b * k;
                    sum.a += c.a * k;
                }
                row[x] = sum;
            }
            kept.push_back(std::move(row));
        }
        return kept[static_cast<std::size_t>(sourceRow - keptFrom)];
    };

    images::Picture result;
    result.width = width;
    result.height = height;
    result.argb.resize(w * static_cast<std::size_t>(height));
    std::vector<Weighted> line(w);
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), Weighted{});
        const auto first = static_cast<std::size_t>(down.first[static_cast<std::size_t>(y)]);
        const auto count = static_cast<std::size_t>(down.count[static_cast<std::size_t>(y)]);
        // Rows before this target row's first tap are done with.
        while (!kept.empty() && keptFrom < down.sources[first]) {
            kept.pop_front();
            ++keptFrom;
        }
        for (std::size_t t = first; t < first + count; ++t) {
            const std::vector<Weighted>& source = scaledRow(down.sources[t]);
            const float k = down.weights[t];
            for (std::size_t x = 0; x < w; ++x) {
                line[x].r += source[x].r * k;
                line[x].g += source[x].g * k;
                line[x].b += source[x].b * k;
                line[x].a += source[x].a * k;
            }
        }
        std::uint32_t* target = result.argb.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) target[x] = packed(line[x]);
    }
    return result;
}

}  // namespace driver
