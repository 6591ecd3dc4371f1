// JPEG pictures, as a bitmap may hold one in place of its pixel rows,
// through libjpeg (Debian's libjpeg-turbo).
//
// The picture size is checked against the limits before any pixel is
// decoded; greyscale and colour JPEGs come out as opaque 8-bit ARGB. Data
// that libjpeg reads only with a warning (cut short, corrupt) is refused, so
// that a damaged file never passes for a different picture.
#pragma once

#include "driver/pictures/byte_reader.h"
#include "driver/pictures/picture.h"

namespace driver::images {

// True when the bytes begin with a JPEG start-of-image marker.
bool isJpeg(Bytes bytes);

machine::Result<Picture> decodeJpeg(Bytes file, const PictureLimits& limits = {});

}  // namespace driver::images
