// The code page 850 fonts: console-data's regular faces (PSF1 files, gzipped)
// and the bold faces made from them.
#include "machine/pc/font.h"

#include <array>
#include <mutex>
#include <string>

#include "machine/base/codepage.h"
#include "machine/host/compressed_file.h"
#include "machine/host/diagnostic_text.h"

namespace machine {

namespace {

constexpr const char* kFontDirectory = "/usr/share/consolefonts";
constexpr int kHeights[3] = {8, 14, 16};

// A PSF1 file: magic 0x36 0x04, mode, height, then height bytes per glyph
// (512 glyphs when mode bit 0 is set, else 256); a Unicode table may follow,
// which code page fonts do not need.
struct PsfFile {
    int height = 0;
    std::vector<std::uint8_t> glyphs;
};

Result<std::vector<std::uint8_t>> readGzip(const std::string& path) {
    // Console fonts are a few KiB; anything far larger is not one.
    return readGzipFile(path, std::size_t{1} << 20);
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

// The bold face is the regular face emboldened, at every height: it keeps the
// regular letters' shapes and advance and carries clearly more ink (a bold
// face drawn for 8-pixel cells, such as Terminus Bold, has about the ink of
// these regular faces and reads only narrower).
Font boldFace(const Font& regular) {
    Font f = regular;
    for (auto& row : f.glyphs) row = embolden(row);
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

namespace {

constexpr int kCellWidth = 8;

bool inked(unsigned row, int column) {
    return column >= 0 && column < kCellWidth && (row & (0x80u >> column));
}

// Clear inside the cell, or beyond its edge (the next cell's concern).
bool clearOrOutside(unsigned row, int column) {
    return !inked(row, column);
}

}  // namespace

std::uint8_t embolden(std::uint8_t row) {
    unsigned bold = row;
    for (int first = 0; first < kCellWidth;) {
        if (!inked(row, first)) {
            ++first;
            continue;
        }
        int last = first;
        while (inked(row, last + 1)) ++last;
        const int right = last + 1;
        const int left = first - 1;
        if (right < kCellWidth - 1 && clearOrOutside(row, right + 1))
            bold |= 0x80u >> right;
        else if (left >= 0 && !inked(bold, left) && clearOrOutside(bold, left - 1))
            bold |= 0x80u >> left;
        first = last + 1;
    }
    return static_cast<std::uint8_t>(bold);
}

const Font& font(int height) {
    return faces().regular[indexFor(height)];
}

const Font& boldFont(int height) {
    return faces().bold[indexFor(height)];
}

}  // namespace machine
