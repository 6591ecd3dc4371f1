// The machine's video card: the text screen in video memory, or one graphics
// framebuffer that the driver and the BIOS text services draw into, shown on
// the display (an SDL2 window, the page's canvas, or frames kept in memory
// when headless), which it opens at the first switch to graphics.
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/base/result.h"
#include "machine/host/display/display.h"
#include "machine/pc/oklab.h"
#include "machine/pc/palette_lookup.h"

namespace machine {

struct GraphicsMode {
    int width = 640;
    int height = 480;
    int bitsPerPixel = 4;  // 4, 8, 16 or 24
};

enum class ModeSetResult { Ok, NoDisplay, NotEnoughMemory, Unsupported };

class Video {
public:
    // `openDisplay` opens the display at a switch to graphics; `scale` is
    // handed to it (see openWindow).
    Video(int videoMemoryKiB, DisplayOpener openDisplay, int scale);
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
    // Called, with the reason, when the display refuses a setting (a scale
    // the desktop cannot show): that ends the run as a bad setting does. Not
    // set, the refusal is a display that could not be opened.
    void setSettingRefusedHandler(std::function<void(const std::string&)> handler) {
        settingRefused_ = std::move(handler);
    }
    // Called with the run's exit code when the run ends while the display
    // opens: 0 for a stop signal that came meanwhile, 1 for a window the
    // host took away as it opened (after its one line). Not set, either is a
    // display that could not be opened.
    void setRunEndsHandler(std::function<void(int exitCode)> handler) { runEnds_ = std::move(handler); }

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
    // Nearest pixel value of the mode for a 0x00RRGGBB colour: in the
    // palette modes the entry that paletteLookup gives.
    std::uint32_t nearestValue(std::uint32_t rgb) const {
        if (mode_.bitsPerPixel > 8) return directValue(rgb);
        return static_cast<std::uint32_t>(paletteLookup_.nearestIndex(rgb));
    }
    // For the direct-colour modes (16 and 24 bits), when every one of the
    // `count` colours 0xAARRGGBB is opaque: their pixel values (each what
    // nearestValue gives) into `to`, and true. Else, and in the palette
    // modes, false with `to` untouched. One call a row, so that an opaque
    // picture costs about what copying it does.
    bool storeOpaqueRow(const std::uint32_t* colours, std::uint32_t* to, std::size_t count) const;
    // The nearest palette entries of the palette modes, for drawing that
    // maps many colours.
    const PaletteLookup& paletteLookup() const { return paletteLookup_; }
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
    // Pumps the display's events into `sink`; waits up to
    // `timeoutMs` for the first one. False once the user closed the window;
    // a failure once the host took it away.
    Result<bool> pumpEvents(class Input& sink, int timeoutMs);
    // Whether the display is one a user acts in (a window, or an in-memory
    // display driven as one): the machine then waits for its events.
    bool hasWindow() const;
    // Ends the window's thread at the end of a run; the window itself goes
    // with the process.
    void closeDisplay();
    // Whether the host took the window away (pumpEvents failed).
    bool displayLost() const { return displayLost_; }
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
    std::uint32_t directValue(std::uint32_t rgb) const;
    void composePointer(std::vector<std::uint32_t>& out, int width, int height) const;
    // `forWindow`: the drawn pointer is left out while the host pointer is
    // outside the window (screenshots always show it).
    void composeInto(std::vector<std::uint32_t>& out, int& width, int& height, const std::uint8_t* textMemory,
                     bool forWindow = false) const;
    int videoMemoryKiB_;
    DisplayOpener openDisplay_;
    int scale_;
    bool graphics_ = false;
    GraphicsMode mode_{};
    std::uint8_t biosGraphicsMode_ = 0x12;
    std::vector<std::uint32_t> pixels_;
    std::array<std::uint32_t, 256> palette_{};
    bool dirty_ = false;
    std::uint64_t framesShown_ = 0;
    std::unique_ptr<Display> display_;
    std::string displayError_;
    std::function<void(const std::string&)> settingRefused_;
    std::function<void(int)> runEnds_;
    int pointerWidth_ = 0;
    int pointerHeight_ = 0;
    int pointerHotX_ = 0;
    int pointerHotY_ = 0;
    std::vector<std::uint32_t> pointerImage_;
    std::vector<std::uint32_t> frame_;  // composed screen for the display
    PaletteLookup paletteLookup_;
    bool pointerVisible_ = false;
    bool hostPointerOver_ = true;
    bool displayLost_ = false;
    std::uint64_t framesToDisplay_ = 0;  // frames given to the open display
    int pointerX_ = 0;
    int pointerY_ = 0;
};

}  // namespace machine
