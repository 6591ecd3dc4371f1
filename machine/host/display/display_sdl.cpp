// The SDL2 window: one streaming texture the size of the screen, scaled to
// the window; the window's keys and mouse become machine input events.
//
// Everything SDL runs on one display thread of its own, as a video card's
// scan-out runs beside the processor: the program's thread only hands over
// finished frames (the newest wins) and takes the input events that the
// display thread has translated. So a slow host present never holds up the
// program, and the window answers the desktop while the program computes.
#include <SDL.h>
#include <errno.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/host/display/display.h"
#include "machine/machine.h"
#include "machine/pc/input.h"

namespace machine {

namespace {

std::uint8_t modifiersOf(Uint16 mod) {
    std::uint8_t m = 0;
    if (mod & KMOD_SHIFT) m |= kModShift;
    if (mod & KMOD_CTRL) m |= kModCtrl;
    if (mod & KMOD_ALT) m |= kModAlt;
    return m;
}

// Keys that produce no text of their own; printable ones arrive as text.
bool specialKey(const SDL_KeyboardEvent& key, Key& out) {
    out.modifiers = modifiersOf(key.keysym.mod);
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
            out.scan = kScanEsc;
            out.ascii = 27;
            return true;
        case SDLK_TAB:
            out.scan = kScanTab;
            out.ascii = 9;
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            out.scan = kScanEnter;
            out.ascii = 13;
            return true;
        case SDLK_BACKSPACE:
            out.scan = kScanBackspace;
            out.ascii = 8;
            return true;
        case SDLK_DELETE:
            out.scan = kScanDelete;
            return true;
        case SDLK_INSERT:
            out.scan = kScanInsert;
            return true;
        case SDLK_UP:
            out.scan = kScanUp;
            return true;
        case SDLK_DOWN:
            out.scan = kScanDown;
            return true;
        case SDLK_LEFT:
            out.scan = kScanLeft;
            return true;
        case SDLK_RIGHT:
            out.scan = kScanRight;
            return true;
        case SDLK_HOME:
            out.scan = kScanHome;
            return true;
        case SDLK_END:
            out.scan = kScanEnd;
            return true;
        case SDLK_PAGEUP:
            out.scan = kScanPgUp;
            return true;
        case SDLK_PAGEDOWN:
            out.scan = kScanPgDn;
            return true;
        default:
            break;
    }
    // Ctrl with a letter: the control character (clipboard keys and the like).
    if ((key.keysym.mod & KMOD_CTRL) && key.keysym.sym >= SDLK_a && key.keysym.sym <= SDLK_z) {
        out.scan = kScanCharacter;
        out.ascii = static_cast<std::uint8_t>(key.keysym.sym - SDLK_a + 1);
        return true;
    }
    return false;
}

class SdlDisplay final : public Display {
public:
    SdlDisplay(int width, int height, int scale)
        : scale_(scale), screenWidth_(width), screenHeight_(height) {}

    ~SdlDisplay() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake();
        if (thread_.joinable()) thread_.join();
    }

    // Starts the display thread and waits until it has opened the window.
    Result<void> start() {
        thread_ = std::thread([this] { run(); });
        std::unique_lock<std::mutex> lock(mutex_);
        started_.wait(lock, [this] { return opened_ || !error_.empty(); });
        if (!opened_) {
            Failure failure{error_};
            lock.unlock();
            thread_.join();
            return failure;
        }
        return {};
    }

    void show(const std::uint32_t* argb, int width, int height) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pendingFrame_.assign(argb,
                                 argb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            pendingWidth_ = width;
            pendingHeight_ = height;
            framePending_ = true;
        }
        wake();
    }

    bool pump(Input& sink, int timeoutMs) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (timeoutMs > 0 && events_.empty() && !closed_)
            inputArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return !events_.empty() || closed_; });
        for (const InputEvent& e : events_) sink.push(e);
        events_.clear();
        return !closed_;
    }

    bool isWindow() const override { return true; }

private:
    // Wakes the display thread out of its wait for SDL events.
    void wake() {
        if (wakeEvent_ == static_cast<Uint32>(-1)) return;
        SDL_Event event{};
        event.type = wakeEvent_;
        SDL_PushEvent(&event);
    }

    // ------------------------------------------------------ display thread
    void run() {
        if (Result<void> opened = open(); !opened) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = opened.error().empty() ? "cannot open a window" : opened.error();
            started_.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            opened_ = true;
            started_.notify_all();
        }
        std::vector<std::uint32_t> frame;
        for (;;) {
            SDL_Event event;
            std::vector<InputEvent> translated;
            bool closedNow = false;
            if (SDL_WaitEventTimeout(&event, 100)) {
                do {
                    if (!translate(event, translated)) closedNow = true;
                } while (SDL_PollEvent(&event));
            }
            bool haveFrame = false;
            int width = 0, height = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_) break;
                if (!translated.empty() || closedNow) {
                    events_.insert(events_.end(), translated.begin(), translated.end());
                    if (closedNow) closed_ = true;
                    inputArrived_.notify_all();
                }
                if (framePending_) {
                    frame.swap(pendingFrame_);
                    width = pendingWidth_;
                    height = pendingHeight_;
                    framePending_ = false;
                    haveFrame = true;
                }
            }
            if (haveFrame) render(frame, width, height);
        }
        close();
    }

    Result<void> open() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return Failure{std::string("cannot start SDL video: ") + SDL_GetError()};
        // The title names the program, as the only window of its run.
        const std::string title = std::string("K_VIS - ") + program_invocation_short_name;
        const int scale = scale_ > 0 ? scale_ : fitScale(screenWidth_, screenHeight_);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   screenWidth_ * scale, screenHeight_ * scale, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            Failure failure{std::string("cannot open a window: ") + SDL_GetError()};
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return failure;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            Failure failure{std::string("cannot draw in the window: ") + SDL_GetError()};
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return failure;
        }
        wakeEvent_ = SDL_RegisterEvents(1);
        SDL_ShowCursor(SDL_DISABLE);  // the driver draws its own pointer
        SDL_StartTextInput();
        resize(screenWidth_, screenHeight_);
        return {};
    }

    void close() {
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void render(const std::vector<std::uint32_t>& frame, int width, int height) {
        if (width != textureWidth_ || height != textureHeight_) resize(width, height);
        if (!texture_) return;
        SDL_UpdateTexture(texture_, nullptr, frame.data(), width * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    void resize(int width, int height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                     height);
        textureWidth_ = width;
        textureHeight_ = height;
        // The renderer scales the screen to the window and maps the mouse
        // back to screen pixels.
        SDL_RenderSetLogicalSize(renderer_, width, height);
        const int scale = scale_ > 0 ? scale_ : fitScale(width, height);
        SDL_SetWindowSize(window_, width * scale, height * scale);
    }

    static int fitScale(int width, int height) {
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 1;
        const int scale = std::min(desktop.w * 9 / 10 / width, desktop.h * 9 / 10 / height);
        return std::max(scale, 1);
    }

    // False when the user closed the window.
    bool translate(const SDL_Event& event, std::vector<InputEvent>& out) {
        InputEvent e;
        switch (event.type) {
            case SDL_QUIT:
                return false;
            case SDL_KEYDOWN: {
                Key k;
                if (specialKey(event.key, k)) out.push_back(keyEvent(k));
                break;
            }
            case SDL_TEXTINPUT: {
                const std::string text = utf8ToCp850(event.text.text);
                for (char c : text) {
                    Key k;
                    k.ascii = static_cast<std::uint8_t>(c);
                    k.scan = c == ' ' ? kScanSpace : kScanCharacter;
                    k.modifiers = modifiersOf(static_cast<Uint16>(SDL_GetModState()));
                    out.push_back(keyEvent(k));
                }
                break;
            }
            case SDL_MOUSEMOTION:
                e.kind = InputEvent::Kind::MouseMove;
                e.x = event.motion.x;
                e.y = event.motion.y;
                out.push_back(mouseEvent(e));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                e.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown
                                                           : InputEvent::Kind::MouseUp;
                e.x = event.button.x;
                e.y = event.button.y;
                e.button = event.button.button == SDL_BUTTON_LEFT    ? kButtonLeft
                           : event.button.button == SDL_BUTTON_RIGHT ? kButtonRight
                                                                     : kButtonMiddle;
                out.push_back(mouseEvent(e));
                break;
            case SDL_MOUSEWHEEL:
                if (event.wheel.y != 0) {
                    e.kind = InputEvent::Kind::Wheel;
                    e.wheel = event.wheel.y;
                    e.x = lastMouseX_;
                    e.y = lastMouseY_;
                    out.push_back(mouseEvent(e));
                }
                break;
            default:
                break;
        }
        return true;
    }

    static InputEvent keyEvent(const Key& k) {
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key = k;
        return e;
    }

    InputEvent mouseEvent(InputEvent e) {
        e.key.modifiers = modifiersOf(static_cast<Uint16>(SDL_GetModState()));
        e.x = std::clamp(e.x, 0, std::max(textureWidth_ - 1, 0));
        e.y = std::clamp(e.y, 0, std::max(textureHeight_ - 1, 0));
        lastMouseX_ = e.x;
        lastMouseY_ = e.y;
        return e;
    }

    // Fixed at start.
    const int scale_;
    const int screenWidth_;
    const int screenHeight_;

    // Shared between the threads, under mutex_.
    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable inputArrived_;
    bool opened_ = false;
    std::string error_;
    bool stopping_ = false;
    bool closed_ = false;
    std::vector<InputEvent> events_;
    std::vector<std::uint32_t> pendingFrame_;
    int pendingWidth_ = 0;
    int pendingHeight_ = 0;
    bool framePending_ = false;
    // Registered before the window is reported open; read-only afterwards.
    Uint32 wakeEvent_ = static_cast<Uint32>(-1);

    // The display thread's own.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int lastMouseX_ = 0;
    int lastMouseY_ = 0;
    std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<Display>> openWindow(int width, int height, int scale) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if ((!x11 || !*x11) && (!wayland || !*wayland) && (!forced || !*forced))
        return Failure{"no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)"};
    auto display = std::make_unique<SdlDisplay>(width, height, scale);
    if (Result<void> started = display->start(); !started) return Failure{started.error()};
    return std::unique_ptr<Display>(std::move(display));
}

}  // namespace machine
