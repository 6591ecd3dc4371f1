// PNG pictures, as .ico files hold their large entries, through libpng.
//
// The picture size is checked against the limits before any pixel is
// decoded; every colour type and depth comes out as 8-bit ARGB.
#pragma once

#include "driver/pictures/byte_reader.h"
#include "driver/pictures/picture.h"

namespace driver::images {

// True when the bytes begin with the PNG signature.
bool isPng(Bytes bytes);

machine::Result<Picture> decodePng(Bytes file, const PictureLimits& limits = {});

}  // namespace driver::images
