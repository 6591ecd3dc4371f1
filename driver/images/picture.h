// Decoded pictures and the limits every picture decoder enforces.
//
// A decoder turns the bytes of a file (already read by the machine) into a
// `Picture`: width x height pixels, 0xAARRGGBB, top row first. Alpha 0xFF is
// opaque and 0 is transparent (an icon's masked pixels, the pixels an RLE
// bitmap skips). Files are untrusted: a decoder checks every size, offset and
// length against the buffer and the limits before it allocates or reads, and
// answers a bad file with one short reason instead of a picture.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// A picture or the reason why there is none.
class PictureResult {
public:
    static PictureResult success(Picture picture) {
        PictureResult result;
        result.picture_ = std::move(picture);
        return result;
    }
    static PictureResult failure(std::string reason) {
        PictureResult result;
        result.error_ = reason.empty() ? std::string("bad picture") : std::move(reason);
        return result;
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const Picture& picture() const { return picture_; }
    Picture takePicture() { return std::move(picture_); }

private:
    PictureResult() = default;
    Picture picture_;
    std::string error_;
};

// Empty when width x height is allowed, else the reason ("width 70000 too
// large", "height 0", ...).
std::string checkPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits);

}  // namespace driver::images
