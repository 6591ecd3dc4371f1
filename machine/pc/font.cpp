// The code page 850 fonts: console-data's regular faces and console-setup's
// Terminus Bold faces (PSF1 files, gzipped).
#include "machine/pc/font.h"

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>

#include "machine/base/codepage.h"
#include "machine/host/compressed_file.h"
#include "machine/host/diagnostic_text.h"

namespace machine {

namespace {

constexpr const char* kFontDirectory = "/usr/share/consolefonts";
constexpr int kHeights[3] = {8, 14, 16};

// A PSF1 file: magic 0x36 0x04, mode, height, then height bytes per glyph
// (512 glyphs when mode bit 0 is set, else 256), then, when mode bit 1 or 2
// is set, the Unicode table: for each glyph, 16-bit little-endian code
// points, sequences after 0xFFFE, ended by 0xFFFF.
struct PsfFile {
    int height = 0;
    std::vector<std::uint8_t> glyphs;
    std::unordered_map<char32_t, int> glyphOf;  // from the Unicode table
};

Result<std::vector<std::uint8_t>> readGzip(const std::string& path) {
    // Console fonts are a few KiB; anything far larger is not one.
    return readGzipFile(path, std::size_t{1} << 20);
}

void readUnicodeTable(const std::vector<std::uint8_t>& bytes, std::size_t at, int count, PsfFile& psf) {
    int glyph = 0;
    bool inSequence = false;
    for (; at + 1 < bytes.size() && glyph < count; at += 2) {
        const char32_t u = bytes[at] | (bytes[at + 1] << 8);
        if (u == 0xFFFF) {
            ++glyph;
            inSequence = false;
        } else if (u == 0xFFFE) {
            inSequence = true;
        } else if (!inSequence) {
            psf.glyphOf.emplace(u, glyph);  // the first glyph naming a character keeps it
        }
    }
}

Result<PsfFile> loadPsf(const std::string& path, int height) {
    KVIS_TRY_ASSIGN(bytes, readGzip(path));
    const auto& b = bytes;
    if (b.size() < 4 || b[0] != 0x36 || b[1] != 0x04 || b[3] != height)
        return Failure{"not a PSF1 font of height " + std::to_string(height)};
    const int count = (b[2] & 1) ? 512 : 256;
    const std::size_t size = static_cast<std::size_t>(count) * static_cast<std::size_t>(height);
    if (b.size() < 4 + size) return Failure{"not a PSF1 font of height " + std::to_string(height)};
    PsfFile psf;
    psf.height = height;
    psf.glyphs.assign(b.begin() + 4, b.begin() + 4 + static_cast<std::ptrdiff_t>(size));
    if (b[2] & 6) readUnicodeTable(b, 4 + size, count, psf);
    return psf;
}

int capitalTopOf(const Font& f) {
    const std::uint8_t* glyph = f.glyph('H');
    int top = 0;
    while (top < f.height && glyph[top] == 0) ++top;
    return top == f.height ? 0 : top;  // blank stand-in glyphs
}

Font blankFont(int height) {
    Font f;
    f.height = height;
    f.glyphs.assign(static_cast<std::size_t>(256 * height), 0);
    return f;
}

Font regularFace(int height) {
    const std::string path = std::string(kFontDirectory) + "/cp850-8x" + std::to_string(height) + ".psf.gz";
    auto psf = loadPsf(path, height);
    if (!psf) {
        diagnostic("font " + path + ": " + psf.error() +
                   " (install Debian's console-data package); text will be blank");
        return blankFont(height);
    }
    Font f;
    f.height = height;
    f.glyphs.assign(psf->glyphs.begin(), psf->glyphs.begin() + 256 * height);
    f.capitalTop = capitalTopOf(f);
    return f;
}

Font emboldened(const Font& regular) {
    Font f = regular;
    for (auto& row : f.glyphs) row = embolden(row);
    return f;
}

// Terminus Bold where it has the character, the regular glyph emboldened
// where it has not.
Font boldFace(const Font& regular) {
    Font f = emboldened(regular);
    if (regular.height == 8) return f;  // no bold face of this height is packaged
    const std::string path =
        std::string(kFontDirectory) + "/Lat15-TerminusBold" + std::to_string(regular.height) + ".psf.gz";
    auto psf = loadPsf(path, regular.height);
    if (!psf) {
        diagnostic(
            "font " + path + ": " + psf.error() +
            " (install Debian's console-setup-linux package); bold text is drawn from the regular face");
        return f;
    }
    const auto height = static_cast<std::size_t>(regular.height);
    for (unsigned c = 0; c < 256; ++c) {
        auto it = psf->glyphOf.find(cp850ToUnicode(static_cast<unsigned char>(c)));
        if (it == psf->glyphOf.end()) continue;
        const auto from = psf->glyphs.begin() + static_cast<std::ptrdiff_t>(it->second * height);
        std::copy(from, from + static_cast<std::ptrdiff_t>(height),
                  f.glyphs.begin() + static_cast<std::ptrdiff_t>(c * height));
    }
    f.capitalTop = capitalTopOf(f);
    return f;
}

struct Faces {
    std::array<Font, 3> regular;
    std::array<Font, 3> bold;
};

// The fonts are read once per process, on first use; they never change.
const Faces& faces() {
    static Faces loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        for (std::size_t i = 0; i < 3; ++i) {
            loaded.regular[i] = regularFace(kHeights[i]);
            loaded.bold[i] = boldFace(loaded.regular[i]);
        }
    });
    return loaded;
}

std::size_t indexFor(int height) {
    if (height <= 10) return 0;
    if (height <= 14) return 1;
    return 2;
}

}  // namespace

std::uint8_t embolden(std::uint8_t row) {
    const unsigned bits = row;
    const unsigned grown = (bits >> 1) & ~bits & ~(bits << 1) & 0xFEu;
    return static_cast<std::uint8_t>(bits | grown);
}

const Font& font(int height) {
    return faces().regular[indexFor(height)];
}

const Font& boldFont(int height) {
    return faces().bold[indexFor(height)];
}

}  // namespace machine
