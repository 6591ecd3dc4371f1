// The machine's video card: the text screen in video memory, or one graphics
// framebuffer that the driver and the BIOS text services draw into, shown on
// the display (an SDL2 window, or nothing when headless).
//
// Pixel values: in the 16- and 256-colour modes a pixel holds a palette index;
// in the 64k and 16M modes it holds 0x00RRGGBB (64k modes keep 5-6-5 bits).
// Colour numbers 0 to 15 are the 16 standard VGA colours in every mode;
// `colourValue` turns a colour number into the pixel value of the mode.
//
// The mouse pointer is an overlay: it is composed over the framebuffer when
// the screen is shown or saved and never drawn into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/pc/oklab.h"
#include "machine/result.h"

namespace machine {

struct GraphicsMode {
    int width = 640;
    int height = 480;
    int bitsPerPixel = 4;  // 4, 8, 16 or 24
};

enum class ModeSetResult { Ok, NoDisplay, NotEnoughMemory, Unsupported };

class Display;  // the host side: window or headless

class Video {
public:
    Video(int videoMemoryKiB, bool headless, int scale);
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Switches to a graphics mode, opening the display on first use; the new
    // framebuffer is all colour 0. On failure the card stays in its mode.
    ModeSetResult setGraphicsMode(const GraphicsMode& mode);
    // Back to the 80 x 25 colour text mode (BIOS mode 3); closes the window.
    void setTextMode();
    // Why the display could not be opened (after ModeSetResult::NoDisplay).
    const std::string& displayError() const { return displayError_; }

    bool graphics() const { return graphics_; }
    int width() const { return mode_.width; }
    int height() const { return mode_.height; }
    int bitsPerPixel() const { return mode_.bitsPerPixel; }
    bool indexed() const { return mode_.bitsPerPixel <= 8; }
    // BIOS video mode number: 3 in text mode, a graphics number (4..127) else.
    std::uint8_t biosMode() const { return graphics_ ? biosGraphicsMode_ : 3; }

    // The framebuffer, width * height pixels, row after row.
    std::uint32_t* pixels() { return pixels_.data(); }
    const std::uint32_t* pixels() const { return pixels_.data(); }
    // Pixel value of colour number `colour` (0..15 standard VGA, 16..255
    // the palette of a 256-colour mode; direct modes map through the palette).
    std::uint32_t colourValue(int colour) const;
    // Nearest pixel value of the mode for a 0x00RRGGBB colour. In the palette
    // modes: the palette entry nearest in OKLab (machine/pc/oklab.h), with
    // hue and colourfulness weighted twice lightness, to the colour rounded
    // to 5 bits a channel (cached per rounded colour); the first of equally
    // near entries.
    std::uint32_t nearestValue(std::uint32_t rgb) const {
        if (mode_.bitsPerPixel > 8) return directValue(rgb);
        return nearestEntry(rgb) >> 24;
    }
    // In the palette modes: the nearest palette entry as its index (top
    // byte) and its colour (low three bytes), in one word for callers that
    // need both at once, as dithering does for every pixel.
    std::uint32_t nearestEntry(std::uint32_t rgb) const { return nearestEntryOfCell(nearestCell(rgb)); }
    // nearestEntry for a colour whose cell the caller already has.
    std::uint32_t nearestEntryOfCell(std::size_t cell) const {
        const std::size_t index = nearestIndexOfCell(cell);
        return static_cast<std::uint32_t>(index) << 24 | (palette_[index] & 0xFFFFFF);
    }
    // The index of that entry.
    std::size_t nearestIndexOfCell(std::size_t cell) const { return nearestCodeOfCell(cell) & kEntryOfCode; }
    // The nearest-colour cache itself, for loops that look a colour up for
    // every pixel and can afford one load and one test for it: per cell (0
    // to 32767), a code. Once the cell has been looked up, the index of the
    // nearest entry (kEntryOfCode), plus kHoldsOtherEntry when a palette
    // colour lying in the cell is not that entry (its own entry, the first
    // that holds it, is another); before, kNotLookedUp. So a code up to
    // kEntryOfCode is simply the entry of every colour in the cell.
    static constexpr std::uint16_t kEntryOfCode = 0xFF;
    static constexpr std::uint16_t kHoldsOtherEntry = 0x100;
    static constexpr std::uint16_t kNotLookedUp = 0x200;
    const std::uint16_t* nearestCodes() const { return nearestCodes_.data(); }
    // The code of a cell, looked up if need be.
    std::uint16_t nearestCodeOfCell(std::size_t cell) const {
        const std::uint16_t code = nearestCodes_[cell];
        return code != kNotLookedUp ? code : fillNearest(cell);
    }
    // The cell of the nearest-colour cache that a 0x00RRGGBB colour falls in
    // (0 to 32767): the colour rounded to 5 bits a channel.
    static std::size_t nearestCell(std::uint32_t rgb) {
        return (cellLevel(rgb >> 16) << 10) | (cellLevel(rgb >> 8) << 5) | cellLevel(rgb);
    }
    // A channel 0 to 255 rounded to a level 0 to 31; x / 255 computed as
    // (x + 1 + x / 256) / 256, exact for the x that occur here.
    static std::size_t cellLevel(std::uint32_t channel) {
        const std::uint32_t x = (channel & 0xFF) * 31 + 127;
        return (x + 1 + (x >> 8)) >> 8;
    }
    // 0x00RRGGBB of a pixel value of this mode.
    std::uint32_t rgbOf(std::uint32_t value) const;
    const std::array<std::uint32_t, 256>& palette() const { return palette_; }

    // Something was drawn: the next present shows it.
    void invalidate() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // Shows the screen now, if it changed (window only).
    void present();
    // Whether the window would show a frame presented now (see
    // Display::wantsFrame); false without a window.
    bool windowWantsFrame() const;
    // Pumps the window's events into `sink` (window only); waits up to
    // `timeoutMs` for the first one. False once the user closed the window;
    // a failure once the host took it away.
    Result<bool> pumpEvents(class Input& sink, int timeoutMs);
    bool hasWindow() const;
    // Ends the window's thread at the end of a run; the window itself goes
    // with the process.
    void closeDisplay();
    // Whether the host took the window away (pumpEvents failed).
    bool displayLost() const { return displayLost_; }
    // Whether a window was ever asked of the host's window system, whose
    // libraries then hold exit handlers of their own.
    bool windowSystemUsed() const { return windowSystemUsed_; }
    // The program moved the pointer: the host pointer follows, when the
    // window has it.
    void moveHostPointer(int x, int y);
    // Whether every frame shown so far has reached the window (always true
    // headless).
    bool allFramesPresented() const;
    // How many frames the window has shown.
    std::uint64_t framesShown() const { return framesShown_; }

    void setPointerImage(int width, int height, std::vector<std::uint32_t> argb, int hotX, int hotY);
    void setPointerVisible(bool visible);
    void setPointerPosition(int x, int y);
    bool pointerVisible() const { return pointerVisible_; }

    // The screen as shown (pointer included) in 0xAARRGGBB, with its size.
    // In text mode: the text memory drawn with the 8 x 16 font.
    std::vector<std::uint32_t> composeScreen(int& width, int& height, const std::uint8_t* textMemory) const;
    // Saves composeScreen as a PNG file.
    Result<void> saveScreenshot(const std::string& path, const std::uint8_t* textMemory) const;

private:
    void setPalette(const std::array<std::uint32_t, 256>& palette);
    int nearestIndex(std::uint32_t rgb) const;
    std::uint32_t directValue(std::uint32_t rgb) const;
    std::uint16_t fillNearest(std::size_t cell) const;
    void composePointer(std::vector<std::uint32_t>& out, int width, int height) const;
    // `forWindow`: the drawn pointer is left out while the host pointer is
    // outside the window (screenshots always show it).
    void composeInto(std::vector<std::uint32_t>& out, int& width, int& height, const std::uint8_t* textMemory,
                     bool forWindow = false) const;
    int videoMemoryKiB_;
    bool headless_;
    int scale_;
    bool graphics_ = false;
    GraphicsMode mode_{};
    std::uint8_t biosGraphicsMode_ = 0x12;
    std::vector<std::uint32_t> pixels_;
    std::array<std::uint32_t, 256> palette_{};
    std::array<OkLab, 256> paletteLab_{};
    bool dirty_ = false;
    std::uint64_t framesShown_ = 0;
    std::unique_ptr<Display> display_;
    std::string displayError_;
    int pointerWidth_ = 0;
    int pointerHeight_ = 0;
    int pointerHotX_ = 0;
    int pointerHotY_ = 0;
    std::vector<std::uint32_t> pointerImage_;
    std::vector<std::uint32_t> frame_;  // composed screen for the display
    // The nearest-colour cache, filled cell by cell as colours are looked
    // up (see nearestCodes).
    mutable std::vector<std::uint16_t> nearestCodes_;
    bool pointerVisible_ = false;
    bool hostPointerOver_ = true;
    bool displayLost_ = false;
    bool windowSystemUsed_ = false;
    std::uint64_t framesToDisplay_ = 0;  // frames given to the open display
    int pointerX_ = 0;
    int pointerY_ = 0;
};

}  // namespace machine
