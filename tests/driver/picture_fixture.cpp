#include "driver/picture_fixture.h"

#include <fstream>
#include <random>

#include "client/kvis_client.h"
#include "driver/driver.h"
#include "machine/machine.h"

namespace pictures_test {

namespace {

void put16(ByteVector& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(ByteVector& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 40-byte info header at `at`; `storedHeight` as the file states it.
void infoHeader(ByteVector& b, std::size_t at, int width, int storedHeight, int bits, std::size_t colours) {
    put32(b, at, 40);
    put32(b, at + 4, static_cast<std::uint32_t>(width));
    put32(b, at + 8, static_cast<std::uint32_t>(storedHeight));
    put16(b, at + 12, 1);
    put16(b, at + 14, static_cast<std::uint32_t>(bits));
    put32(b, at + 32, static_cast<std::uint32_t>(colours));
}

// Rows bottom-up, padded to 4 bytes, `bytesPerPixel` bytes B, G, R[, A].
ByteVector directRows(int width, int height, int bytesPerPixel, const std::vector<std::uint32_t>& argb) {
    const auto w = static_cast<std::size_t>(width), bpp = static_cast<std::size_t>(bytesPerPixel);
    const std::size_t stride = (w * bpp + 3) / 4 * 4;
    ByteVector rows(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * w + x];
            for (std::size_t k = 0; k < bpp; ++k) row[x * bpp + k] = static_cast<std::uint8_t>(p >> (8 * k));
        }
    }
    return rows;
}

ByteVector bmpFile(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                   const ByteVector& rows) {
    const std::size_t offset = 54 + 4 * palette.size();
    ByteVector b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(offset + rows.size()));
    put32(b, 10, static_cast<std::uint32_t>(offset));
    infoHeader(b, 14, width, height, bits, palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) put32(b, 54 + 4 * i, palette[i] & 0xFFFFFF);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

}  // namespace

ByteVector bmp24(int width, int height, const std::vector<std::uint32_t>& rgb) {
    return bmpFile(width, height, 24, {}, directRows(width, height, 3, rgb));
}

// With an alpha mask (BI_ALPHABITFIELDS after a 40-byte header): plain
// 32-bit pixels would leave their fourth byte unused.
ByteVector bmp32(int width, int height, const std::vector<std::uint32_t>& argb) {
    ByteVector b = bmpFile(width, height, 32, {}, directRows(width, height, 4, argb));
    put32(b, 14 + 16, 6);
    ByteVector masks(16, 0);
    put32(masks, 0, 0x00FF0000);
    put32(masks, 4, 0x0000FF00);
    put32(masks, 8, 0x000000FF);
    put32(masks, 12, 0xFF000000);
    b.insert(b.begin() + 54, masks.begin(), masks.end());
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, 54 + 16);
    return b;
}

ByteVector bmp4(int width, int height, const std::vector<std::uint32_t>& palette,
                const std::vector<std::uint8_t>& indices) {
    const auto w = static_cast<std::size_t>(width);
    const std::size_t stride = ((w + 1) / 2 + 3) / 4 * 4;
    ByteVector rows(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t index = indices[static_cast<std::size_t>(y) * w + x] & 0x0F;
            row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
    }
    return bmpFile(width, height, 4, palette, rows);
}

ByteVector ico32(const std::vector<IconImage>& images) {
    std::vector<ByteVector> entries;
    for (const IconImage& image : images) {
        ByteVector dib(40, 0);
        infoHeader(dib, 0, image.size, image.size * 2, 32, 0);
        ByteVector rows = directRows(image.size, image.size, 4, image.argb);
        dib.insert(dib.end(), rows.begin(), rows.end());
        const std::size_t maskStride = (static_cast<std::size_t>(image.size) + 31) / 32 * 4;
        dib.resize(dib.size() + maskStride * static_cast<std::size_t>(image.size), 0);
        entries.push_back(std::move(dib));
    }
    ByteVector b(6 + 16 * entries.size(), 0);
    put16(b, 2, 1);
    put16(b, 4, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = 6 + 16 * i;
        b[at] = static_cast<std::uint8_t>(images[i].size);
        b[at + 1] = static_cast<std::uint8_t>(images[i].size);
        put16(b, at + 4, 1);
        put16(b, at + 6, 32);
        put32(b, at + 8, static_cast<std::uint32_t>(entries[i].size()));
        put32(b, at + 12, static_cast<std::uint32_t>(b.size()));
        b.insert(b.end(), entries[i].begin(), entries[i].end());
    }
    return b;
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
    dir_ = std::filesystem::temp_directory_path() / ("kvis-pictures-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
}

void PictureTest::TearDown() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void PictureTest::writeFile(const std::string& relativePath, const ByteVector& bytes) {
    const std::filesystem::path path = dir_ / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PictureTest::makeDirectory(const std::string& relativePath) {
    std::filesystem::create_directories(dir_ / relativePath);
}

void PictureTest::start(std::int16_t mode, std::int16_t colour) {
    machine::Settings settings;
    settings.display = machine::DisplayKind::Headless;
    settings.clock = machine::ClockKind::Steady;
    settings.home = std::string(KVIS_SOURCE_DIR) + "/data";
    settings.drives = {{'C', dir_.string()}};
    driver::install(machine::boot(settings));
    kvis::kvUseDataSegment(machine::dos::programImage().dataSegment);
    kvis::kvSetMode(0, 0);
    ASSERT_EQ(kvis::kvStatus & 0xFF, 0) << "standard VGA";
    if (mode != 0) {
        kvis::kvSetMode(mode, 0);
        ASSERT_EQ(kvis::kvStatus & 0xFF, 0) << "mode " << mode;
    }
    kvis::kvBox(0, 0, static_cast<std::int16_t>(width()), static_cast<std::int16_t>(height()), colour, -1, 1,
                0);
}

int PictureTest::width() const {
    return machine::pc().video().width();
}
int PictureTest::height() const {
    return machine::pc().video().height();
}

std::uint32_t PictureTest::value(int x, int y) const {
    const machine::Video& video = machine::pc().video();
    return video.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(video.width()) +
                          static_cast<std::size_t>(x)];
}

std::uint32_t PictureTest::rgb(int x, int y) const {
    return machine::pc().video().rgbOf(value(x, y));
}
std::uint32_t PictureTest::valueOfColour(int number) const {
    return machine::pc().video().colourValue(number);
}
std::uint32_t PictureTest::nearest(std::uint32_t colour) const {
    return machine::pc().video().nearestValue(colour);
}

std::vector<std::uint32_t> PictureTest::screen() const {
    const machine::Video& video = machine::pc().video();
    return {video.pixels(), video.pixels() + static_cast<std::size_t>(video.width()) *
                                                 static_cast<std::size_t>(video.height())};
}

std::vector<std::string> differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                     int width, std::size_t limit) {
    std::vector<std::string> found;
    if (a.size() != b.size()) return {"sizes differ"};
    for (std::size_t i = 0; i < a.size() && found.size() < limit; ++i) {
        if (a[i] != b[i]) {
            found.push_back("(" + std::to_string(i % static_cast<std::size_t>(width)) + ", " +
                            std::to_string(i / static_cast<std::size_t>(width)) + ")");
        }
    }
    return found;
}

}  // namespace pictures_test
