// The sample disk's files from canvases: bitmaps in each storage the disk
// shows (depths, RLE, bit fields, top-down, OS/2 and V5 headers), icons of
// DIB and PNG images, and DOS text files. The bytes are laid out by the
// shared writer (tools/bmp_ico/bmp_ico_writer.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/bmp_ico/bmp_ico_writer.h"
#include "tools/sample_disk/canvas.h"

namespace sample_disk {

using bmp_ico::Bytes;

enum class Header { Os2Core, Os2V2, Info, V5 };
enum class Encoding { Plain, Rle, BitFields565 };

struct BmpOptions {
    int bpp = 24;
    Header header = Header::Info;
    Encoding encoding = Encoding::Plain;
    bool topDown = false;
    float dither = 0;  // ordered-dither spread for paletted pictures
};

// A .bmp file of the canvas; `palette` for depths up to 8 bits.
Bytes makeBmp(const Canvas& canvas, const std::vector<Colour>& palette, const BmpOptions& options);

// A PNG file of the canvas (RGBA).
Bytes makePng(const Canvas& canvas);

// One icon image: a DIB with its AND mask (bpp 1, 4, 8, 24, 32) or a PNG
// (bpp 0), of a square canvas.
struct IconImage {
    int size;
    int bpp;
    Bytes data;
};
IconImage iconImage(const Canvas& canvas, int bpp);
Bytes makeIco(const std::vector<IconImage>& images);

// Writes the bytes and names the file and its size on the standard output;
// throws when the file cannot be written.
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
// A text file with DOS line ends.
void writeText(const std::filesystem::path& path, const std::string& text);

}  // namespace sample_disk
