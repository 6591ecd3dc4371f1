// Feeds every input to each picture decoder and checks that a decoded
// picture holds exactly width x height pixels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/pictures/bmp_decoder.h"
#include "driver/pictures/ico_decoder.h"
#include "driver/pictures/jpeg_decoder.h"
#include "driver/pictures/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // Small limits keep each run fast; the full limits are the tests' concern.
    const driver::images::PictureLimits limits{2048, 1 << 20};
    for (const auto& result :
         {driver::images::decodeBmp(bytes, limits), driver::images::decodeIco(bytes, 32, limits),
          driver::images::decodePng(bytes, limits), driver::images::decodeJpeg(bytes, limits)}) {
        if (result.ok()) {
            const auto& picture = result.value();
            if (picture.argb.size() !=
                static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
