// Size checks shared by the picture decoders.
#include "driver/pictures/picture.h"

namespace driver::images {

// The sides are 64-bit so that a decoder can pass a header's unsigned 32-bit value without it
// turning negative.
machine::Result<void> checkPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits) {
    using machine::Failure;
    if (width <= 0) return Failure{"width " + std::to_string(width) + " not positive"};
    if (height <= 0) return Failure{"height " + std::to_string(height) + " not positive"};
    if (width > limits.maxSide) return Failure{"width " + std::to_string(width) + " too large"};
    if (height > limits.maxSide) return Failure{"height " + std::to_string(height) + " too large"};
    // Both sides are within maxSide by now, so the product cannot overflow. With the default
    // limits 8192 x 2048 just passes and 8192 x 2049 fails.
    if (width * height > limits.maxPixels) {
        return Failure{std::to_string(width) + " x " + std::to_string(height) + " pixels too many"};
    }
    return {};
}

}  // namespace driver::images
