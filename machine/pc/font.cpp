// The code page 850 fonts of Debian's console-data package (PSF1 files).
#include <zlib.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <string>

#include "machine/machine.h"

namespace machine {

namespace {

constexpr const char* kFontDirectory = "/usr/share/consolefonts";

// PSF1: magic 0x36 0x04, mode, height, then height bytes per glyph.
Result<void> loadPsf(const std::string& path, int height, Font& font) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return Failure{"cannot open"};
    unsigned char header[4];
    bool ok = gzread(file, header, 4) == 4 && header[0] == 0x36 && header[1] == 0x04 && header[3] == height;
    if (ok) {
        font.height = height;
        font.glyphs.assign(static_cast<std::size_t>(256 * height), 0);
        auto size = static_cast<unsigned>(font.glyphs.size());
        ok = gzread(file, font.glyphs.data(), size) == static_cast<int>(size);
    }
    gzclose(file);
    if (!ok) return Failure{"not a PSF1 font of height " + std::to_string(height)};
    return {};
}

const Font& loaded(int index) {
    static std::array<Font, 3> fonts;
    static std::once_flag once;
    std::call_once(once, [] {
        const int heights[3] = {8, 14, 16};
        for (int i = 0; i < 3; ++i) {
            std::string path =
                std::string(kFontDirectory) + "/cp850-8x" + std::to_string(heights[i]) + ".psf.gz";
            if (auto loadedFont = loadPsf(path, heights[i], fonts[static_cast<std::size_t>(i)]);
                !loadedFont) {
                diagnostic("font " + path + ": " + loadedFont.error() +
                           " (install Debian's console-data package); text will be blank");
                fonts[static_cast<std::size_t>(i)].height = heights[i];
                fonts[static_cast<std::size_t>(i)].glyphs.assign(static_cast<std::size_t>(256 * heights[i]),
                                                                 0);
            }
        }
    });
    return fonts[static_cast<std::size_t>(index)];
}

}  // namespace

const Font& font(int height) {
    if (height <= 10) return loaded(0);
    if (height <= 14) return loaded(1);
    return loaded(2);
}

}  // namespace machine
