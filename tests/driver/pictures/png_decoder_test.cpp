// The PNG decoder: exact pixels, and refusal of cut, corrupt and huge files.
#include "driver/pictures/png_decoder.h"

#include <gtest/gtest.h>

#include "driver/pictures/picture_builders.h"

using driver::images::decodePng;
using driver::images::PictureLimits;
using namespace images_test;

TEST(PngDecoder, DecodesExactPixelsWithAlpha) {
    const std::vector<std::uint32_t> argb{0xFF112233, 0x80445566, 0x00000000,
                                          0xFFFFFFFF, 0x40FF0000, 0xFF00FF00};
    auto result = decodePng(makePng(3, 2, argb));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().width, 3);
    EXPECT_EQ(result.value().height, 2);
    EXPECT_EQ(result.value().argb, argb);
}

// libpng stops reading once it has every row, so a file cut after its pixel
// data still decodes; a cut anywhere earlier must fail.
TEST(PngDecoder, EveryTruncationFailsOrGivesTheSamePicture) {
    std::vector<std::uint32_t> argb(25);
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0A0B0C);
    const ByteVector png = makePng(5, 5, argb);
    const std::size_t pixelDataEnd = png.size() - 12;  // before the closing IEND chunk
    for (std::size_t length = 0; length < png.size(); ++length) {
        auto result = decodePng(ByteVector(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(length)));
        if (length < pixelDataEnd) {
            EXPECT_FALSE(result.ok()) << "cut at " << length;
        }
        if (result.ok()) {
            EXPECT_EQ(result.value().argb, argb) << "cut at " << length;
        }
    }
}

TEST(PngDecoder, RefusesCorruptAndHugeFiles) {
    ByteVector corrupt = makePng(2, 2, std::vector<std::uint32_t>(4, 0xFF000000));
    corrupt[20] ^= 0x01;  // the header's CRC no longer matches
    EXPECT_FALSE(decodePng(corrupt).ok());
    EXPECT_EQ(reasonOf(decodePng(ByteVector{'B', 'M'})), "not a PNG picture");
    EXPECT_EQ(reasonOf(decodePng(withPngWidth(makePng(1, 1, {0xFF000000}), 70000))), "width 70000 too large");
    EXPECT_EQ(reasonOf(decodePng(makePng(4, 4, std::vector<std::uint32_t>(16, 0)), PictureLimits{3, 100})),
              "width 4 too large");
}
