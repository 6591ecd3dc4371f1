// The .bmp decoder: exact pixels of tiny files of every supported kind, and
// the reason given for each kind of broken file.
#include "driver/pictures/bmp_decoder.h"

#include <gtest/gtest.h>

#include <functional>

#include "driver/pictures/jpeg_decoder.h"
#include "driver/pictures/picture_builders.h"

using driver::images::decodeBmp;
using driver::images::Picture;
using driver::images::PictureLimits;
using namespace images_test;

namespace {

// Opaque black, the expected colour for an index the palette does not hold: in the 8-bit row
// below, index 200 with two colours, and in an RLE8 row, index 9 with two. Such an index is a
// pixel to draw, not a reason to refuse the file.
constexpr std::uint32_t kBlack = 0xFF000000u;

// One table serves two tests: the exact decode and the cutting at every length. A new row must
// therefore hold up when shortened too: each cut either fails or gives the same pixels.
struct PixelCase {
    const char* name;
    DibSpec spec;
    std::vector<std::uint32_t> expected;  // top row first
    // Handed to makeBmp as it is. Just one row sets it, to 0, where the decoder must work out for
    // itself that the pixels begin after the palette.
    std::optional<std::uint32_t> pixelOffset = std::nullopt;
};

// Arguments are positional with the rarest last, so a row that sets `coloursUsed` must spell out
// compression 0 and empty masks before it. `pixels` are the raw bytes of the file, row padding
// included: three 1-bit pixels still take four bytes. A negative `height` means the rows are
// stored top row first. Fields not named here, such as the image size, keep the defaults of
// DibSpec.
DibSpec dib(std::uint32_t headerSize, std::int32_t width, std::int32_t height, std::uint16_t bpp,
            ByteVector pixels, std::vector<std::uint32_t> palette = {}, std::uint32_t compression = 0,
            std::vector<std::uint32_t> masks = {}, std::uint32_t coloursUsed = 0) {
    DibSpec spec;
    spec.headerSize = headerSize;
    spec.width = width;
    spec.height = height;
    spec.bitsPerPixel = bpp;
    spec.pixels = std::move(pixels);
    spec.palette = std::move(palette);
    spec.compression = compression;
    spec.masks = std::move(masks);
    spec.coloursUsed = coloursUsed;
    return spec;
}

// Index n stands for Pn, so the expected pixels can be read straight off the index bytes. It is
// shorter than the 16 or 256 colours that 4 and 8 bits could address.
const std::vector<std::uint32_t> kPalette4{P0, P1, P2, P3};

// Bytes are in file order while the expected pixels start at the top, so bottom-up rows appear
// swapped. In the 1-bit row 0xA0 is 1010 0000, the bottom row P1 P0 P1, and 0x60 is 0110 0000, the
// top row P0 P1 P1. Narrow channels are stretched to 0..255: 16-bit 0x0421 is 1 in each 5-bit
// channel, 255 / 31 = 8.2, hence 0x080808; a 6-bit green of 1 gives 255 / 63 = 4.05, hence 4.
std::vector<PixelCase> pixelCases() {
    // The first RLE8 stream, traced on its 3 x 3 picture: 2,1 draws P1 P1 in the bottom row; 0,3
    // starts a literal of 2, 3, 1 and a pad byte, of which just the 2 fits; 0,0 ends the row;
    // 0,2,1,1 moves one right and one up, to the middle of the top row; 1,3 draws P3 there; 0,1
    // ends. Pixels skipped over stay kClear, not palette colour 0.
    return {
        {"1-bit bottom-up",
         dib(40, 3, 2, 1, {0xA0, 0, 0, 0, 0x60, 0, 0, 0}, {P0, P1}),
         {opaque(P0), opaque(P1), opaque(P1), opaque(P1), opaque(P0), opaque(P1)}},
        {"2-bit", dib(40, 3, 1, 2, {0xC8, 0, 0, 0}, kPalette4), {opaque(P3), opaque(P0), opaque(P2)}},
        {"4-bit bottom-up",
         dib(40, 3, 2, 4, {0x12, 0x30, 0, 0, 0x30, 0x10, 0, 0}, kPalette4),
         {opaque(P3), opaque(P0), opaque(P1), opaque(P1), opaque(P2), opaque(P3)}},
        {"8-bit index beyond palette is black",
         dib(40, 3, 1, 8, {0, 1, 200, 0}, {P0, P1}, 0, {}, 2),
         {opaque(P0), opaque(P1), kBlack}},
        {"8-bit top-down",
         dib(40, 2, -2, 8, {1, 0, 0, 0, 0, 1, 0, 0}, {P0, P1}),
         {opaque(P1), opaque(P0), opaque(P0), opaque(P1)}},
        {"16-bit 5-5-5",
         dib(40, 3, 1, 16, {0x00, 0x7C, 0xE0, 0x03, 0x21, 0x04, 0, 0}),
         {0xFFFF0000, 0xFF00FF00, 0xFF080808}},
        {"16-bit 5-6-5 bit fields",
         dib(40, 3, 1, 16, {0x00, 0xF8, 0xE0, 0x07, 0x20, 0x00, 0, 0}, {}, 3, {0xF800, 0x07E0, 0x001F}),
         {0xFFFF0000, 0xFF00FF00, 0xFF000400}},
        {"16-bit 4-4-4-4 with alpha, 56-byte header",
         dib(56, 1, 1, 16, {0x00, 0x8F, 0, 0}, {}, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}),
         {0x88FF0000}},
        {"24-bit with row padding",
         dib(40, 2, 2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"24-bit V4 header", dib(108, 1, 1, 24, {0x33, 0x22, 0x11, 0}), {0xFF112233}},
        {"32-bit, alpha all zero is opaque",
         dib(40, 2, 1, 32, {1, 2, 3, 0, 4, 5, 6, 0}),
         {0xFF030201, 0xFF060504}},
        // The fourth byte is unused without an alpha mask, in every header
        // version: not a fade to transparent.
        {"32-bit, the fourth byte unused",
         dib(40, 2, 1, 32, {1, 2, 3, 0x80, 4, 5, 6, 0}),
         {0xFF030201, 0xFF060504}},
        {"32-bit, the fourth byte unused in a V5 header",
         dib(124, 2, 1, 32, {1, 2, 3, 0x80, 4, 5, 6, 0x40}),
         {0xFF030201, 0xFF060504}},
        {"32-bit V5 bit fields in RGBA order",
         dib(124, 1, 1, 32, {0x11, 0x22, 0x33, 0x44}, {}, 3,
             {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}),
         {0x44112233}},
        {"32-bit alpha bit fields after a 40-byte header",
         dib(40, 1, 1, 32, {0x11, 0x22, 0x33, 0x44}, {}, 6, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}),
         {0x11223344}},
        // Channels wider than 8 bits are scaled with rounding, not cut:
        // 10-bit 7 is 1.74 of 255, 16-bit 255 is 0.99.
        {"32-bit 10-10-10-2 bit fields",
         dib(124, 1, 1, 32, {0xFF, 0xEF, 0x7F, 0x80}, {}, 3,
             {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}),
         {0xAA02FEFF}},
        {"32-bit with a 16-bit channel",
         dib(52, 1, 1, 32, {0x34, 0x12, 0xFF, 0x00}, {}, 3, {0xFFFF0000, 0x0000FF00, 0x000000FF}),
         {0xFF011234}},
        {"PNG in place of the rows",
         dib(40, 2, 2, 0, makePng(2, 2, {0xFF102030, 0x80A0B0C0, 0x00000000, 0xFFFF0000}), {}, 5),
         {0xFF102030, 0x80A0B0C0, 0x00000000, 0xFFFF0000}},
        {"32-bit bit fields without alpha mask",
         dib(40, 1, 1, 32, {0x11, 0x22, 0x33, 0x44}, {}, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}),
         {0xFF332211}},
        // The header promises 16 colours; the pixels begin after two.
        {"OS/2 1.x header, short palette",
         dib(12, 2, 1, 4, {0x10, 0, 0, 0}, {P0, P1}),
         {opaque(P1), opaque(P0)}},
        {"OS/2 1.x header, 24-bit", dib(12, 1, 1, 24, {0x33, 0x22, 0x11, 0}), {0xFF112233}},
        {"OS/2 2.x 64-byte header", dib(64, 2, 1, 8, {1, 0, 0, 0}, {P0, P1}), {opaque(P1), opaque(P0)}},
        {"OS/2 2.x 16-byte header", dib(16, 1, 1, 24, {0x33, 0x22, 0x11, 0}), {0xFF112233}},
        {"pixel offset 0 means after the palette",
         dib(40, 1, 1, 8, {1, 0, 0, 0}, {P0, P1}, 0, {}, 2),
         {opaque(P1)},
         0},
        {"RLE8 runs, literal clipped at the edge, delta, end",
         dib(40, 3, 3, 8, {2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}, kPalette4, 1),
         {kClear, opaque(P3), kClear, kClear, kClear, kClear, opaque(P1), opaque(P1), opaque(P2)}},
        {"RLE4 runs and literal",
         dib(40, 4, 2, 4, {4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 1, 0x20, 0, 1}, kPalette4, 2),
         {opaque(P3), opaque(P0), opaque(P1), opaque(P2), opaque(P1), opaque(P2), opaque(P1), opaque(P2)}},
        {"RLE8 with every row done needs no end mark",
         dib(40, 2, 1, 8, {2, 1, 0, 0}, kPalette4, 1),
         {opaque(P1), opaque(P1)}},
        {"RLE8 run longer than the row is clipped",
         dib(40, 1, 1, 8, {255, 2, 0, 1}, kPalette4, 1),
         {opaque(P2)}},
        {"RLE8 delta past the top ends the picture",
         dib(40, 1, 2, 8, {0, 2, 0, 9, 1, 1}, kPalette4, 1),
         {kClear, kClear}},
        {"RLE8 index beyond the palette is black",
         dib(40, 2, 1, 8, {2, 9, 0, 1}, {P0, P1}, 1, {}, 2),
         {kBlack, kBlack}},
        {"RLE8 top-down",
         dib(40, 1, -2, 8, {1, 1, 0, 0, 1, 2, 0, 1}, kPalette4, 1),
         {opaque(P1), opaque(P2)}},
    };
}

// Uses EXPECT because the fatal ASSERT macros need a function returning void. On failure the
// caller gets an empty picture, so the loop goes on to the next row and its comparisons are still
// made without touching a missing value.
Picture decodeOrFail(const ByteVector& file, const std::string& name) {
    auto result = decodeBmp(file);
    EXPECT_TRUE(result.ok()) << name << ": " << result.error() << "\n" << describe(file);
    return result.ok() ? std::move(result).value() : Picture{};
}

}  // namespace

TEST(BmpDecoder, DecodesEveryKindToExactPixels) {
    for (const PixelCase& c : pixelCases()) {
        const ByteVector file = makeBmp(c.spec, c.pixelOffset);
        const Picture picture = decodeOrFail(file, c.name);
        EXPECT_EQ(picture.width, c.spec.width) << c.name;
        // A top-down file has a negative height in its header, but the picture reports the number
        // of rows: -2 gives 2.
        EXPECT_EQ(picture.height, std::abs(c.spec.height)) << c.name;
        EXPECT_EQ(picture.argb, c.expected) << c.name << "\n" << describe(file);
    }
}

// A cut file never passes for a different picture: it fails, or (when only
// the last row's padding or an optional end mark is missing) gives the same.
TEST(BmpDecoder, EveryTruncationFailsOrGivesTheSamePicture) {
    for (const PixelCase& c : pixelCases()) {
        const ByteVector file = makeBmp(c.spec, c.pixelOffset);
        const Picture full = decodeOrFail(file, c.name);
        // The file header is 14 bytes and the info header follows it, so a 40-byte header ends at
        // 54. A cut exactly there has whole headers but nothing after them, which is why the check
        // below includes equality.
        const std::size_t headersEnd = 14 + c.spec.headerSize;
        for (std::size_t length = 0; length < file.size(); ++length) {
            const ByteVector cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
            auto result = decodeBmp(cut);
            if (length <= headersEnd) {
                EXPECT_FALSE(result.ok()) << c.name << " cut at " << length;
            }
            if (result.ok()) {
                EXPECT_EQ(result.value().argb, full.argb) << c.name << " cut at " << length;
            } else {
                // The text is left open, since it depends on where the cut falls; brokenCases()
                // pins the wording for chosen cuts.
                EXPECT_FALSE(result.error().empty());
            }
        }
    }
}

namespace {

// `make` is a function, so a file is built when the test reaches its row. `reason` is the whole
// message, not a part of it: rewording one in the decoder means changing it here.
struct BrokenCase {
    const char* name;
    std::function<ByteVector()> make;
    const char* reason;
};

// The sizes matter to the rows below. Headers take 54 bytes; a row is 6 bytes padded to 8, so the
// rows start at 54 and 62 and the file ends at 70. A cut at 58 falls in the first row; one at 66
// loses pixel bytes of the last, not just its padding, which ends the pixels at 68.
ByteVector base24() {
    return makeBmp(dib(40, 2, 2, 24, ByteVector(16, 0x55)));
}

// Takes the file by value and returns it, so calls can be nested to change two fields, as the 8192
// x 8192 row does. Offsets count from the start of the file: 10 pixel offset, 14 header size, 18
// width, 22 height, 30 compression.
ByteVector withField32(ByteVector file, std::size_t offset, std::uint32_t value) {
    put32(file, offset, value);
    return file;
}
// For the bit depth at 28, which is two bytes wide: a 32-bit write there would also overwrite the
// compression field at 30.
ByteVector withField16(ByteVector file, std::size_t offset, std::uint32_t value) {
    put16(file, offset, value);
    return file;
}
// `length` must be below the file's size, since resize() would otherwise append zeros instead of
// cutting.
ByteVector cutTo(ByteVector file, std::size_t length) {
    file.resize(length);
    return file;
}
// The default 2 x 2 leaves a row undone after a single short run, so a stream that stops there is
// incomplete. Once all rows are filled, a missing end mark is accepted instead.
ByteVector rle8(ByteVector stream, std::int32_t width = 2, std::int32_t height = 2) {
    return makeBmp(dib(40, width, height, 8, std::move(stream), kPalette4, 1));
}

// Apart from its one fault a file should be well formed, or the decoder may report something else
// first. The most negative height has no positive 32-bit signed counterpart, yet the message must
// show 2147483648, so the decoder cannot simply negate it in that type.
std::vector<BrokenCase> brokenCases() {
    return {
        {"empty", [] { return ByteVector{}; }, "not a bitmap"},
        {"a GIF", [] { return ByteVector{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}; }, "not a bitmap"},
        {"an icon", [] { return ByteVector{0, 0, 1, 0, 1, 0}; }, "not a bitmap"},
        {"cut in the file header", [] { return cutTo(base24(), 9); }, "truncated file header"},
        {"cut before the header size", [] { return cutTo(base24(), 16); }, "truncated info header"},
        {"cut in the info header", [] { return cutTo(base24(), 40); }, "truncated info header"},
        {"header size 8", [] { return withField32(base24(), 14, 8); }, "unsupported info header size 8"},
        {"header size 200", [] { return withField32(base24(), 14, 200); },
         "unsupported info header size 200"},
        {"width 0", [] { return withField32(base24(), 18, 0); }, "width 0 not positive"},
        {"negative width", [] { return withField32(base24(), 18, static_cast<std::uint32_t>(-3)); },
         "width -3 not positive"},
        {"height 0", [] { return withField32(base24(), 22, 0); }, "height 0 not positive"},
        {"width 70000", [] { return withField32(base24(), 18, 70000); }, "width 70000 too large"},
        {"most negative height", [] { return withField32(base24(), 22, 0x80000000u); },
         "height 2147483648 too large"},
        {"8192 x 8192", [] { return withField32(withField32(base24(), 18, 8192), 22, 8192); },
         "8192 x 8192 pixels too many"},
        {"OS/2 1.x 65535 wide", [] { return makeBmp(dib(12, 65535, 1, 24, ByteVector(8, 0))); },
         "width 65535 too large"},
        {"7 bits per pixel", [] { return withField16(base24(), 28, 7); }, "unsupported bit depth 7"},
        {"OS/2 1.x 16 bits per pixel", [] { return makeBmp(dib(12, 1, 1, 16, ByteVector(4, 0))); },
         "unsupported bit depth 16"},
        {"JPEG compression without a JPEG", [] { return withField32(base24(), 30, 4); },
         "not a JPEG picture"},
        {"PNG compression without a PNG", [] { return withField32(base24(), 30, 5); }, "not a PNG picture"},
        {"no bit depth and no JPEG or PNG", [] { return withField16(base24(), 28, 0); },
         "unsupported bit depth 0"},
        {"OS/2 2.x RLE24", [] { return makeBmp(dib(64, 1, 1, 24, ByteVector(4, 0), {}, 4)); },
         "unsupported compression 4"},
        {"OS/2 2.x Huffman",
         [] {
             // Compression 3 means bit fields after a 40-byte header but not after the 64-byte
             // one, so the number itself is refused, rather than the depth of 1 bit.
             return makeBmp(dib(64, 1, 1, 1, ByteVector(4, 0), {P0, P1}, 3));
         },
         "unsupported compression 3"},
        {"RLE8 at 4 bits",
         [] {
             // The stream is a valid RLE8 run and end mark, leaving the bit depth as the one thing
             // wrong.
             return makeBmp(dib(40, 1, 1, 4, {1, 1, 0, 1}, kPalette4, 1));
         },
         "RLE8 needs 8 bits per pixel"},
        {"RLE4 at 8 bits",
         [] {
             return makeBmp(dib(40, 1, 1, 8, {1, 1, 0, 1}, kPalette4, 2));
         },
         "RLE4 needs 4 bits per pixel"},
        {"bit fields at 24 bits",
         [] {
             return makeBmp(dib(40, 1, 1, 24, ByteVector(4, 0), {}, 3, {0xFF, 0xFF00, 0xFF0000}));
         },
         "bit fields need 16 or 32 bits per pixel"},
        {"overlapping masks",
         [] {
             // 0xF800 and 0x0FE0 share bit 0x0800.
             return makeBmp(dib(40, 1, 1, 16, ByteVector(4, 0), {}, 3, {0xF800, 0x0FE0, 0x001F}));
         },
         "bad colour masks"},
        {"mask with a gap",
         [] {
             // 0x0505 has bits 0, 2, 8 and 10 set, so its channel is not one unbroken run. It
             // overlaps neither of the others.
             return makeBmp(dib(40, 1, 1, 16, ByteVector(4, 0), {}, 3, {0xF000, 0x0505, 0x0000}));
         },
         "bad colour masks"},
        {"mask wider than the pixel",
         [] {
             // 0xF0000 is bits 16 to 19, all above a 16-bit pixel. The mask is unbroken and
             // overlaps nothing, so its position alone is at fault.
             return makeBmp(dib(40, 1, 1, 16, ByteVector(4, 0), {}, 3, {0xF0000, 0x07E0, 0x001F}));
         },
         "bad colour masks"},
        {"all masks zero",
         [] {
             // A 52-byte header holds the three masks itself, so this reaches the mask check by
             // another way than the 40-byte rows.
             return makeBmp(dib(52, 1, 1, 32, ByteVector(4, 0), {}, 3, {0, 0, 0}));
         },
         "bad colour masks"},
        {"masks cut off",
         [] {
             // The masks follow the 40-byte header at bytes 54 to 65, so 60 cuts the second one in
             // half.
             return cutTo(makeBmp(dib(40, 1, 1, 16, ByteVector(4, 0), {}, 3, {0xF800, 0x07E0, 0x001F})), 60);
         },
         "truncated colour masks"},
        {"pixel offset inside the header", [] { return withField32(base24(), 10, 20); },
         "pixel data offset 20 inside header"},
        {"pixel offset past the end", [] { return withField32(base24(), 10, 1000); },
         "pixel data offset 1000 past end of file"},
        {"pixel offset at the end", [] { return withField32(base24(), 10, 70); },
         "pixel data offset 70 past end of file"},
        {"cut in the palette",
         [] {
             // Four colours take 16 bytes after the headers, putting the pixels at 70. With 60
             // bytes left, the pixel offset is what gets reported, not the palette.
             return cutTo(makeBmp(dib(40, 1, 1, 8, {1, 0, 0, 0}, kPalette4)), 60);
         },
         "pixel data offset 70 past end of file"},
        {"cut in the first row", [] { return cutTo(base24(), 58); }, "truncated pixel data"},
        {"cut in the last row", [] { return cutTo(base24(), 66); }, "truncated pixel data"},
        {"pixels for fewer rows", [] { return withField32(base24(), 22, 3); }, "truncated pixel data"},
        {"RLE8 stream ends early",
         [] {
             // The run fills the bottom row; the top row is still to come when the bytes end.
             return rle8({2, 1});
         },
         "truncated RLE data"},
        {"RLE8 literal past the end",
         [] {
             // The literal announces five indices and two follow.
             return rle8({0, 5, 1, 2});
         },
         "truncated RLE data"},
        {"RLE8 delta cut",
         [] {
             // A delta needs two bytes, right and up; the second is missing.
             return rle8({0, 2, 1});
         },
         "truncated RLE data"},
        {"RLE8 huge picture, tiny stream",
         [] {
             // The stream ends properly, so the refusal rests on the size in the header. The width
             // of 8192 passes; it is the product, 33554432 pixels, that is over the default limit.
             return rle8({0, 1}, 8192, 4096);
         },
         "8192 x 4096 pixels too many"},
    };
}

}  // namespace

TEST(BmpDecoder, RefusesBrokenFilesWithTheirReason) {
    for (const BrokenCase& c : brokenCases()) {
        const ByteVector file = c.make();
        auto result = decodeBmp(file);
        EXPECT_FALSE(result.ok()) << c.name << "\n" << describe(file);
        EXPECT_EQ(reasonOf(result), c.reason) << c.name << "\n" << describe(file);
    }
}

// A JPEG decodes only nearly to its colours; the bitmap must give exactly
// what the JPEG decoder gives, and a cut never passes for a picture.
TEST(BmpDecoder, AJpegInPlaceOfTheRowsIsDecoded) {
    // Each half is one flat colour, which keeps the loss of JPEG coding within the tolerance of 3
    // used below.
    const std::vector<std::uint32_t> rgb{0xC03020, 0xC03020, 0x2040E0, 0x2040E0,
                                         0xC03020, 0xC03020, 0x2040E0, 0x2040E0};
    const ByteVector jpeg = makeJpeg(4, 2, rgb);
    // Bit depth 0 is accepted here because compression 4 says the pixel data is a JPEG; the same
    // depth without one is refused in brokenCases(). The spec stays changeable for the image sizes
    // tried at the end.
    DibSpec spec = dib(40, 4, 2, 0, jpeg, {}, 4);
    const ByteVector file = makeBmp(spec);
    const Picture picture = decodeOrFail(file, "JPEG bitmap");
    // Fatal checks, because the loop below indexes the picture by the eight source pixels and
    // would read past the end of a smaller one.
    ASSERT_EQ(picture.width, 4);
    ASSERT_EQ(picture.height, 2);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const int want = static_cast<int>((rgb[i] >> shift) & 0xFF);
            const int got = static_cast<int>((picture.argb[i] >> shift) & 0xFF);
            EXPECT_NEAR(got, want, 3) << "pixel " << i << " shift " << shift;
        }
        EXPECT_EQ(picture.argb[i] >> 24, 0xFFu) << "pixel " << i;
    }
    // The tolerance above would let a slightly different decoding through; comparing with the JPEG
    // decoder's own result leaves no such room.
    const auto direct = driver::images::decodeJpeg(jpeg);
    ASSERT_TRUE(direct.ok()) << direct.error();
    EXPECT_EQ(picture.argb, direct.value().argb);

    // Starts where the headers end, with no JPEG bytes at all, and goes up to a file short of its
    // last byte. Unlike rows with padding, no shortened JPEG may be accepted.
    for (std::size_t length = 14 + 40; length < file.size(); ++length) {
        const ByteVector cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(decodeBmp(cut).ok()) << "cut at " << length;
    }
    // The header's image size bounds the JPEG; a size past the file does not.
    spec.imageSize = static_cast<std::uint32_t>(jpeg.size() - 4);
    // The file is whole, but the header claims four bytes less than the JPEG has, and the decoder
    // must stop there and fail.
    EXPECT_FALSE(decodeBmp(makeBmp(spec)).ok());
    spec.imageSize = 1u << 30;
    EXPECT_TRUE(decodeBmp(makeBmp(spec)).ok());
}

// The limits are the greatest side, then the greatest number of pixels. With a 3 x 1 picture, {2,
// 100} is broken by the width alone and {100, 2} by the 3 pixels alone, so the two reasons show
// which limit was applied. The first call shows that the defaults accept the file.
TEST(BmpDecoder, LimitsAreTheCallersToSet) {
    const ByteVector file = makeBmp(dib(40, 3, 1, 24, ByteVector(12, 0)));
    EXPECT_TRUE(decodeBmp(file).ok());
    EXPECT_EQ(reasonOf(decodeBmp(file, PictureLimits{2, 100})), "width 3 too large");
    EXPECT_EQ(reasonOf(decodeBmp(file, PictureLimits{100, 2})), "3 x 1 pixels too many");
}
