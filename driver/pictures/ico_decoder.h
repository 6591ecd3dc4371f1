// Windows .ico (and .cur) files: a directory of images, each a DIB with its
// AND mask or a PNG.
//
// Of several images the decoder takes the one that best fits the size it is
// asked for (32 x 32 for the driver's icons): that size exactly, else the
// smallest larger one, else the largest; among equal sizes the deepest
// colour. Sizes, depths and byte counts come from each image's own header,
// not from the directory, which may lie (an image runs as far as its header
// needs, or to the end of the file); entries that start outside the file or
// inside the directory are ignored, and an entry that fails to decode gives
// way to the next best.
//
// DIB images of 1, 4, 8, 16, 24 and 32 bits are read. Where the AND mask
// has a bit set the pixel is transparent; 32-bit images use their alpha
// instead when any pixel has a non-zero alpha.
#pragma once

#include "driver/pictures/byte_reader.h"
#include "driver/pictures/picture.h"

namespace driver::images {

machine::Result<Picture> decodeIco(Bytes file, int wantedSize = 32, const PictureLimits& limits = {});

}  // namespace driver::images
