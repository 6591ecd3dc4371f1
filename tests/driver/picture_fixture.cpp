/*
 * Builds BMP and ICO files in memory and runs a headless machine whose drive C is a temporary
 * directory, so that tests can draw those files and read the pixels back. Callers give pixels top
 * row first as 0xAARRGGBB, and the builders turn them into padded bottom-up rows before the
 * bmp_ico writer wraps them. A test writes its files into the directory that SetUp made, calls
 * start, and only then reads the screen, because the readers ask the machine that start installed.
 */
#include "driver/picture_fixture.h"

#include <fstream>
#include <random>

#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"
#include "support/in_process.h"
#include "tools/bmp_ico/bmp_ico_writer.h"

namespace pictures_test {

namespace {

// Rows bottom-up, padded to 4 bytes, `bytesPerPixel` bytes B, G, R[, A].
ByteVector directRows(int width, int height, int bytesPerPixel, const std::vector<std::uint32_t>& argb) {
    const auto w = static_cast<std::size_t>(width), bpp = static_cast<std::size_t>(bytesPerPixel);
    // Rounds the row up to a multiple of 4 bytes: 3 pixels of 3 bytes are 9 bytes, stored as 12.
    // The padding keeps the zeros the buffer starts with.
    const std::size_t stride = (w * bpp + 3) / 4 * 4;
    ByteVector rows(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // Row 0 of the input goes to the end of the buffer, since the file stores the bottom row
        // first.
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * w + x];
            // The lowest byte goes first, so 0xFFAA0000 becomes 00 00 AA and, with 4 bytes per
            // pixel, FF. With 3 bytes the alpha is dropped.
            for (std::size_t k = 0; k < bpp; ++k) row[x * bpp + k] = static_cast<std::uint8_t>(p >> (8 * k));
        }
    }
    return rows;
}

ByteVector bmpFile(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                   const ByteVector& rows) {
    bmp_ico::DibSpec dib;
    dib.width = width;
    dib.height = height;
    dib.bitsPerPixel = static_cast<std::uint16_t>(bits);
    dib.coloursUsed = static_cast<std::uint32_t>(palette.size());
    for (std::uint32_t rgb : palette) dib.palette.push_back(rgb & 0xFFFFFF);
    dib.pixels = rows;
    return bmp_ico::bmpFile(dib);
}

}  // namespace

ByteVector bmp24(int width, int height, const std::vector<std::uint32_t>& rgb) {
    return bmpFile(width, height, 24, {}, directRows(width, height, 3, rgb));
}

// With an alpha mask (BI_ALPHABITFIELDS after a 40-byte header): plain
// 32-bit pixels would leave their fourth byte unused.
ByteVector bmp32(int width, int height, const std::vector<std::uint32_t>& argb) {
    ByteVector b = bmpFile(width, height, 32, {}, directRows(width, height, 4, argb));
    // Offset 14 + 16 is the compression field: 14 bytes of file header, then 16 into the info
    // header.
    bmp_ico::put32(b, 14 + 16, 6);
    ByteVector masks(16, 0);
    bmp_ico::put32(masks, 0, 0x00FF0000);
    bmp_ico::put32(masks, 4, 0x0000FF00);
    bmp_ico::put32(masks, 8, 0x000000FF);
    bmp_ico::put32(masks, 12, 0xFF000000);
    // The masks go in red, green, blue, alpha order right after the two headers (14 + 40 = 54) and
    // push the pixels back 16 bytes. The file size and the pixel offset in the file header must
    // therefore be written again afterwards.
    b.insert(b.begin() + 54, masks.begin(), masks.end());
    bmp_ico::put32(b, 2, static_cast<std::uint32_t>(b.size()));
    bmp_ico::put32(b, 10, 54 + 16);
    return b;
}

ByteVector bmp4(int width, int height, const std::vector<std::uint32_t>& palette,
                const std::vector<std::uint8_t>& indices) {
    const auto w = static_cast<std::size_t>(width);
    // Two pixels share a byte, and an odd last pixel takes one of its own: 9 pixels need 5 bytes,
    // padded to 8.
    const std::size_t stride = ((w + 1) / 2 + 3) / 4 * 4;
    ByteVector rows(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t index = indices[static_cast<std::size_t>(y) * w + x] & 0x0F;
            // The left pixel of each pair takes the high four bits. The OR relies on the buffer
            // starting at zero and on the index being masked to four bits, or it would spill into
            // its neighbour.
            row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
    }
    return bmpFile(width, height, 4, palette, rows);
}

ByteVector ico32(const std::vector<IconImage>& images) {
    std::vector<bmp_ico::IconEntry> entries;
    for (const IconImage& image : images) {
        bmp_ico::DibSpec dib;
        dib.width = image.size;
        dib.height = image.size;
        dib.bitsPerPixel = 32;
        dib.pixels = directRows(image.size, image.size, 4, image.argb);
        // The icon's second mask has one bit per pixel, with rows padded to 32 bits: 4 bytes for
        // 16 pixels, 8 for 48. It is all zeros, so it marks no pixel as transparent and leaves
        // that to the alpha bytes.
        const std::size_t maskStride = (static_cast<std::size_t>(image.size) + 31) / 32 * 4;
        // A size of 256 wraps to 0, which is how an icon directory writes 256.
        const auto side = static_cast<std::uint8_t>(image.size);
        entries.push_back(
            {bmp_ico::iconDib(dib, ByteVector(maskStride * static_cast<std::size_t>(image.size), 0)), side,
             side, 32});
    }
    return bmp_ico::icoFile(entries);
}

std::vector<std::uint32_t> solid(int width, int height, std::uint32_t argb) {
    return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                      argb);
}

std::vector<ModeCase> everyColourFamily() {
    return {{0, "16 colours", 4}, {2, "256 colours", 8}, {12, "64k colours", 16}, {7, "16M colours", 24}};
}

void PictureTest::SetUp() {
    std::random_device random;
    // The random suffix keeps test processes running side by side out of each other's directories.
    dir_ = std::filesystem::temp_directory_path() / ("kvis-pictures-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
}

void PictureTest::TearDown() {
    std::error_code ec;
    // With the error code overload, a directory that can't be removed doesn't throw out of the
    // teardown.
    std::filesystem::remove_all(dir_, ec);
}

void PictureTest::writeFile(const std::string& relativePath, const ByteVector& bytes) {
    // The path must be relative: joining an absolute one would replace the temporary directory.
    const std::filesystem::path path = dir_ / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PictureTest::makeDirectory(const std::string& relativePath) {
    std::filesystem::create_directories(dir_ / relativePath);
}

// Boots a new machine on each call, so one test can go through several modes with the same files.
// A fatal assertion in here ends only this method, not the test that called it.
void PictureTest::start(std::int16_t mode, std::int16_t colour) {
    machine::Settings settings;
    settings.display = machine::DisplayKind::Headless;
    settings.clock = machine::ClockKind::Steady;
    settings.home = std::string(KVIS_SOURCE_DIR) + "/data";
    settings.drives = {{'C', dir_.string()}};
    driver::install(testing_support::keepMachine(machine::boot(settings)));
    kvis::kvUseDataSegment(kvis::kvMachine().dos().programImage().dataSegment);
    kvis::kvSetMode(0, 0);
    ASSERT_EQ(kvis::kvStatus & 0xFF, 0) << "standard VGA";
    if (mode != 0) {
        kvis::kvSetMode(mode, 0);
        ASSERT_EQ(kvis::kvStatus & 0xFF, 0) << "mode " << mode;
    }
    // Paints the whole screen in the given colour number, and has to follow the mode change
    // because width and height are those of the current mode. Tests then recognise untouched
    // pixels by valueOfColour of that number.
    kvis::kvBox(0, 0, static_cast<std::int16_t>(width()), static_cast<std::int16_t>(height()), colour, -1, 1,
                0);
}

int PictureTest::width() const {
    return kvis::kvMachine().video().width();
}
int PictureTest::height() const {
    return kvis::kvMachine().video().height();
}

// Gives the pixel as the video memory holds it, to be compared with valueOfColour or nearest; rgb
// translates it to a colour first. The coordinates aren't checked, so they must lie on the screen.
std::uint32_t PictureTest::value(int x, int y) const {
    const machine::Video& video = kvis::kvMachine().video();
    return video.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(video.width()) +
                          static_cast<std::size_t>(x)];
}

std::uint32_t PictureTest::rgb(int x, int y) const {
    return kvis::kvMachine().video().rgbOf(value(x, y));
}
std::uint32_t PictureTest::valueOfColour(int number) const {
    return kvis::kvMachine().video().colourValue(number);
}
std::uint32_t PictureTest::nearest(std::uint32_t colour) const {
    return kvis::kvMachine().video().nearestValue(colour);
}

// Returns a copy, so a picture taken before drawing stays as it was for the comparison.
std::vector<std::uint32_t> PictureTest::screen() const {
    const machine::Video& video = kvis::kvMachine().video();
    return {video.pixels(), video.pixels() + static_cast<std::size_t>(video.width()) *
                                                 static_cast<std::size_t>(video.height())};
}

std::vector<std::string> differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                     int width, std::size_t limit) {
    std::vector<std::string> found;
    if (a.size() != b.size()) return {"sizes differ"};
    // Stops once `limit` differences are found, to keep failure messages short. Index 1290 at
    // width 640 is reported as (10, 2).
    for (std::size_t i = 0; i < a.size() && found.size() < limit; ++i) {
        if (a[i] != b[i]) {
            found.push_back("(" + std::to_string(i % static_cast<std::size_t>(width)) + ", " +
                            std::to_string(i / static_cast<std::size_t>(width)) + ")");
        }
    }
    return found;
}

}  // namespace pictures_test
