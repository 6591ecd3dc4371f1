/*
 * Checks the header of a cursor file, then merges its two masks row by row into the ARGB pixels
 * that the first switch to graphics hands to the video card.
 */
#include "driver/pointer.h"

#include <cstring>

namespace driver {

machine::Result<PointerImage> decodeCursorFile(const std::vector<std::uint8_t>& bytes) {
    // The exact size keeps the fixed indexes below in range: the last word read, at 40 + 15 * 2 =
    // 70, ends at byte 71.
    if (bytes.size() != kCursorFileSize) {
        return machine::Failure{"wrong size (" + std::to_string(bytes.size()) +
                                " bytes, a cursor file has 72)"};
    }
    if (std::memcmp(bytes.data(), "F16C", 4) != 0) {
        return machine::Failure{"not a cursor file (no F16C mark)"};
    }
    if (bytes[4] != 1) {
        return machine::Failure{"unknown version " + std::to_string(bytes[4])};
    }
    if (bytes[5] > 15 || bytes[6] > 15 || bytes[7] != 0) {
        return machine::Failure{"hot spot outside the 16 x 16 pointer"};
    }
    PointerImage image;
    image.hotX = bytes[5];
    image.hotY = bytes[6];
    image.argb.assign(256, 0);
    for (int row = 0; row < 16; ++row) {
        // Low byte first: bytes 0x01, 0x80 give 0x8001, which marks columns 0 and 15.
        auto word = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8)); };
        const unsigned screen = word(8 + static_cast<std::size_t>(row) * 2);
        const unsigned pointer = word(40 + static_cast<std::size_t>(row) * 2);
        for (int column = 0; column < 16; ++column) {
            const unsigned bit = 0x8000u >> column;
            std::uint32_t pixel = 0;  // transparent
            // Tested first, so a set pointer bit gives white whatever the screen bit holds.
            if (pointer & bit)
                pixel = 0xFFFFFFFFu;
            else if (!(screen & bit))
                pixel = 0xFF000000u;
            image.argb[static_cast<std::size_t>(row * 16 + column)] = pixel;
        }
    }
    return image;
}

}  // namespace driver
