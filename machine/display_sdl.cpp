// The SDL2 window: one streaming texture the size of the screen, scaled to
// the window; the window's keys and mouse become machine input events.
#include <SDL.h>

#include <errno.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "machine/display.h"
#include "machine/input.h"
#include "machine/machine.h"

namespace machine {

namespace {

// Owns the window, the renderer and the texture, and holds one use of SDL's video subsystem.
// width_ and height_ are the emulated screen's size in pixels, not the window's; resize sets them,
// show compares against them and clamp bounds the pointer by them.
class SdlDisplay final : public Display {
public:
    SdlDisplay(SDL_Window* window, SDL_Renderer* renderer, int scale)
        : window_(window), renderer_(renderer), scale_(scale) {}
    // Goes from the dependent to what it depends on: the texture belongs to the renderer and the
    // renderer to the window. The last call balances the SDL_InitSubSystem in openWindow.
    ~SdlDisplay() override {
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Takes tightly packed rows of 32-bit pixels, so a 640-pixel row is 2560 bytes. A new size
    // rebuilds the texture first; if that failed, the frame is dropped.
    void show(const std::uint32_t* argb, int width, int height) override {
        if (width != width_ || height != height_) resize(width, height);
        if (!texture_) return;
        SDL_UpdateTexture(texture_, nullptr, argb, width * 4);
        // Clears the bars left beside the picture when the window's proportions differ from the
        // screen's.
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // Waits at most timeoutMs for the first event, then drains the queue without waiting; zero or
    // less only polls. False means the user asked to quit, and events behind that one stay queued.
    bool pump(Input& sink, int timeoutMs) override {
        SDL_Event event;
        bool any = timeoutMs > 0 ? SDL_WaitEventTimeout(&event, timeoutMs) != 0 : SDL_PollEvent(&event) != 0;
        while (any) {
            if (!translate(event, sink)) return false;
            any = SDL_PollEvent(&event) != 0;
        }
        return true;
    }

    bool isWindow() const override { return true; }

    void resize(int width, int height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        width_ = width;
        height_ = height;
        // SDL now scales the picture to any window size and reports motion and button positions in
        // these logical pixels, which is why translate does no scaling of its own.
        SDL_RenderSetLogicalSize(renderer_, width, height);
        int scale = scale_ > 0 ? scale_ : fitScale(width, height);
        SDL_SetWindowSize(window_, width * scale, height * scale);
    }

private:
    // Largest whole scale that keeps the window within nine tenths of the first desktop, at least
    // 1. For 320x200 on 1920x1080: 1728 / 320 gives 5, 972 / 200 gives 4, so 4. Both sizes must be
    // nonzero, being divisors.
    static int fitScale(int width, int height) {
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 1;
        int scale = std::min(desktop.w * 9 / 10 / width, desktop.h * 9 / 10 / height);
        return std::max(scale, 1);
    }

    static std::uint8_t modifiers(Uint16 mod) {
        std::uint8_t m = 0;
        if (mod & KMOD_SHIFT) m |= kModShift;
        if (mod & KMOD_CTRL) m |= kModCtrl;
        if (mod & KMOD_ALT) m |= kModAlt;
        return m;
    }

    // Keys that produce no text of their own; printable ones arrive as text.
    static bool specialKey(const SDL_KeyboardEvent& key, Key& out) {
        out.modifiers = modifiers(key.keysym.mod);
        switch (key.keysym.sym) {
        case SDLK_ESCAPE: out.scan = kScanEsc; out.ascii = 27; return true;
        case SDLK_TAB: out.scan = kScanTab; out.ascii = 9; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: out.scan = kScanEnter; out.ascii = 13; return true;
        case SDLK_BACKSPACE: out.scan = kScanBackspace; out.ascii = 8; return true;
        // From here down ascii keeps the 0 of a fresh Key, so these keys are told apart by scan
        // code alone.
        case SDLK_DELETE: out.scan = kScanDelete; return true;
        case SDLK_INSERT: out.scan = kScanInsert; return true;
        case SDLK_UP: out.scan = kScanUp; return true;
        case SDLK_DOWN: out.scan = kScanDown; return true;
        case SDLK_LEFT: out.scan = kScanLeft; return true;
        case SDLK_RIGHT: out.scan = kScanRight; return true;
        case SDLK_HOME: out.scan = kScanHome; return true;
        case SDLK_END: out.scan = kScanEnd; return true;
        case SDLK_PAGEUP: out.scan = kScanPgUp; return true;
        case SDLK_PAGEDOWN: out.scan = kScanPgDn; return true;
        default: break;
        }
        // Ctrl with a letter: the control character (clipboard keys and the like).
        if ((key.keysym.mod & KMOD_CTRL) && key.keysym.sym >= SDLK_a && key.keysym.sym <= SDLK_z) {
            out.scan = kScanCharacter;
            // SDL's letter keycodes run in sequence, so Ctrl+A gives 1 and Ctrl+C gives 3.
            out.ascii = static_cast<std::uint8_t>(key.keysym.sym - SDLK_a + 1);
            return true;
        }
        return false;
    }

    // Turns one SDL event into zero or more input events; only SDL_QUIT returns false.
    bool translate(const SDL_Event& event, Input& sink) {
        InputEvent e;
        switch (event.type) {
        case SDL_QUIT: return false;
        case SDL_KEYDOWN: {
            Key k;
            // A printable key is skipped here because SDL_TEXTINPUT brings it; pushing both would
            // enter it twice.
            if (specialKey(event.key, k)) sink.pushKey(k);
            break;
        }
        case SDL_TEXTINPUT: {
            std::string text = utf8ToCp850(event.text.text);
            // One text event may hold several characters, and each converted byte becomes its own
            // key.
            for (char c : text) {
                Key k;
                k.ascii = static_cast<std::uint8_t>(c);
                k.scan = c == ' ' ? kScanSpace : kScanCharacter;
                // Text events carry no modifier state, so it is asked of SDL now.
                k.modifiers = modifiers(static_cast<Uint16>(SDL_GetModState()));
                sink.pushKey(k);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            e.kind = InputEvent::Kind::MouseMove;
            e.x = event.motion.x;
            e.y = event.motion.y;
            sink.push(clamp(e));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            e.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
            e.x = event.button.x;
            e.y = event.button.y;
            // Any button besides left and right, side buttons included, counts as middle.
            e.button = event.button.button == SDL_BUTTON_LEFT    ? kButtonLeft
                       : event.button.button == SDL_BUTTON_RIGHT ? kButtonRight
                                                                 : kButtonMiddle;
            sink.push(clamp(e));
            break;
        }
        case SDL_MOUSEWHEEL:
            e.kind = InputEvent::Kind::Wheel;
            e.wheel = event.wheel.y;
            e.x = sink.mouseX();
            e.y = sink.mouseY();
            // A purely horizontal scroll has y == 0 and is dropped.
            if (e.wheel != 0) sink.push(e);
            break;
        default: break;
        }
        return true;
    }

    InputEvent clamp(InputEvent e) const {
        e.key.modifiers = modifiers(static_cast<Uint16>(SDL_GetModState()));
        // The inner max keeps the upper bound from falling to -1 while the size is still 0, since
        // std::clamp needs ordered bounds. At width 640, x = 700 becomes 639.
        e.x = std::clamp(e.x, 0, std::max(width_ - 1, 0));
        e.y = std::clamp(e.y, 0, std::max(height_ - 1, 0));
        return e;
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    // Zero or less lets fitScale choose.
    int scale_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

// Returns null with the reason in error, after undoing the steps that had succeeded.
std::unique_ptr<Display> openWindow(int width, int height, int scale, std::string& error) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    // One non-empty variable is enough; SDL_VIDEODRIVER counts because it can name a driver that
    // needs no desktop.
    if ((!x11 || !*x11) && (!wayland || !*wayland) && (!forced || !*forced)) {
        error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    // Set before SDL starts, or it would install its own SIGINT and SIGTERM handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // The title names the program, as the only window of its run.
    const std::string title = std::string("K_VIS - ") + program_invocation_short_name;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    // Falls back to software drawing when the default choice yields no renderer.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_ShowCursor(SDL_DISABLE);  // the driver draws its own pointer
    SDL_StartTextInput();
    // From here the display owns the window and renderer; resize then makes the texture and
    // applies the scale before the first frame.
    auto display = std::make_unique<SdlDisplay>(window, renderer, scale);
    display->resize(width, height);
    return display;
}

}  // namespace machine
