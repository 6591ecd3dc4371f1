// What both PNG decoders share: recognising a PNG by its signature.
#include "driver/pictures/png_decoder.h"

#include <algorithm>
#include <array>

namespace driver::images {

bool isPng(Bytes bytes) {
    static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return fits(bytes, 0, kSignature.size()) &&
           std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

}  // namespace driver::images
