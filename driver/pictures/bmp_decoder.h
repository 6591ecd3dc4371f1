// Windows and OS/2 .bmp files: the 14-byte file header, then a DIB.
//
// Reads 1, 2, 4 and 8-bit paletted pictures (RLE8 and RLE4 too), 16-bit
// (5-5-5, 5-6-5 or any bit fields), 24-bit and 32-bit (alpha kept only when
// some pixel has one), bottom-up and top-down, with OS/2 1.x and 2.x, Windows
// 3, V4 and V5 headers, and bitmaps that hold a JPEG or a PNG file instead
// of rows (compression 4 and 5 of a Windows header). OS/2 Huffman and RLE24
// are refused with a reason.
#pragma once

#include "driver/pictures/byte_reader.h"
#include "driver/pictures/picture.h"

namespace driver::images {

machine::Result<Picture> decodeBmp(Bytes file, const PictureLimits& limits = {});

}  // namespace driver::images
