// The in-memory display.
#include "machine/host/display/display_memory.h"

#include <chrono>
#include <thread>
#include <utility>

namespace machine {

namespace {

// Keeps no state of its own: each call reads or writes the shared MemoryScreen, so counts and the
// last frame outlive the display and carry on into the next one opened on it. Nothing here locks,
// so the screen's owner must not touch it while a call runs.
class MemoryDisplay final : public Display {
public:
    explicit MemoryDisplay(std::shared_ptr<MemoryScreen> screen) : screen_(std::move(screen)) {}

    void show(const std::uint32_t* argb, int width, int height) override {
        screen_->width = width;
        screen_->height = height;
        screen_->lastFrame.assign(argb,
                                  argb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        ++screen_->framesShown;
    }

    Result<bool> pump(InputSink& sink, int timeoutMs) override {
        ++screen_->pumps;
        MemoryScreen& s = *screen_;
        // Tested before the queue is emptied, so the last events still arrive with true. With two
        // events pending, pump(sink, 20) delivers both and returns true; the next pump(sink, 20)
        // returns false, while pump(sink, 0) would still return true.
        if (s.userActs && s.pending.empty() && timeoutMs > 0) return false;  // nothing more to do: closed
        // Taken before the loop, which always leaves the queue empty.
        const bool any = !s.pending.empty();
        while (!s.pending.empty()) {
            sink.push(s.pending.front());
            s.pending.pop_front();
        }
        if (!any && s.waitsOutPumps && timeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return true;
    }

    void movePointer(int, int) override { ++screen_->pointerMovesByProgram; }
    bool pointerOver() const override { return true; }
    std::uint64_t framesPresented() const override { return screen_->framesShown; }
    bool isWindow() const override { return screen_->userActs; }
    void endingWithProcess() override {}
    bool wantsFrame() const override { return screen_->wantsFrames; }

private:
    std::shared_ptr<MemoryScreen> screen_;
};

}  // namespace

DisplayOpener memoryDisplayOpener(std::shared_ptr<MemoryScreen> screen) {
    return [screen](int, int, int) -> Result<std::unique_ptr<Display>> {
        return std::unique_ptr<Display>(std::make_unique<MemoryDisplay>(screen));
    };
}

}  // namespace machine
