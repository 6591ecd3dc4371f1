// Picture services: an icon with its label (0x3C), a bitmap (0x3D) and the
// screen background (0x3E).
//
// 0x3C  BX, CX  top left corner of the icon; ES:SI the icon file (a DOS
//       path); DS:DI the label. The icon is drawn in a 32 x 32 cell: of an
//       icon file's images the one that best fits 32 x 32, and one of
//       another size scaled to fit the cell (averaged down, pixels repeated
//       up), centred in it. The label is centred under the cell, 4 pixels
//       below it, in the 8 x 16 font, with no box: black, or white where
//       the screen under it is dark (whichever contrasts more), so that it
//       reads on any background.
// 0x3D  BX, CX  top left corner; ES:SI the bitmap file. Drawn at its own
//       size, clipped at the screen's edges; the rest of the screen is left
//       alone. AL is not read.
// 0x3E  DI low byte: colour number; ES:SI the bitmap file, or an empty text.
//       The screen is filled with the colour, then the bitmap (if named) is
//       drawn over it: AL = 0 at its own size, centred; any other AL (the
//       programs pass 1) scaled to the whole screen, smoothly in the 64k and
//       16M modes and by repeating pixels in the palette modes, where mixed
//       colours would only fall back to the nearest palette colour. A file
//       that cannot be drawn leaves the plain colour. DX is reserved.
//       Controls created afterwards stand on the background and give it
//       back when removed; live controls are painted over, like a box.
//
// Files are read as driver/pictures/picture_file_reader.h says; a bad file draws
// nothing and writes one line on standard error.
//
// Answer BX: 0 drawn; 1 no graphics screen (text mode, or the driver is not
// on yet): nothing read or drawn; 2 the file could not be read (missing,
// a directory, too large, drive not ready); 3 the file is not a picture the
// driver reads (broken, truncated, unsupported).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "driver/pictures/draw.h"
#include "driver/pictures/draw_scale.h"
#include "driver/pictures/picture_file_reader.h"
#include "driver/services/services.h"

namespace driver {

namespace {

constexpr int kIconCell = 32;
constexpr int kLabelGap = 4;
constexpr int kLabelHeight = 16;

enum Answer : std::uint16_t { kDrawn = 0, kNoScreen = 1, kUnreadable = 2, kNotAPicture = 3 };

std::uint16_t answerFor(const PictureFile& file) {
    switch (file.problem) {
        case PictureFileProblem::None:
            return kDrawn;
        case PictureFileProblem::Unreadable:
            return kUnreadable;
        case PictureFileProblem::NotAPicture:
            return kNotAPicture;
    }
    return kNotAPicture;
}

int word(std::uint16_t field) {
    return static_cast<std::int16_t>(field);
}

const char* textEsSi(const machine::Registers& regs) {
    return regs.textEsSi ? regs.textEsSi : "";
}
const char* textDsDi(const machine::Registers& regs) {
    return regs.textDsDi ? regs.textDsDi : "";
}

// Black or white, whichever stands out more against the screen where the
// label goes: by the contrast of relative luminances, black wins above a
// mean luminance of about 0.18 (so black on the programs' cyan, white on
// dark blue or black).
std::uint32_t labelColour(Canvas& canvas, Rect area) {
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> table{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            const double c = static_cast<double>(i) / 255.0;
            table[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    area = canvas.clip(area);
    if (area.empty()) return canvas.colour(0);
    const machine::Video& video = canvas.video();
    double luminance = 0;
    for (int y = area.y1; y <= area.y2; ++y) {
        for (int x = area.x1; x <= area.x2; ++x) {
            const std::uint32_t rgb = video.rgbOf(canvas.pixelAt(x, y));
            luminance += 0.2126 * linear[(rgb >> 16) & 0xFF] + 0.7152 * linear[(rgb >> 8) & 0xFF] +
                         0.0722 * linear[rgb & 0xFF];
        }
    }
    luminance /= static_cast<double>(area.width()) * area.height();
    const double againstBlack = (luminance + 0.05) / 0.05;
    const double againstWhite = 1.05 / (luminance + 0.05);
    return againstBlack >= againstWhite ? canvas.colour(0) : canvas.colour(15);
}

// The icon fitted into the cell, keeping its proportions.
images::Picture fittedIcon(const images::Picture& icon) {
    if (icon.width == kIconCell && icon.height == kIconCell) return icon;
    const int longer = std::max(icon.width, icon.height);
    const int width = std::max(1, (icon.width * kIconCell + longer / 2) / longer);
    const int height = std::max(1, (icon.height * kIconCell + longer / 2) / longer);
    return scalePicture(icon, width, height, Enlarge::RepeatPixels);
}

}  // namespace

void serviceDrawIcon(Driver& d, machine::Registers& regs) {
    const int x = word(regs.bx), y = word(regs.cx);
    if (!d.canvas.active()) {
        regs.bx = kNoScreen;
        return;
    }
    PictureFile file = readPictureFile(d.pc.dos(), textEsSi(regs), kIconCell);
    regs.bx = answerFor(file);
    if (file.problem != PictureFileProblem::None) return;
    const images::Picture icon = fittedIcon(file.picture);
    drawPicture(d.canvas, icon, x + (kIconCell - icon.width) / 2, y + (kIconCell - icon.height) / 2);

    const char* label = textDsDi(regs);
    if (!*label) return;
    const int width = Canvas::textWidth(label);
    const int labelX = x + (kIconCell - width) / 2;
    const int labelY = y + kIconCell + kLabelGap;
    const std::uint32_t colour =
        labelColour(d.canvas, {labelX, labelY, labelX + width - 1, labelY + kLabelHeight - 1});
    d.canvas.text(labelX, labelY, label, kLabelHeight, colour);
}

void serviceDrawBitmap(Driver& d, machine::Registers& regs) {
    const int x = word(regs.bx), y = word(regs.cx);
    if (!d.canvas.active()) {
        regs.bx = kNoScreen;
        return;
    }
    PictureFile file = readPictureFile(d.pc.dos(), textEsSi(regs));
    regs.bx = answerFor(file);
    if (file.problem == PictureFileProblem::None) drawPicture(d.canvas, file.picture, x, y);
}

void serviceBackground(Driver& d, machine::Registers& regs) {
    if (!d.canvas.active()) {
        regs.bx = kNoScreen;
        return;
    }
    const char* name = textEsSi(regs);
    // The file is read before the screen changes, so that a slow or bad file
    // never shows a half-finished background.
    PictureFile file;
    if (*name) file = readPictureFile(d.pc.dos(), name);
    d.canvas.fill(d.canvas.screen(), d.canvas.colour(regs.di & 0xFF));
    regs.bx = answerFor(file);
    if (!*name || file.problem != PictureFileProblem::None) return;
    const int width = d.canvas.width(), height = d.canvas.height();
    if (regs.al() == 0) {
        drawPicture(d.canvas, file.picture, (width - file.picture.width) / 2,
                    (height - file.picture.height) / 2);
        return;
    }
    const Enlarge enlarge = d.canvas.video().indexed() ? Enlarge::RepeatPixels : Enlarge::Interpolate;
    drawPicture(d.canvas, scalePicture(file.picture, width, height, enlarge), 0, 0);
}

}  // namespace driver
