/*
 * Keeps one framebuffer of pixel values and turns it into opaque 0xAARRGGBB frames for the display
 * or a screenshot. A mode switch sets the mode, then the palette, then the pixels, because each
 * step reads the one before. Drawing and pointer changes only set `dirty_`; `present` composes and
 * shows a frame when it is set. The display exists only between a switch to graphics and
 * `setTextMode` or `closeDisplay`, and the methods that use it do nothing or return a default
 * without it.
 */
#include "machine/pc/video.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "machine/host/diagnostic_text.h"
#include "machine/host/display/display.h"
#include "machine/host/png_file.h"
#include "machine/host/stop_signals.h"
#include "machine/pc/font.h"
#include "machine/pc/input.h"
#include "machine/pc/oklab.h"
#include "machine/pc/palette.h"
#include "machine/pc/pixel_rows.h"

namespace machine {

Video::Video(int videoMemoryKiB, DisplayOpener openDisplay, int scale)
    : videoMemoryKiB_(videoMemoryKiB), openDisplay_(std::move(openDisplay)), scale_(scale) {
    setPalette(standardVgaPalette());
}

// Reads `mode_` to decide how many entries the look-up may choose from, so the mode must be set
// first. Replacing `palette_` without the reset would leave cached answers for the old colours.
void Video::setPalette(const std::array<std::uint32_t, 256>& palette) {
    palette_ = palette;
    paletteLookup_.reset(palette_, mode_.bitsPerPixel == 4 ? 16 : 256);
}

Video::~Video() = default;

ModeSetResult Video::setGraphicsMode(const GraphicsMode& mode) {
    if (mode.width <= 0 || mode.height <= 0 ||
        (mode.bitsPerPixel != 4 && mode.bitsPerPixel != 8 && mode.bitsPerPixel != 16 &&
         mode.bitsPerPixel != 24))
        return ModeSetResult::Unsupported;
    // Counts the card's packed size, not the 32 bits a pixel takes in `pixels_`: 640 x 480 at 4
    // bits needs 153600 bytes, or 150 KiB. The wide type keeps large sizes from overflowing.
    auto needed = static_cast<long long>(mode.width) * mode.height * mode.bitsPerPixel / 8;
    if (needed > static_cast<long long>(videoMemoryKiB_) * 1024) return ModeSetResult::NotEnoughMemory;
    // A switch from one graphics mode to another keeps the open display. `mode_` and `pixels_` are
    // not touched until this has succeeded, so a failure leaves the old mode whole.
    if (!display_) {
        auto window = openDisplay_(mode.width, mode.height, scale_);
        if (!window) {
            displayError_ = window.error();
            // Asked to end while the window opened: the run ends as asked.
            if (stopSignal() != 0 && runEnds_) runEnds_(0);
            // A window the host took away as it opened is lost as any other.
            if (window.failure().kind == FailureKind::WindowGone) {
                displayLost_ = true;
                diagnostic(displayError_);
                if (runEnds_) runEnds_(1);
            }
            // A scale the desktop cannot show is a setting the machine does
            // not take, not a missing desktop.
            if (window.failure().kind == FailureKind::RefusedSetting && settingRefused_)
                settingRefused_(displayError_);
            diagnostic(displayError_ + "; to run without a display, set KVIS_DISPLAY=headless");
            return ModeSetResult::NoDisplay;
        }
        display_ = std::move(window).value();
        // Restarts with each display, since `allFramesPresented` compares it with that display's
        // own count; `framesShown_` runs on across displays.
        framesToDisplay_ = 0;
        hostPointerOver_ = display_->pointerOver();
    }
    mode_ = mode;
    graphics_ = true;
    biosGraphicsMode_ = mode.bitsPerPixel == 4 && mode.width == 640 ? 0x12 : 0x62;
    setPalette(standardVgaPalette());
    // `colourValue` needs the new mode and palette: colour 0 is an index in the palette modes and
    // an RGB value in the others.
    pixels_.assign(static_cast<std::size_t>(mode.width) * static_cast<std::size_t>(mode.height),
                   colourValue(0));
    dirty_ = true;
    present();
    return ModeSetResult::Ok;
}

void Video::setTextMode() {
    graphics_ = false;
    // The size of the text screen: 80 columns of 8 pixels by 25 rows of 16.
    mode_ = GraphicsMode{640, 400, 4};
    pixels_.clear();
    pixels_.shrink_to_fit();
    display_.reset();
    dirty_ = false;
}

bool Video::hasWindow() const {
    return display_ && display_->isWindow();
}

std::uint32_t Video::colourValue(int colour) const {
    // Out-of-range numbers wrap rather than fail: 0x1F gives 15 in a 4-bit mode and 31 in an 8-bit
    // one.
    auto index = static_cast<std::size_t>(colour & 0xFF);
    if (mode_.bitsPerPixel == 4) return static_cast<std::uint32_t>(colour & 0x0F);
    if (mode_.bitsPerPixel == 8) return static_cast<std::uint32_t>(index);
    if (mode_.bitsPerPixel == 16) return pixel_rows::rgb565(palette_[index]);
    return palette_[index];
}

std::uint32_t Video::directValue(std::uint32_t rgb) const {
    // Drops the alpha byte, which the 24-bit mode would otherwise store in the pixel.
    rgb &= 0xFFFFFF;
    return mode_.bitsPerPixel == 16 ? pixel_rows::rgb565(rgb) : rgb;
}

bool Video::storeOpaqueRow(const std::uint32_t* colours, std::uint32_t* to, std::size_t count) const {
    if (mode_.bitsPerPixel <= 8 || !pixel_rows::allOpaque(colours, count)) return false;
    if (mode_.bitsPerPixel == 16)
        pixel_rows::storeRgb565(colours, to, count);
    else
        pixel_rows::storeRgb(colours, to, count);
    return true;
}

std::uint32_t Video::rgbOf(std::uint32_t value) const {
    if (mode_.bitsPerPixel <= 8) return palette_[value & 0xFF];
    // 64k values were widened to 8 bits a channel when stored, so they need no conversion here.
    return value & 0xFFFFFF;
}

void Video::present() {
    if (!display_ || !dirty_) return;
    int w = 0, h = 0;
    // No text memory is needed, as a display is open only in graphics. `frame_` is kept between
    // calls so that its storage is reused.
    composeInto(frame_, w, h, nullptr, true);
    display_->show(frame_.data(), w, h);
    dirty_ = false;
    ++framesShown_;
    ++framesToDisplay_;
}

Result<bool> Video::pumpEvents(Input& sink, int timeoutMs) {
    if (!display_) return true;
    // Taken before pumping, so that `markFromWindow` is told where the new events begin.
    const std::size_t before = sink.size();
    Result<bool> open = display_->pump(sink, timeoutMs);
    sink.markFromWindow(before);
    // This tests for a failure, not for the value false: a user closing the window does not count
    // as a lost display.
    if (!open) displayLost_ = true;
    const bool over = display_->pointerOver();
    if (over != hostPointerOver_) {
        hostPointerOver_ = over;
        // The window's frame includes the drawn pointer only while the host pointer is over it, so
        // crossing the edge calls for a new frame.
        if (pointerVisible_) dirty_ = true;
    }
    return open;
}

void Video::closeDisplay() {
    // The display must hear that the process is ending before it is destroyed. `graphics_` and
    // `pixels_` stay, so a screenshot can still be taken afterwards.
    if (display_) display_->endingWithProcess();
    display_.reset();
}

void Video::moveHostPointer(int x, int y) {
    if (display_) display_->movePointer(x, y);
}

bool Video::windowWantsFrame() const {
    return display_ && display_->wantsFrame();
}

bool Video::allFramesPresented() const {
    return !display_ || display_->framesPresented() >= framesToDisplay_;
}

// `argb` must hold at least width * height colours, row after row; `composePointer` indexes it by
// these sizes without checking.
void Video::setPointerImage(int width, int height, std::vector<std::uint32_t> argb, int hotX, int hotY) {
    pointerWidth_ = width;
    pointerHeight_ = height;
    pointerImage_ = std::move(argb);
    pointerHotX_ = hotX;
    pointerHotY_ = hotY;
    dirty_ = true;
}

void Video::setPointerVisible(bool visible) {
    if (visible != pointerVisible_) dirty_ = true;
    pointerVisible_ = visible;
}

void Video::setPointerPosition(int x, int y) {
    if (x != pointerX_ || y != pointerY_) {
        // A hidden pointer's move is remembered but costs no redraw; showing it later sets
        // `dirty_` itself.
        if (pointerVisible_) dirty_ = true;
        pointerX_ = x;
        pointerY_ = y;
    }
}

void Video::composePointer(std::vector<std::uint32_t>& out, int width, int height) const {
    if (!pointerVisible_ || pointerImage_.empty() || !graphics_) return;
    for (int py = 0; py < pointerHeight_; ++py) {
        // The hot spot, not the image's corner, sits at the pointer position: with the pointer at
        // 100 and a hot spot of 4, row 0 lands on 96. Parts beyond the screen are skipped.
        int y = pointerY_ - pointerHotY_ + py;
        if (y < 0 || y >= height) continue;
        for (int px = 0; px < pointerWidth_; ++px) {
            int x = pointerX_ - pointerHotX_ + px;
            if (x < 0 || x >= width) continue;
            std::uint32_t src = pointerImage_[static_cast<std::size_t>(py * pointerWidth_ + px)];
            std::uint32_t alpha = src >> 24;
            if (alpha == 0) continue;
            auto& dst = out[static_cast<std::size_t>(y * width + x)];
            if (alpha == 255) {
                dst = src;
                continue;
            }
            auto blend = [alpha](std::uint32_t s, std::uint32_t d) {
                // A weighted mean, rounded down: 200 over 100 at alpha 128 gives 38300 / 255 =
                // 150.
                return (s * alpha + d * (255 - alpha)) / 255;
            };
            std::uint32_t r = blend((src >> 16) & 0xFF, (dst >> 16) & 0xFF);
            std::uint32_t g = blend((src >> 8) & 0xFF, (dst >> 8) & 0xFF);
            std::uint32_t b = blend(src & 0xFF, dst & 0xFF);
            dst = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
}

void Video::composeInto(std::vector<std::uint32_t>& out, int& width, int& height,
                        const std::uint8_t* textMemory, bool forWindow) const {
    if (!graphics_) {
        // The 80 x 25 text screen, drawn with the 8 x 16 font.
        width = 640;
        height = 400;
        out.assign(static_cast<std::size_t>(width * height), 0xFF000000u);
        // Without text memory the result is a black screen of the right size.
        if (!textMemory) return;
        const Font& f = font(16);
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                // Two bytes a cell, the character and then its colours: 0x1E is colour 14 on
                // colour 1. The background keeps three bits, so it is one of the first eight
                // colours.
                const std::uint8_t* cell = textMemory + (row * 80 + column) * 2;
                std::uint32_t fg = 0xFF000000u | palette_[cell[1] & 0x0F];
                std::uint32_t bg = 0xFF000000u | palette_[(cell[1] >> 4) & 0x07];
                const std::uint8_t* glyph = f.glyph(cell[0]);
                for (int gy = 0; gy < 16; ++gy)
                    for (int gx = 0; gx < 8; ++gx)
                        out[static_cast<std::size_t>((row * 16 + gy) * width + column * 8 + gx)] =
                            (glyph[gy] & (0x80 >> gx)) ? fg : bg;
            }
        return;
    }
    width = mode_.width;
    height = mode_.height;
    // Old contents need no clearing, because the loops below write each pixel.
    out.resize(pixels_.size());
    if (indexed()) {
        std::array<std::uint32_t, 256> lookup;
        for (std::size_t i = 0; i < 256; ++i) lookup[i] = 0xFF000000u | palette_[i];
        // Keeps the index within the mode's colours and inside `lookup`, whatever value was drawn.
        const std::uint32_t mask = mode_.bitsPerPixel == 4 ? 0x0F : 0xFF;
        for (std::size_t i = 0; i < pixels_.size(); ++i) out[i] = lookup[pixels_[i] & mask];
    } else {
        for (std::size_t i = 0; i < pixels_.size(); ++i) out[i] = 0xFF000000u | pixels_[i];
    }
    if (!forWindow || hostPointerOver_) composePointer(out, width, height);
}

std::vector<std::uint32_t> Video::composeScreen(int& width, int& height,
                                                const std::uint8_t* textMemory) const {
    std::vector<std::uint32_t> out;
    // `forWindow` stays false, so a visible pointer is drawn wherever the host pointer is.
    composeInto(out, width, height, textMemory);
    return out;
}

Result<void> Video::saveScreenshot(const std::string& path, const std::uint8_t* textMemory) const {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> screen = composeScreen(width, height, textMemory);
    return writePngFile(path, screen, width, height);
}

}  // namespace machine
