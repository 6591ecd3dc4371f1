// Decoding bombs: small files that claim far more work than their size (a
// progressive JPEG of thousands of scans, pixel data and text that inflate to
// gigabytes, RLE runs past the picture, icon entries that all share one
// picture). Each is refused with its reason or drawn, and the work done is
// bounded where the decoder can say how much it did (the scan it stopped at).
// The files and the script that makes them are in tests/fixtures/bombs/.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/pictures/bmp_decoder.h"
#include "driver/pictures/ico_decoder.h"
#include "driver/pictures/jpeg_decoder.h"
#include "driver/pictures/png_decoder.h"
#include "machine/host/host_file.h"

namespace {

using driver::images::Picture;

enum class Kind { Bmp, Jpeg, Png, Ico };

struct Bomb {
    const char* file;
    Kind kind;
    // The reason it is refused for; empty: it is drawn, `width` x `height`.
    std::string refusal;
    int width = 0;
    int height = 0;
};

machine::Result<Picture> decode(const Bomb& bomb, const std::vector<std::uint8_t>& bytes) {
    switch (bomb.kind) {
        case Kind::Bmp:
            return driver::images::decodeBmp(bytes);
        case Kind::Jpeg:
            return driver::images::decodeJpeg(bytes);
        case Kind::Png:
            return driver::images::decodePng(bytes);
        case Kind::Ico:
            return driver::images::decodeIco(bytes);
    }
    return machine::Failure{"no such kind"};
}

TEST(DecodingBombs, EachIsRefusedOrDrawnWithBoundedWork) {
    const Bomb bombs[] = {
        // Stopped at the first inconsistent scan, not 2000 scans on.
        {"jpeg_inconsistent_scans.jpg", Kind::Jpeg,
         "bad JPEG: Inconsistent progression sequence for component 0 coefficient 1 (scan 2)"},
        // Scans that repeat a band, each consistent: stopped at the cap.
        {"jpeg_repeated_scans.bmp", Kind::Bmp, "bad JPEG: more than 64 scans"},
        // Consistent scans, one bit of one coefficient each: stopped at the cap.
        {"jpeg_many_scans.jpg", Kind::Jpeg, "bad JPEG: more than 64 scans"},
        // Pixel data inflated only as far as a 1 x 1 picture could use.
        {"png_zero_idat.png", Kind::Png,
         "bad PNG: its pixel data inflates to more than the 65540 bytes its picture can use"},
        {"png_text.png", Kind::Png, "", 1, 1},
        {"bmp_rle_runs.bmp", Kind::Bmp, "", 8192, 2048},
        {"ico_shared_entries.ico", Kind::Ico, "", 256, 256},
    };
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.file);
        const auto bytes = machine::readRegularFile(
            std::string(KVIS_SOURCE_DIR) + "/tests/fixtures/bombs/" + bomb.file, 4 << 20);
        ASSERT_TRUE(bytes) << bytes.error();
        const machine::Result<Picture> picture = decode(bomb, bytes.value());
        if (!bomb.refusal.empty()) {
            ASSERT_FALSE(picture);
            EXPECT_EQ(picture.error(), bomb.refusal);
            continue;
        }
        ASSERT_TRUE(picture) << picture.error();
        EXPECT_EQ(picture->width, bomb.width);
        EXPECT_EQ(picture->height, bomb.height);
    }
}

}  // namespace
