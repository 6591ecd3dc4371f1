// The browser build's display: a canvas on the page, fed with finished
// frames, and the page's mouse and keyboard events as machine input.
//
// The program runs on the page's one thread. Waiting is done with Asyncify:
// a wait for input suspends the program and returns to the browser until an
// event arrives or the timeout passes; during long drawing the pump yields to
// the browser now and then, so that the page shows progress and answers. The
// page side is `Module.kvisPage` (web/page/page.js), one per program run: it
// queues events as small integer records and draws what `show` hands over.
#include <emscripten.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "machine/base/codepage.h"
#include "machine/host/display/display.h"

// clang-format off
// `given`: how many frames the machine has handed over so far, this one too.
EM_JS(void, kvis_page_show, (const std::uint8_t* rgba, int width, int height, double given), {
    Module.kvisPage.show(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height, given);
});
// Fills six ints at `record`: kind, a, b, c, modifiers, and returns 1; or 0
// when no event waits.
EM_JS(int, kvis_page_next_event, (int* record), {
    const event = Module.kvisPage.nextEvent();
    if (!event) return 0;
    for (let i = 0; i < 5; ++i) HEAP32[(record >> 2) + i] = event[i] | 0;
    return 1;
});
EM_JS(int, kvis_page_closed, (), { return Module.kvisPage.closed() ? 1 : 0; });
EM_JS(int, kvis_page_pointer_over, (), { return Module.kvisPage.pointerOver() ? 1 : 0; });
EM_ASYNC_JS(void, kvis_page_wait_for_input, (int timeoutMs), {
    await Module.kvisPage.waitForInput(timeoutMs);
});
EM_ASYNC_JS(void, kvis_page_yield, (), { await Module.kvisPage.yieldToBrowser(); });
// clang-format on

namespace machine {

namespace {

// The page's event records (web/page/page.js keeps the same numbers).
enum PageEvent { kMove = 1, kDown = 2, kUp = 3, kWheel = 4, kSpecialKey = 5, kText = 6, kCtrlLetter = 7 };

// Special keys by the page's index: Esc, Tab, Enter, Backspace, Delete,
// Insert, Up, Down, Left, Right, Home, End, PgUp, PgDn.
constexpr std::array<Key, 14> kSpecialKeys = {{{kScanEsc, 27, 0},
                                               {kScanTab, 9, 0},
                                               {kScanEnter, 13, 0},
                                               {kScanBackspace, 8, 0},
                                               {kScanDelete, 0, 0},
                                               {kScanInsert, 0, 0},
                                               {kScanUp, 0, 0},
                                               {kScanDown, 0, 0},
                                               {kScanLeft, 0, 0},
                                               {kScanRight, 0, 0},
                                               {kScanHome, 0, 0},
                                               {kScanEnd, 0, 0},
                                               {kScanPgUp, 0, 0},
                                               {kScanPgDn, 0, 0}}};

class CanvasDisplay final : public Display {
public:
    CanvasDisplay(int width, int height) : width_(width), height_(height) {}

    // The page draws only when the program returns to the browser, so a
    // frame is kept as it is handed over, in the canvas's byte order (red,
    // green, blue, alpha: one little-endian word a pixel), and put on the
    // canvas just before that: of frames shown between two returns, only the
    // newest is drawn.
    void show(const std::uint32_t* argb, int width, int height) override {
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        rgba_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t p = argb[i];
            rgba_[i] = 0xFF000000u | (p & 0x0000FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
        }
        width_ = width;
        height_ = height;
        framePending_ = true;
        ++framesShown_;
    }

    ~CanvasDisplay() override { drawPending(); }

    Result<bool> pump(InputSink& sink, int timeoutMs) override {
        bool any = drain(sink);
        if (!any && timeoutMs > 0 && !kvis_page_closed()) {
            drawPending();
            kvis_page_wait_for_input(timeoutMs);
            lastYield_ = std::chrono::steady_clock::now();
            any = drain(sink);
        } else if (timeoutMs == 0) {
            // A program that draws without waiting still lets the page run:
            // about 30 times a second, so the canvas shows its progress.
            if (yieldDue()) {
                drawPending();
                kvis_page_yield();
                lastYield_ = std::chrono::steady_clock::now();
                drain(sink);
            }
        }
        return !kvis_page_closed();
    }

    // The page cannot move the host's pointer; the drawn one moves alone.
    void movePointer(int, int) override {}
    // Until the page has seen the pointer leave the canvas, it counts as
    // over it: a page gets no pointer position before the first move.
    bool pointerOver() const override { return kvis_page_pointer_over() != 0; }
    // Every frame handed over reaches the canvas or is replaced by a newer
    // one before the page draws.
    std::uint64_t framesPresented() const override { return framesShown_; }

    bool isWindow() const override { return true; }
    // The canvas belongs to the page and outlives the run: nothing to leave.
    void endingWithProcess() override {}
    // Only the frame the next return to the browser draws reaches the
    // canvas: composing the ones in between is wasted work.
    bool wantsFrame() const override { return yieldDue(); }

private:
    bool yieldDue() const {
        return std::chrono::steady_clock::now() - lastYield_ >= std::chrono::milliseconds(30);
    }

    void drawPending() {
        if (!framePending_) return;
        framePending_ = false;
        kvis_page_show(reinterpret_cast<const std::uint8_t*>(rgba_.data()), width_, height_,
                       static_cast<double>(framesShown_));
    }

    bool drain(InputSink& sink) {
        bool any = false;
        int record[5];
        while (kvis_page_next_event(record)) {
            any = true;
            translate(record, sink);
        }
        return any;
    }

    void translate(const int* record, InputSink& sink) {
        const int kind = record[0];
        const auto modifiers = static_cast<std::uint8_t>(record[4] & (kModShift | kModCtrl | kModAlt));
        InputEvent e;
        e.key.modifiers = modifiers;
        switch (kind) {
            case kMove:
            case kDown:
            case kUp:
                e.kind = kind == kMove   ? InputEvent::Kind::MouseMove
                         : kind == kDown ? InputEvent::Kind::MouseDown
                                         : InputEvent::Kind::MouseUp;
                e.x = clampTo(record[1], width_);
                e.y = clampTo(record[2], height_);
                e.button = record[3] == 2 ? kButtonRight : record[3] == 1 ? kButtonMiddle : kButtonLeft;
                lastX_ = e.x;
                lastY_ = e.y;
                sink.push(e);
                return;
            case kWheel:
                if (record[1] == 0) return;
                e.kind = InputEvent::Kind::Wheel;
                e.wheel = record[1];
                e.x = lastX_;
                e.y = lastY_;
                sink.push(e);
                return;
            case kSpecialKey:
                if (record[1] < 0 || record[1] >= static_cast<int>(kSpecialKeys.size())) return;
                e.kind = InputEvent::Kind::Key;
                e.key = kSpecialKeys[static_cast<std::size_t>(record[1])];
                e.key.modifiers = modifiers;
                sink.push(e);
                return;
            case kCtrlLetter:
                if (record[1] < 'a' || record[1] > 'z') return;
                e.kind = InputEvent::Kind::Key;
                e.key.scan = kScanCharacter;
                e.key.ascii = static_cast<std::uint8_t>(record[1] - 'a' + 1);
                sink.push(e);
                return;
            case kText: {
                std::string typed;
                appendUtf8(typed, static_cast<char32_t>(record[1]));
                for (char c : utf8ToCp850(typed)) {
                    InputEvent k;
                    k.key.ascii = static_cast<std::uint8_t>(c);
                    k.key.scan = c == ' ' ? kScanSpace : kScanCharacter;
                    k.key.modifiers = modifiers;
                    sink.push(k);
                }
                return;
            }
            default:
                return;
        }
    }

    static int clampTo(int value, int size) { return value < 0 ? 0 : value >= size ? size - 1 : value; }

    std::vector<std::uint32_t> rgba_;
    bool framePending_ = false;
    std::uint64_t framesShown_ = 0;
    int width_;
    int height_;
    int lastX_ = 0;
    int lastY_ = 0;
    std::chrono::steady_clock::time_point lastYield_ = std::chrono::steady_clock::now();
};

}  // namespace

Result<std::unique_ptr<Display>> openWindow(int width, int height, int) {
    if (!EM_ASM_INT({ return Module.kvisPage ? 1 : 0; }))
        return Failure{"no canvas on this page to show the screen"};
    return std::unique_ptr<Display>(std::make_unique<CanvasDisplay>(width, height));
}

}  // namespace machine
