// The .ico decoder: masks and alpha, the choice among several images, and
// directories and entries that lie.
#include "driver/pictures/ico_decoder.h"

#include <gtest/gtest.h>

#include <functional>

#include "driver/pictures/picture_builders.h"

using driver::images::decodeIco;
using driver::images::Picture;
using namespace images_test;

namespace {

// The pixels are the rows as stored in the file: bottom row first, each padded to 4 bytes. The
// count of colours used follows from the palette's length, so header and table agree unless a test
// patches one of them afterwards.
DibSpec dib(std::int32_t width, std::int32_t height, std::uint16_t bpp, ByteVector pixels,
            std::vector<std::uint32_t> palette = {}, std::uint32_t compression = 0) {
    DibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitsPerPixel = bpp;
    spec.pixels = std::move(pixels);
    spec.palette = std::move(palette);
    spec.compression = compression;
    spec.coloursUsed = static_cast<std::uint32_t>(spec.palette.size());
    return spec;
}

// Wraps one image in an icon file whose directory states 0 for size and depth, so a correct result
// must come from the image's own header.
ByteVector single(ByteVector data) {
    return makeIco({IconEntry{std::move(data), 0, 0, 0}});
}

struct PixelCase {
    const char* name;
    ByteVector file;
    int width;
    int height;
    std::vector<std::uint32_t> expected;  // top row first
};

// Shared by the exact-pixel test and the truncation test, so a new case is also cut at every
// length. In the 1-bit case the first stored row, 0x80, is the bottom one: P1 then P0. Its mask
// row 0x40 clears the second pixel, which leaves P1 and kClear as the last two expected values.
std::vector<PixelCase> pixelCases() {
    return {
        {"1-bit with mask",
         single(makeIconDib(dib(2, 2, 1, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, {P0, P1}),
                            {0x40, 0, 0, 0, 0x00, 0, 0, 0})),
         2,
         2,
         {opaque(P0), opaque(P1), opaque(P1), kClear}},
        {"4-bit with mask",
         single(makeIconDib(dib(2, 1, 4, {0x23, 0, 0, 0}, {P0, P1, P2, P3}), {0x80, 0, 0, 0})),
         2,
         1,
         {kClear, opaque(P3)}},
        {"8-bit",
         single(makeIconDib(dib(2, 1, 8, {1, 0, 0, 0}, {P0, P1}), {0, 0, 0, 0})),
         2,
         1,
         {opaque(P1), opaque(P0)}},
        {"16-bit", single(makeIconDib(dib(1, 1, 16, {0x00, 0x7C, 0, 0}), {0, 0, 0, 0})), 1, 1, {0xFFFF0000}},
        {"24-bit with masked bottom row",
         single(makeIconDib(dib(1, 2, 24, {1, 2, 3, 0, 4, 5, 6, 0}), {0x80, 0, 0, 0, 0, 0, 0, 0})),
         1,
         2,
         {0xFF060504, kClear}},
        {"32-bit without alpha uses the mask",
         single(makeIconDib(dib(2, 1, 32, {1, 2, 3, 0, 4, 5, 6, 0}), {0x40, 0, 0, 0})),
         2,
         1,
         {0xFF030201, kClear}},
        {"32-bit with alpha ignores the mask",
         single(makeIconDib(dib(2, 1, 32, {1, 2, 3, 0x80, 4, 5, 6, 0xFF}), {0xC0, 0, 0, 0})),
         2,
         1,
         {0x80030201, 0xFF060504}},
        {"32-bit with alpha needs no mask",
         single(makeIconDib(dib(1, 1, 32, {1, 2, 3, 0x40}), {})),
         1,
         1,
         {0x40030201}},
        {"PNG entry", single(makePng(2, 1, {0x80112233, 0xFF445566})), 2, 1, {0x80112233, 0xFF445566}},
        {"cursor file",
         makeIco({IconEntry{makeIconDib(dib(1, 1, 24, {3, 2, 1, 0}), {0, 0, 0, 0})}}, 2),
         1,
         1,
         {0xFF010203}},
    };
}

}  // namespace

TEST(IcoDecoder, DecodesEveryKindToExactPixels) {
    for (const PixelCase& c : pixelCases()) {
        auto result = decodeIco(c.file);
        // ASSERT rather than EXPECT, because the lines below read value(), which needs a
        // successful result.
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error() << "\n" << describe(c.file);
        EXPECT_EQ(result.value().width, c.width) << c.name;
        EXPECT_EQ(result.value().height, c.height) << c.name;
        EXPECT_EQ(result.value().argb, c.expected) << c.name;
    }
}

// An image runs as far as its own header says, so a cut file fails, or,
// where only what the image can do without is missing (the AND mask of an
// image with alpha, a PNG's end chunk), gives the same picture.
TEST(IcoDecoder, EveryTruncationOfASingleImageFailsOrGivesTheSamePicture) {
    for (const PixelCase& c : pixelCases()) {
        // Stops one short of the full size; the whole file is covered by the test above.
        for (std::size_t length = 0; length < c.file.size(); ++length) {
            const ByteVector cut(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(length));
            auto result = decodeIco(cut);
            if (result.ok()) {
                EXPECT_EQ(result.value().argb, c.expected) << c.name << " cut at " << length;
            }
            // Directory, entry and the image's header (or the PNG's IHDR) are all needed.
            if (length < 6 + 16 + 40) {
                // This is 62 bytes. It fits the DIB cases exactly. In the PNG case IHDR ends at 22
                // + 33 = 55, and the 7 bytes after it cannot yet hold any pixel data, so failure
                // is certain there too.
                EXPECT_FALSE(result.ok()) << c.name << " cut at " << length;
            }
        }
    }
}

namespace {

struct Offered {
    int size;
    int bitsPerPixel;  // 0: a PNG entry
};

// Gives each image its own grey, 0x101010 for index 0 and 0x202020 for index 1, so that one pixel
// tells which image was decoded. It works up to index 14; at 15 the factor reaches 256 and the
// channels carry into each other.
std::uint32_t colourOf(std::size_t index) {
    return 0x010101u * static_cast<std::uint32_t>(index + 1) * 16;
}

// Builds the images in the order given, each square and in the colour of its index. The
// directory's size and depth fields are not filled in here, so the choice has to rest on the
// images themselves.
ByteVector offering(const std::vector<Offered>& images) {
    std::vector<IconEntry> entries;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Offered& image = images[i];
        IconEntry entry;
        if (image.bitsPerPixel == 0) {
            const std::size_t pixels =
                static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size);
            entry.data =
                makePng(image.size, image.size, std::vector<std::uint32_t>(pixels, opaque(colourOf(i))));
        } else {
            entry.data = solidIconDib(image.size, image.bitsPerPixel, colourOf(i));
        }
        entries.push_back(entry);
    }
    return makeIco(entries);
}

// The chosen index serves twice: it looks up the expected size in offered and the expected colour
// through colourOf().
struct ChoiceCase {
    const char* name;
    std::vector<Offered> offered;
    std::size_t chosen;
};

}  // namespace

TEST(IcoDecoder, ChoosesTheImageThatBestFits32) {
    const std::vector<ChoiceCase> cases{
        {"exact size wins, then the deepest colour", {{16, 4}, {32, 4}, {32, 8}, {48, 32}}, 2},
        {"exact size wins over a deeper larger one", {{48, 32}, {32, 1}}, 1},
        {"else the smallest larger", {{16, 8}, {64, 32}, {48, 8}}, 2},
        {"else the largest smaller", {{16, 4}, {24, 8}, {8, 24}}, 1},
        {"a PNG entry competes like any other", {{16, 4}, {256, 0}}, 1},
        {"equal images: the first", {{32, 24}, {32, 24}}, 0},
    };
    for (const ChoiceCase& c : cases) {
        auto result = decodeIco(offering(c.offered));
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
        EXPECT_EQ(result.value().width, c.offered[c.chosen].size) << c.name;
        // The width alone cannot tell two 32 x 32 images apart, as in the first and last cases;
        // the colour can. The alpha byte is masked off because colourOf() has none.
        EXPECT_EQ(result.value().at(0, 0) & 0xFFFFFF, colourOf(c.chosen)) << c.name;
    }
}

// Going by the directory, the 16 x 16 image would pass for an exact 32 and win, so both the width
// and the colour below would differ.
TEST(IcoDecoder, JudgesSizeByTheImageNotTheDirectory) {
    // The directory says 32 for the 16 x 16 image and 16 for the 32 x 32 one.
    ByteVector file = makeIco(
        {IconEntry{solidIconDib(16, 8, P1), 32, 32, 8}, IconEntry{solidIconDib(32, 8, P2), 16, 16, 8}});
    auto result = decodeIco(file);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().width, 32);
    EXPECT_EQ(result.value().at(5, 5), opaque(P2));
}

TEST(IcoDecoder, FallsBackWhenTheBestImageIsBroken) {
    // The 32 x 32 entry's length stops inside its pixels.
    ByteVector broken = solidIconDib(32, 8, P2);
    // A 40-byte header and one 4-byte palette colour leave 156 of the 1024 pixel bytes, so the
    // header still promises 32 x 32 and only reading the pixels fails.
    broken.resize(200);
    // The broken image goes last, so the file ends where it does. Since images are read as far as
    // their own headers say, one placed earlier could run on into the next image's bytes and
    // decode.
    ByteVector file = makeIco({IconEntry{solidIconDib(16, 8, P1)}, IconEntry{broken}});
    auto result = decodeIco(file);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().width, 16);

    // A PNG whose pixel data is garbage, beside a good DIB.
    ByteVector png = makePng(32, 32, std::vector<std::uint32_t>(32 * 32, opaque(P2)));
    // Keeps the signature and IHDR (the first 33 bytes) and the 12-byte end chunk. The PNG still
    // announces 32 x 32 and is the best fit by size, so the good DIB is reached only by falling
    // back.
    for (std::size_t i = 40; i < png.size() - 12; ++i) png[i] = static_cast<std::uint8_t>(i * 7);
    file = makeIco({IconEntry{solidIconDib(16, 8, P1)}, IconEntry{png}});
    result = decodeIco(file);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().width, 16);
}

TEST(IcoDecoder, OverlappingEntriesAreReadLikeAnyOther) {
    ByteVector file = makeIco({IconEntry{solidIconDib(16, 8, P1)}, IconEntry{solidIconDib(16, 8, P1)}});
    // Offset 34 is the second entry's data offset. Afterwards both entries point at the first
    // image, and the second copy is referred to by neither.
    put32(file, 6 + 16 + 12, readIcoOffset(file, 0));
    auto result = decodeIco(file);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().at(0, 0), opaque(P1));
}

namespace {

// The file is built by a function, so it is made only when its case runs. The reason is compared
// as the full error text.
struct BrokenCase {
    const char* name;
    std::function<ByteVector()> make;
    const char* reason;
};

// A 4 x 4 image of 98 bytes in all: 22 for directory and entry, 40 for the header, 4 for the
// palette, 16 for the pixels and 16 for the mask. The patches below rely on this layout.
ByteVector goodIcon() {
    return single(solidIconDib(4, 8, P1));
}
// Takes the file by value, so the caller's copy stays whole and calls can be nested to patch
// several fields.
ByteVector patched(ByteVector file, std::size_t offset, std::uint32_t value) {
    put32(file, offset, value);
    return file;
}
// For the 2-byte fields: a 4-byte write to the type at offset 2 would also overwrite the image
// count at 4.
ByteVector patched16(ByteVector file, std::size_t offset, std::uint32_t value) {
    put16(file, offset, value);
    return file;
}

// First entry: size at 14, offset at 18; its DIB header at 22.
constexpr std::size_t kEntrySize = 14, kEntryOffset = 18, kDib = 22;

// Each case damages one thing, so that the reason can be matched. The header stores twice the
// height: 1 leaves 1 / 2 = 0 rows, and 24 asks for 12 rows of 4 bytes, 48 where only 32 remain.
// Zero colours used at 8 bits means a full table of 256, which is 1024 bytes and far past the end.
std::vector<BrokenCase> brokenCases() {
    return {
        {"empty", [] { return ByteVector{}; }, "not an icon"},
        {"cut in the header",
         [] {
             // Five bytes, one less than the 6-byte file header.
             return ByteVector{0, 0, 1, 0, 1};
         },
         "not an icon"},
        {"a bitmap", [] { return ByteVector{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}; }, "not an icon"},
        {"reserved word set", [] { return patched16(goodIcon(), 0, 1); }, "not an icon"},
        {"type 3", [] { return patched16(goodIcon(), 2, 3); }, "not an icon"},
        {"no images", [] { return ByteVector{0, 0, 1, 0, 0, 0}; }, "icon holds no images"},
        {"directory longer than the file", [] { return patched16(goodIcon(), 4, 300); },
         "truncated icon directory"},
        {"entry offset past the end", [] { return patched(goodIcon(), kEntryOffset, 100000); },
         "no usable image in icon"},
        {"entry inside the directory", [] { return patched(goodIcon(), kEntryOffset, 6); },
         "no usable image in icon"},
        {"entry that is neither DIB nor PNG", [] { return patched(goodIcon(), kDib, 99); },
         "no usable image in icon"},
        {"width 70000", [] { return patched(goodIcon(), kDib + 4, 70000); }, "width 70000 too large"},
        {"height 1 leaves no rows", [] { return patched(goodIcon(), kDib + 8, 1); }, "height 0 not positive"},
        {"negative width", [] { return patched(goodIcon(), kDib + 4, static_cast<std::uint32_t>(-4)); },
         "width -4 not positive"},
        {"7 bits per pixel", [] { return patched16(goodIcon(), kDib + 14, 7); }, "no usable image in icon"},
        {"RLE image", [] { return patched(goodIcon(), kDib + 16, 1); }, "compressed icon image"},
        {"palette past the entry", [] { return patched(goodIcon(), kDib + 32, 0); }, "truncated palette"},
        {"pixels past the entry", [] { return patched(goodIcon(), kDib + 8, 24); }, "truncated pixel data"},
        {"mask past the entry",
         [] {
             ByteVector f = goodIcon();
             f.resize(f.size() - 1);
             // The directory's byte count is corrected to 75 to match the cut, so the only thing
             // wrong is the mask, which has 15 of its 16 bytes.
             return patched(f, kEntrySize, static_cast<std::uint32_t>(f.size() - 22));
         },
         "truncated AND mask"},
        {"PNG of width 70000", [] { return single(withPngWidth(makePng(1, 1, {opaque(P1)}), 70000)); },
         "width 70000 too large"},
        {"PNG cut short",
         [] {
             ByteVector png = makePng(4, 4, std::vector<std::uint32_t>(16, opaque(P1)));
             // Twenty bytes take the 12-byte end chunk and 8 more, which reaches into the pixel
             // data. Losing the end chunk alone could still decode.
             png.resize(png.size() - 20);
             return single(png);
         },
         ""},
    };
}

}  // namespace

// Cursors and icons whose directory gives a wrong byte count for an image
// (too small for its own header, 0, past the end of the file) are read as
// far as the image's own header says.
TEST(IcoDecoder, TakesAnImagesByteCountFromItsOwnHeader) {
    const ByteVector good = goodIcon();
    const auto reference = decodeIco(good);
    ASSERT_TRUE(reference.ok()) << reference.error();
    const Picture& expected = reference.value();
    // What the image really takes up, 98 - 22 = 76 bytes, so the counts below include one byte too
    // few and one too many.
    const std::uint32_t needed = static_cast<std::uint32_t>(good.size() - kDib);
    for (std::uint16_t type : {std::uint16_t{1}, std::uint16_t{2}}) {
        // The largest count also tries the arithmetic: added to the offset 22 in 32 bits it would
        // wrap round to 21 and seem to lie within the file.
        for (std::uint32_t count : {0u, 16u, 40u, needed - 1, needed + 1, 100000u, 0xFFFFFFFFu}) {
            const ByteVector file = patched(patched16(good, 2, type), kEntrySize, count);
            auto result = decodeIco(file);
            ASSERT_TRUE(result.ok()) << "type " << type << " count " << count << ": " << result.error();
            EXPECT_EQ(result.value().argb, expected.argb) << "type " << type << " count " << count;
        }
    }
    // The image before another: its header, not the directory, says where it ends.
    ByteVector two = makeIco({IconEntry{solidIconDib(16, 8, P1)}, IconEntry{solidIconDib(32, 8, P2)}});
    // Both entries now claim 40 bytes, enough for the header but not for the palette or pixels.
    put32(two, 6 + 8, 40);
    put32(two, 6 + 16 + 8, 40);
    auto result = decodeIco(two);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().width, 32);
    EXPECT_EQ(result.value().at(0, 0), opaque(P2));
}

TEST(IcoDecoder, RefusesBrokenFilesWithTheirReason) {
    for (const BrokenCase& c : brokenCases()) {
        const ByteVector file = c.make();
        auto result = decodeIco(file);
        EXPECT_FALSE(result.ok()) << c.name << "\n" << describe(file);
        // A case with an empty reason asks only for a refusal. Otherwise reasonOf() also covers a
        // file that decodes by mistake, which shows as "(decoded)" in the failure message.
        if (*c.reason != '\0') {
            EXPECT_EQ(reasonOf(result), c.reason) << c.name << "\n" << describe(file);
        }
    }
}
