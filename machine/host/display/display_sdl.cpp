// The SDL2 window: one streaming texture the size of the screen, scaled into
// the window as viewport.h says; the window's keys and mouse become machine
// input events.
//
// Everything SDL runs on one display thread of its own, as a video card's
// scan-out runs beside the processor: the program's thread only hands over
// finished frames (the newest wins) and takes the input events that the
// display thread has translated. So a slow host present never holds up the
// program, and the window answers the desktop while the program computes:
// it is drawn again at once when it is uncovered, restored or resized.
#include <SDL.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "machine/base/codepage.h"
#include "machine/host/display/display.h"
#include "machine/host/display/sdl_keys.h"
#include "machine/host/display/sdl_wait.h"
#include "machine/host/display/viewport.h"
#include "machine/host/display/x11_faults.h"
#include "machine/host/display/x11_messages.h"
#include "machine/host/stop_signals.h"

namespace machine {

namespace {

// Video drivers that show nothing anyone can see: a window on them would
// wait for input that never comes.
bool showsNoWindow(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

class SdlDisplay final : public Display {
public:
    SdlDisplay(int width, int height, int scale)
        : scale_(scale), screenWidth_(width), screenHeight_(height) {}

    ~SdlDisplay() override {
        if (thread_.joinable()) finish();
    }

    // Ends the display thread: true once it has ended. A thread caught in
    // the window system's calls may never come back (a server that froze,
    // a connection that is gone): it is left to the process's end, false,
    // after a bounded time, and this object with it (it is the thread's).
    bool finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake();
        if (thread_.joinable()) {
            const auto begun = std::chrono::steady_clock::now();
            std::unique_lock<std::mutex> lock(mutex_);
            while (
                !finished_.wait_for(lock, std::chrono::milliseconds(20), [this] { return runFinished_; })) {
                if (waitedLongEnough(std::chrono::steady_clock::now() - begun)) {
                    lock.unlock();
                    thread_.detach();
                    return false;
                }
            }
            lock.unlock();
            thread_.join();
        }
        x11::stopListening();
        return true;
    }

    // Starts the display thread and waits until it has opened the window;
    // a stop signal ends the wait, and so does the host taking the window
    // away while it opens (the failure then begins with kWindowGone).
    Result<void> start() {
        if (!wait_.ready())
            return Failure{std::string("cannot open a window: ") + std::strerror(wait_.error())};
        thread_ = std::thread([this] { run(); });
        std::unique_lock<std::mutex> lock(mutex_);
        while (!started_.wait_for(lock, std::chrono::milliseconds(50),
                                  [this] { return opened_ || !error_.empty() || !lost_.empty(); })) {
            if (stopSignal() != 0) {
                if (quiet_) quiet_->restore();
                return Failure{"the run was asked to end while the window opened"};
            }
            // A loss that its thread could not tell (see x11_faults.h).
            if (lost_.empty() && !x11::fault().empty()) lost_ = kWindowGone + x11::fault();
        }
        // A display thread that never came back from the window system
        // still held standard error.
        if (quiet_) quiet_->restore();
        if (!lost_.empty()) return Failure{lost_, FailureKind::WindowGone};
        if (!opened_) return Failure{error_, errorKind_};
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
            ++framesGiven_;
        }
        wake();
    }

    Result<bool> pump(InputSink& sink, int timeoutMs) override {
        std::unique_lock<std::mutex> lock(mutex_);
        auto settled = [this] { return !events_.empty() || closed_ || !lost_.empty(); };
        if (timeoutMs > 0 && !settled())
            inputArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), settled);
        for (const InputEvent& e : events_) sink.push(e);
        events_.clear();
        // A loss that the display thread could not tell (see x11_faults.h).
        if (lost_.empty() && !x11::fault().empty()) lost_ = kWindowGone + x11::fault();
        if (!lost_.empty()) return Failure{lost_};
        return !closed_;
    }

    void movePointer(int x, int y) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            warpPending_ = true;
            warpX_ = x;
            warpY_ = y;
        }
        wake();
    }

    bool pointerOver() const override { return pointerOver_.load(std::memory_order_relaxed); }

    std::uint64_t framesPresented() const override { return framesPresented_.load(); }

    bool isWindow() const override { return true; }

    void endingWithProcess() override {
        std::lock_guard<std::mutex> lock(mutex_);
        endingWithProcess_ = true;
    }

private:
    // Wakes the display thread out of its wait for events. The program's
    // thread makes no SDL call (sdl_wait.h says why).
    void wake() { wait_.wake(); }

    // How long the program's thread waits for the display thread to end:
    // briefly once the window is gone or a stop signal asks the run to end,
    // so that a signal ends a run within a second whatever the window system
    // waits for; otherwise long enough for a window manager on a loaded
    // machine to answer the window's close.
    bool waitedLongEnough(std::chrono::steady_clock::duration waited) {
        using std::chrono::milliseconds;
        if (!lost_.empty()) return waited >= milliseconds(200);
        if (stopSignal() != 0) return waited >= milliseconds(500);
        return waited >= std::chrono::seconds(5);
    }

    // A fault of the X connection, on whatever thread Xlib met it: the
    // program's thread hears of it at once, even while the display thread
    // never comes back from the call that met it.
    static void faultNoted(void* self) { static_cast<SdlDisplay*>(self)->noteLoss(x11::fault()); }
    void noteLoss(const std::string& why) {
        if (why.empty()) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!lost_.empty()) return;
        lost_ = kWindowGone + why;
        inputArrived_.notify_all();
        started_.notify_all();
    }

    // ------------------------------------------------------ display thread
    void run() {
        // A write to a connection whose other end is gone fails here with
        // EPIPE instead of ending the process; the stop signals go to the
        // program's thread, whose waits they end.
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        x11::watchDisplayThreadCrashes();
        if (Result<void> opened = open(); !opened) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = opened.error().empty() ? "cannot open a window" : opened.error();
            errorKind_ = opened.failure().kind;
            started_.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            opened_ = true;
            started_.notify_all();
        }
        std::vector<std::uint32_t> frame;
        auto nextProbe = std::chrono::steady_clock::now();
        for (;;) {
            std::vector<InputEvent> translated;
            translated.swap(placedPointer_);
            bool closedNow = false;
            bool busy = false;
            // Once the host took the window away, the desktop is left alone:
            // its calls could only wait on a connection that is gone.
            if (lost().empty()) {
                SDL_Event event;
                while (SDL_PollEvent(&event)) {
                    busy = true;
                    if (!translate(event, translated)) closedNow = true;
                }
                // Twice a second, the desktop is asked whether it is still
                // there. A close that comes with the desktop's end is the
                // desktop's end: SDL also reports a lost connection as a
                // request to quit.
                if (const auto now = std::chrono::steady_clock::now(); now >= nextProbe || closedNow) {
                    x11::probeConnection(window_);
                    nextProbe = now + std::chrono::milliseconds(500);
                }
            }
            const std::string lostNow = lost();
            bool haveFrame = false;
            bool warp = false;
            int width = 0, height = 0, warpX = 0, warpY = 0;
            std::uint64_t frameNumber = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_) break;
                if (!lostNow.empty() && lost_.empty()) {
                    lost_ = kWindowGone + lostNow;
                    inputArrived_.notify_all();
                }
                if (!translated.empty() || closedNow || notifyPointer_) {
                    events_.insert(events_.end(), translated.begin(), translated.end());
                    if (closedNow && lostNow.empty()) closed_ = true;
                    notifyPointer_ = false;
                    inputArrived_.notify_all();
                }
                if (framePending_) {
                    frame.swap(pendingFrame_);
                    width = pendingWidth_;
                    height = pendingHeight_;
                    frameNumber = framesGiven_;
                    framePending_ = false;
                    haveFrame = true;
                }
                if (warpPending_) {
                    warp = true;
                    warpX = warpX_;
                    warpY = warpY_;
                    warpPending_ = false;
                }
            }
            // Once the host took the window away nothing is drawn: the
            // program is told, and ends the run.
            if (!lostNow.empty()) {
                wait_.sleepAway(100);
                continue;
            }
            if (haveFrame) {
                upload(frame, width, height);
                redrawNeeded_ = true;
            }
            busy = busy || redrawNeeded_ || warp;
            if (redrawNeeded_) redraw();
            if (texture_ && pointerUnplaced_) placePointer();
            if (haveFrame) framesPresented_.store(frameNumber);
            // The window grows only once the new screen is shown in it as it
            // is: growing waits on the window manager, which the program's
            // mode switch need not wait for. The resize draws it again.
            if (growPending_) {
                growPending_ = false;
                growFor(textureWidth_, textureHeight_);
                redrawNeeded_ = true;
            }
            if (warp) warpPointer(warpX, warpY);
            // Drawing may have brought events in: they are looked at first.
            if (!busy) wait_.sleep(window_, 100);
        }
        // A window the host took away is not torn down: SDL would wait for
        // the window's unmap, which never comes for a window that is gone
        // or over a connection that is. The process ends soon after.
        bool leave = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            leave = endingWithProcess_;
        }
        if (lost().empty() && !leave) close();
        std::lock_guard<std::mutex> lock(mutex_);
        runFinished_ = true;
        finished_.notify_all();
    }

    // Why the window can no longer be used, or empty.
    std::string lost() {
        if (!lostReason_.empty()) return lostReason_;
        lostReason_ = x11::fault();
        return lostReason_;
    }

    // The window system's own lines while it starts (x11_messages.h).
    void quietWhileOpening() {
        std::lock_guard<std::mutex> lock(mutex_);
        quiet_ = std::make_unique<x11::QuietStandardError>();
    }
    // Standard error back; the first line the window system said, if any.
    std::string speakAgain() {
        std::string said;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!quiet_) return said;
            quiet_->restore();
            said = quiet_->said();
        }
        const std::size_t begin = said.find_first_not_of(" \t\r\n");
        if (begin == std::string::npos) return {};
        const std::size_t end = said.find_first_of("\r\n", begin);
        return said.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }

    Result<void> startVideo() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        // Only drivers that show a window: with no desktop reachable, SDL
        // would otherwise settle for one that draws nowhere.
        const char* forced = std::getenv("SDL_VIDEODRIVER");
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::vector<std::string> candidates;
        if (forced && *forced) {
            candidates.emplace_back(forced);
        } else {
            if (x11 && *x11) candidates.emplace_back("x11");
            if (wayland && *wayland) candidates.emplace_back("wayland");
        }
        std::string why;
        for (const std::string& driver : candidates) {
            if (showsNoWindow(driver.c_str())) {
                why = "SDL_VIDEODRIVER=" + driver + " shows no window";
                continue;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
            if (driver == "x11") x11::guardProcess(&SdlDisplay::faultNoted, this);
            quietWhileOpening();
            const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            const std::string said = speakAgain();
            if (started) return {};
            if (!why.empty()) continue;
            if (driver == "x11" && x11 && *x11 && !said.empty())
                why = std::string("the X server at DISPLAY=") + x11 + " refused the connection: " + said;
            else if (driver == "x11" && x11 && *x11)
                why = std::string("no X server answers at DISPLAY=") + x11;
            else if (driver == "wayland" && wayland && *wayland)
                why = std::string("no Wayland compositor answers at WAYLAND_DISPLAY=") + wayland;
            else
                why = "cannot start SDL video (" + driver + "): " + SDL_GetError();
        }
        return Failure{why};
    }

    Result<void> open() {
        if (Result<void> video = startVideo(); !video) return video;
        SDL_DisplayMode desktop{};
        const bool knowDesktop = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
        if (scale_ > 0 && knowDesktop &&
            !windowFits(screenWidth_, screenHeight_, scale_, desktop.w, desktop.h)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return Failure{scaleRefusal("the desktop", desktop.w, desktop.h), FailureKind::RefusedSetting};
        }
        // The title names the program, as the only window of its run.
        const std::string title = std::string("K_VIS - ") + program_invocation_short_name;
        const int fit = knowDesktop ? desktopScale(screenWidth_, screenHeight_, {desktop.w, desktop.h}) : 1;
        const int scale = scale_ > 0 ? scale_ : std::max(fit, 1);
        chosenSize_ = {screenWidth_ * scale, screenHeight_ * scale};
        machineSizes_.push_back(chosenSize_);
        // Hidden until the renderer is made: an OpenGL renderer has SDL make
        // the window again, and the first one would flash up on the desktop
        // and be gone, under another window id.
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   screenWidth_ * scale, screenHeight_ * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (Result<void> kept = stillThere(); !kept) return kept;
        if (!window_) {
            const std::string error = std::string("cannot open a window: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return Failure{error};
        }
        x11::guardConnection(window_);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
        if (Result<void> kept = stillThere(); !kept) return kept;
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (Result<void> kept = stillThere(); !kept) return kept;
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (Result<void> kept = stillThere(); !kept) return kept;
        if (!renderer_) {
            const std::string error = std::string("cannot draw in the window: ") + SDL_GetError();
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return Failure{error};
        }
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) {
            maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
            canPrescale_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        }
        if (scale_ > 0 && maxTexture_ > 0 &&
            !windowFits(screenWidth_, screenHeight_, scale_, maxTexture_, maxTexture_)) {
            close();
            return Failure{scaleRefusal("the largest texture", maxTexture_, maxTexture_),
                           FailureKind::RefusedSetting};
        }
        x11::guardConnection(window_);  // the window as it stays
        SDL_ShowWindow(window_);
        if (Result<void> kept = stillThere(); !kept) return kept;
        SDL_ShowCursor(SDL_DISABLE);  // the driver draws its own pointer
        SDL_StartTextInput();
        return stillThere();
    }

    // Between the steps of opening: a window that another client destroyed
    // or whose server refused it is not opened further (a lost connection
    // never comes back from the step that met it, see x11_faults.h).
    Result<void> stillThere() {
        if (std::string why = lost(); !why.empty())
            return Failure{kWindowGone + why, FailureKind::WindowGone};
        return {};
    }

    std::string scaleRefusal(const char* limit, int limitWidth, int limitHeight) const {
        return std::string(kScaleRefusal) + std::to_string(scale_) + " asks for a window of " +
               std::to_string(static_cast<long long>(screenWidth_) * scale_) + " x " +
               std::to_string(static_cast<long long>(screenHeight_) * scale_) + " for a screen of " +
               std::to_string(screenWidth_) + " x " + std::to_string(screenHeight_) + ", larger than " +
               limit + " (" + std::to_string(limitWidth) + " x " + std::to_string(limitHeight) +
               "); KVIS_SCALE takes a whole number whose window fits";
    }

    void close() {
        if (sharp_) SDL_DestroyTexture(sharp_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        sharp_ = texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void upload(const std::vector<std::uint32_t>& frame, int width, int height) {
        if (width != textureWidth_ || height != textureHeight_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         width, height);
            textureWidth_ = width;
            textureHeight_ = height;
            growPending_ = true;
        }
        if (!texture_) return;
        SDL_UpdateTexture(texture_, nullptr, frame.data(), width * 4);
        sharpStale_ = true;
    }

    // Draws the screen into the window as it is now: after a new frame, and
    // whenever the desktop shows the window again or changes its size.
    void redraw() {
        redrawNeeded_ = false;
        if (!texture_) return;
        refit();
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect target{viewport_.screen.x, viewport_.screen.y, viewport_.screen.width,
                              viewport_.screen.height};
        if (viewport_.prescale > 1 && prescale(viewport_.prescale)) {
            SDL_RenderCopy(renderer_, sharp_, nullptr, &target);
        } else {
            SDL_SetTextureScaleMode(texture_, viewport_.exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
            SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        }
        SDL_RenderPresent(renderer_);
    }

    // Where the screen stands in the window at its present size.
    void refit() {
        int windowWidth = 0, windowHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &windowWidth, &windowHeight);
        viewport_ = fitScreen(textureWidth_, textureHeight_, windowWidth, windowHeight,
                              canPrescale_ ? maxTexture_ : 0);
        if (!canPrescale_) viewport_.prescale = 1;
    }

    // The screen enlarged by a whole number with sharp pixels, into a
    // texture that is then reduced smoothly to the window: every screen
    // pixel the same size, only its edges blended.
    bool prescale(int factor) {
        const int width = textureWidth_ * factor, height = textureHeight_ * factor;
        if (!sharp_ || width != sharpWidth_ || height != sharpHeight_) {
            if (sharp_) SDL_DestroyTexture(sharp_);
            sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width,
                                       height);
            sharpWidth_ = width;
            sharpHeight_ = height;
            sharpStale_ = true;
            if (!sharp_) return false;
            SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
        }
        if (sharpStale_) {
            if (SDL_SetRenderTarget(renderer_, sharp_) != 0) return false;
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            sharpStale_ = false;
        }
        return true;
    }

    // A new screen size: the window grows to show it at its fitting scale,
    // unless the user has chosen the window's size.
    void growFor(int width, int height) {
        if (userSized_) return;
        // In full screen the window's own size waits for the way back.
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return;
        const PixelSize grown =
            windowForScreen(width, height, chosenSize_, {desktop.w, desktop.h}, scale_, false);
        if (grown == chosenSize_) return;
        PixelRect now{0, 0, chosenSize_.width, chosenSize_.height};
        SDL_GetWindowPosition(window_, &now.x, &now.y);
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, desktop.w, desktop.h};
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
        const PixelRect bounds{usable.x + left, usable.y + top, usable.w - left - right,
                               usable.h - top - bottom};
        const PixelRect placed = placeGrownWindow(now, grown, bounds);
        chosenSize_ = grown;
        machineSizes_.push_back(grown);
        SDL_SetWindowSize(window_, grown.width, grown.height);
        SDL_SetWindowPosition(window_, placed.x, placed.y);
    }

    // A size the window took that the machine did not cause is the user's
    // (or their window manager's) choice, kept from then on.
    void noteSize(int width, int height) {
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
        if (std::find(machineSizes_.begin(), machineSizes_.end(), PixelSize{width, height}) ==
            machineSizes_.end())
            userSized_ = true;
    }

    void warpPointer(int x, int y) {
        if (!texture_ || SDL_GetMouseFocus() != window_) return;
        const PixelPoint at = screenToWindow(viewport_, textureWidth_, textureHeight_, x, y);
        SDL_WarpMouseInWindow(window_, at.x, at.y);
    }

    // Full screen is no choice of the window's size: back in the window,
    // it grows for a larger screen shown meanwhile, as it would have.
    void toggleFullScreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (!full) {
            // The desktop's size, reported late after the way back, is
            // still not the user's.
            SDL_DisplayMode desktop{};
            if (SDL_GetDesktopDisplayMode(std::max(SDL_GetWindowDisplayIndex(window_), 0), &desktop) == 0)
                machineSizes_.push_back({desktop.w, desktop.h});
        }
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (full && texture_) growFor(textureWidth_, textureHeight_);
        redrawNeeded_ = true;
    }

    // Where the host pointer is, once the first frame gives the window a
    // screen to map it onto: mouse events before that frame are not mapped
    // (there is no screen yet, and they would all land at (0, 0)).
    void placePointer() {
        pointerUnplaced_ = false;
        if (SDL_GetMouseFocus() != window_) return;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        InputEvent e;
        e.kind = InputEvent::Kind::MouseMove;
        placedPointer_.push_back(mouseEvent(e, x, y));
    }

    bool beforeFirstFrame() {
        if (texture_) return false;
        pointerUnplaced_ = true;
        return true;
    }

    void setPointerOver(bool over) {
        if (pointerOver_.exchange(over) != over) notifyPointer_ = true;
    }

    // False when the user closed the window.
    bool translate(const SDL_Event& event, std::vector<InputEvent>& out) {
        InputEvent e;
        switch (event.type) {
            case SDL_QUIT:
                return false;
            case SDL_SYSWMEVENT:
                if (x11::destroysWindow(event, window_) && lostReason_.empty())
                    lostReason_ = "another program destroyed it";
                // The server's press comes just before SDL's key event.
                if (x11::altEnterPress(event)) altEnterPressed_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        redrawNeeded_ = true;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        noteSize(event.window.data1, event.window.data2);
                        refit();  // the mouse events that follow map through the new fit
                        redrawNeeded_ = true;
                        break;
                    case SDL_WINDOWEVENT_ENTER:
                        setPointerOver(true);
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        setPointerOver(false);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN: {
                const bool altEnter = std::exchange(altEnterPressed_, false);
                const bool enter =
                    event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER;
                if (fullScreenKey(event.key) || (altEnter && enter)) {
                    if (!event.key.repeat) toggleFullScreen();
                    break;
                }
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
                setPointerOver(true);
                if (beforeFirstFrame()) break;
                e.kind = InputEvent::Kind::MouseMove;
                out.push_back(mouseEvent(e, event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (beforeFirstFrame()) break;
                e.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown
                                                           : InputEvent::Kind::MouseUp;
                e.button = event.button.button == SDL_BUTTON_LEFT    ? kButtonLeft
                           : event.button.button == SDL_BUTTON_RIGHT ? kButtonRight
                                                                     : kButtonMiddle;
                out.push_back(mouseEvent(e, event.button.x, event.button.y));
                break;
            case SDL_MOUSEWHEEL:
                if (event.wheel.y != 0 && !beforeFirstFrame()) {
                    e.kind = InputEvent::Kind::Wheel;
                    e.wheel = event.wheel.y;
                    e.x = lastMouseX_;
                    e.y = lastMouseY_;
                    e.key.modifiers = modifiersOf(static_cast<Uint16>(SDL_GetModState()));
                    out.push_back(e);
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

    // A mouse event at window pixel (x, y), in screen pixels.
    InputEvent mouseEvent(InputEvent e, int x, int y) {
        e.key.modifiers = modifiersOf(static_cast<Uint16>(SDL_GetModState()));
        if (viewport_.screen.width == 0) refit();
        const PixelPoint at = windowToScreen(viewport_, textureWidth_, textureHeight_, x, y);
        e.x = at.x;
        e.y = at.y;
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
    FailureKind errorKind_ = FailureKind::Plain;
    bool stopping_ = false;
    std::condition_variable finished_;
    bool runFinished_ = false;
    bool endingWithProcess_ = false;
    bool closed_ = false;
    std::string lost_;
    std::vector<InputEvent> events_;
    std::vector<std::uint32_t> pendingFrame_;
    int pendingWidth_ = 0;
    int pendingHeight_ = 0;
    bool framePending_ = false;
    std::uint64_t framesGiven_ = 0;
    bool warpPending_ = false;
    int warpX_ = 0;
    int warpY_ = 0;
    bool notifyPointer_ = false;
    DisplayThreadWait wait_;
    // Written by the display thread, read by the program's.
    std::atomic<bool> pointerOver_{true};
    std::atomic<std::uint64_t> framesPresented_{0};

    // The display thread's own.
    bool growPending_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* sharp_ = nullptr;  // the whole-number enlargement
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int sharpWidth_ = 0;
    int sharpHeight_ = 0;
    bool sharpStale_ = true;
    int maxTexture_ = 0;
    bool canPrescale_ = false;
    Viewport viewport_;
    // The window's size as the machine last chose it, and every size the
    // machine caused (full screen's included); any other is the user's.
    PixelSize chosenSize_;
    std::vector<PixelSize> machineSizes_;
    bool userSized_ = false;
    bool redrawNeeded_ = false;
    std::string lostReason_;
    std::unique_ptr<x11::QuietStandardError> quiet_;  // under mutex_
    bool altEnterPressed_ = false;                    // the server saw Alt held at the last press
    bool pointerUnplaced_ = false;                    // a mouse event came before the first frame
    std::vector<InputEvent> placedPointer_;           // where it is, once that frame is shown
    int lastMouseX_ = 0;
    int lastMouseY_ = 0;
    std::thread thread_;
};

// The machine's handle on the window: destroying it ends the display
// thread, or leaves the window to that thread where it cannot be ended.
class WindowHandle final : public Display {
public:
    explicit WindowHandle(SdlDisplay* window) : window_(window) {}
    ~WindowHandle() override {
        if (window_->finish()) delete window_;
    }
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;
    void show(const std::uint32_t* argb, int width, int height) override {
        window_->show(argb, width, height);
    }
    Result<bool> pump(InputSink& sink, int timeoutMs) override { return window_->pump(sink, timeoutMs); }
    void movePointer(int x, int y) override { window_->movePointer(x, y); }
    bool pointerOver() const override { return window_->pointerOver(); }
    std::uint64_t framesPresented() const override { return window_->framesPresented(); }
    bool isWindow() const override { return true; }
    void endingWithProcess() override { window_->endingWithProcess(); }

private:
    SdlDisplay* window_;
};

}  // namespace

Result<std::unique_ptr<Display>> openWindow(int width, int height, int scale) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if ((!x11 || !*x11) && (!wayland || !*wayland) && (!forced || !*forced))
        return Failure{"no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)"};
    // Owned by the handle below, which leaves it to its thread when that
    // thread cannot be ended (see SdlDisplay::finish).
    auto* display = new SdlDisplay(width, height, scale);
    if (Result<void> started = display->start(); !started) {
        if (display->finish()) delete display;
        return started.failure();
    }
    return std::unique_ptr<Display>(std::make_unique<WindowHandle>(display));
}

}  // namespace machine
