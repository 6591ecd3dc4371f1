// What both JPEG decoders share: recognising a JPEG by its first marker.
#include "driver/pictures/jpeg_decoder.h"

namespace driver::images {

bool isJpeg(Bytes bytes) {
    return fits(bytes, 0, 3) && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace driver::images
