// The host side of the video card: where the composed screen is shown and
// where the user's input comes from. The video card keeps one Display while
// a graphics mode is shown. Backends: an SDL2 window (display_sdl.cpp); in
// the browser build, the page's canvas (display_canvas.cpp); in headless
// runs and tests, frames kept in memory (display_memory.h).
//
// Every backend owns how the screen is scaled into its window (viewport.h:
// the same fit, letterbox and pointer mapping for all), how the window is
// drawn again when the desktop asks, and how it ends when the host takes it
// away: the loss is reported by `pump`, and the program ends the run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "machine/base/input_event.h"
#include "machine/base/result.h"

namespace machine {

// Threads. The machine, and so the program it runs, lives on one thread, the
// program's thread; it creates the display, calls every method below, and
// destroys it, and no method is ever called from two threads at once. A
// backend may keep threads of its own (the SDL window has a display thread
// that owns every SDL call), but they stay behind this interface: the host's
// input reaches the machine only through `pump`, on the program's thread.
// Whatever the host does to the window (destroys it, drops the connection),
// no backend thread ends the process: the program hears of it from `pump`.
//
// Time. The program's time is the user's: no method may wait for the host
// (a present, a compositor, the desktop) beyond what is said here.
class Display {
public:
    // Closes the window. May wait for the backend's own threads to end,
    // never for the user. Every run destroys its display before the process
    // ends.
    virtual ~Display() = default;
    // Shows a screen of width x height pixels (0xAARRGGBB). Returns at once:
    // the backend copies the pixels (`argb` may be reused as soon as this
    // returns) and shows them when it can; of frames handed over faster than
    // the host shows them, the newest wins. A new size is a mode switch: the
    // window grows to the new screen's fitting scale while the user has not
    // sized it (viewport.h: windowForScreen), and scales the screen into
    // whatever size it has.
    virtual void show(const std::uint32_t* argb, int width, int height) = 0;
    // Moves the window's events into `sink`, waiting up to `timeoutMs` for
    // the first: it returns as soon as there is one, or the window is closed
    // or lost, or the time is up; with `timeoutMs` 0 it never waits. The
    // machine pumps with 0 while a program draws, and with a few tens of
    // milliseconds at most while it waits for the user. True while the
    // window is open, false once the user closed it; a failure, saying why,
    // once the host took it away. (In the browser the program's thread is the
    // page's: the canvas returns to the browser while it waits, and when
    // pumped with 0 now and then for one turn of the page's event loop, so
    // that the page keeps drawing and answering.)
    virtual Result<bool> pump(InputSink& sink, int timeoutMs) = 0;
    // The program moved the pointer to screen pixel (x, y): the host pointer
    // follows when it is over the window. Returns at once.
    virtual void movePointer(int x, int y) = 0;
    // Whether the host pointer is over the window (the drawn pointer is
    // shown in the window only then).
    virtual bool pointerOver() const = 0;
    // How many of the frames given to `show` have reached the host's screen
    // (frames replaced by newer ones before being drawn count as reached).
    virtual std::uint64_t framesPresented() const = 0;
    // True for a backend that shows a window the user can act in.
    virtual bool isWindow() const = 0;
    // The process ends right after this display is destroyed: its thread
    // still ends, but the window is left for the process's end to take down
    // (tearing it down only unloads the window system's drivers and waits on
    // the desktop).
    virtual void endingWithProcess() = 0;
    // Whether a frame given to `show` now would reach the host's screen
    // before a newer one replaces it. While a program draws without waiting,
    // the machine composes a progress frame only when this is true, then
    // pumps with 0. A backend that takes every frame as it comes says true
    // always (the default); one that puts frames on the screen only at
    // moments of its own (the canvas, when the program returns to the
    // browser) says false between them. Cheap; never waits.
    virtual bool wantsFrame() const { return true; }
};

// Opens the window (natively SDL2's, in the browser build the page's canvas)
// for a first screen of width x height, or says why it cannot. `scale` is the first window's whole-number
// scale, and the most that later screens grow the window to; 0 fits the window to the desktop. A scale
// whose window does not fit the desktop or the largest texture is refused as a RefusedSetting failure,
// whose reason begins with kScaleRefusal. Called on the program's thread at the first switch to graphics; it
// waits until the window is open or failed. Only video drivers that show a window are used.
Result<std::unique_ptr<Display>> openWindow(int width, int height, int scale);

// How the video card opens its display at a switch to graphics (openWindow,
// or an in-memory display); the arguments are openWindow's.
using DisplayOpener = std::function<Result<std::unique_ptr<Display>>(int width, int height, int scale)>;
inline constexpr const char* kScaleRefusal = "KVIS_SCALE=";
// How a failure of openWindow or pump begins when the host took the window
// away (the connection lost, the window destroyed), as opposed to a desktop
// that could not give one; such a failure is of kind WindowGone.
inline constexpr const char* kWindowGone = "the window is gone: ";

}  // namespace machine
