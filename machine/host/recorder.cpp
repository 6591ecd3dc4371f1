/*
 * Turns the input events the program takes into lines of a script. A left press is held back in
 * press_ until what follows shows whether it is a click or the start of something longer; a
 * release, another left press, a wheel turn, a key or the end of the run settles it. Action lines
 * go through writeAction, which derives the wait before each from lastActionMs_, while
 * programWaits only stamps the press being held. The call to finish comes last, since it closes
 * the file.
 */
#include "machine/host/recorder.h"

#include "machine/host/script.h"

namespace machine {

namespace {

std::string point(const char* verb, int x, int y, std::uint8_t modifiers = 0) {
    std::string text = std::string(verb) + " " + std::to_string(x) + " " + std::to_string(y);
    if (modifiers != 0) text += " " + modifierNames(modifiers);
    return text;
}

}  // namespace

Result<std::unique_ptr<Recorder>> Recorder::open(const std::string& path,
                                                 std::function<std::int64_t()> uptimeMs) {
    Result<OutputFile> opened = OutputFile::create(path);
    if (!opened) return Failure{"KVIS_RECORD=" + path + ": the file cannot be written: " + opened.error()};
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    return std::unique_ptr<Recorder>(new Recorder(path, std::move(uptimeMs), std::move(opened).value()));
}

Recorder::Recorder(std::string path, std::function<std::int64_t()> uptimeMs, OutputFile file)
    : path_(std::move(path)), uptimeMs_(std::move(uptimeMs)), file_(std::move(file)) {
    writeLine("# the user's actions, recorded in the window; replay with KVIS_SCRIPT");
}

Recorder::~Recorder() = default;

Result<void> Recorder::status() const {
    if (file_.error() == 0) return {};
    return Failure{"cannot write the recording " + path_ + ": " + file_.reason()};
}

void Recorder::writeLine(const std::string& text) {
    file_.write(text);
    file_.write("\n");
}

void Recorder::writeAction(const std::string& text, std::int64_t atMs, std::optional<std::int64_t> pause) {
    // The first action has no earlier one to count from, so it gets no wait unless the caller
    // passes a pause.
    if (lastActionMs_ && !pause) pause = atMs - *lastActionMs_;
    // Rounded down to whole tens: 1234 ms is written as wait 1230, and 9 ms as nothing.
    if (pause && *pause >= kShortestWaitMs) writeLine("wait " + std::to_string(*pause / 10 * 10));
    lastActionMs_ = atMs;
    writeLine(text);
}

// Settles that the pending press is no click. Setting downWritten keeps a second down from being
// written and tells the release to write only its up.
void Recorder::writePendingPress() {
    if (!press_ || press_->downWritten) return;
    writeAction(point("down", press_->x, press_->y, press_->modifiers), press_->atMs);
    press_->downWritten = true;
}

void Recorder::programHas(const InputEvent& e) {
    const std::int64_t now = uptimeMs_();
    using Kind = InputEvent::Kind;
    switch (e.kind) {
        case Kind::MouseMove:
            if (press_) {
                press_->heldX = e.x;
                press_->heldY = e.y;
            } else {
                // Moves during a press do not set this, since the line written for the release
                // places the pointer itself.
                pointerMoved_ = true;
            }
            return;
        case Kind::MouseDown:
            if (e.button != kButtonLeft) return;
            // A press whose release never came is written before the new one replaces it.
            writePendingPress();
            press_ = Press{e.x, e.y, now, e.x, e.y, false, e.key.modifiers, {}, {}};
            pointerMoved_ = false;
            return;
        case Kind::MouseUp: {
            if (e.button != kButtonLeft || !press_) return;
            // Copied first, because the reset destroys the press that the lines below still read.
            const Press p = *press_;
            press_.reset();
            // Released in place after 249 ms it is a click, after 250 ms a down and an up. The
            // click is dated at the press, so the wait before it ends there.
            if (!p.downWritten && e.x == p.x && e.y == p.y && now - p.atMs < kClickMs) {
                writeAction(point("click", p.x, p.y, p.modifiers), p.atMs);
                return;
            }
            if (p.downWritten) {
                writeAction(point("up", e.x, e.y), now);
                return;
            }
            writeAction(point("down", p.x, p.y, p.modifiers), p.atMs);
            // Played back, the wait ends at the same wait of the program as
            // the user's release came in; with none, the release follows the
            // press at once.
            const std::int64_t held = p.firstWaitMs ? *p.lastWaitMs - *p.firstWaitMs : 0;
            // With waits at 1000 and 1400 this writes wait 400, however long the button was really
            // down. Passing now still makes the next pause count from the release.
            writeAction(point("up", e.x, e.y), now, held);
            return;
        }
        case Kind::Wheel:
            // Writing the down first keeps the file in the order in which things happened.
            writePendingPress();
            writeAction(point("wheel", e.x, e.y) + " " + std::to_string(e.wheel), now);
            pointerMoved_ = false;
            return;
        case Kind::Key: {
            writePendingPress();
            const std::string name = keyName(e.key);
            if (name.empty()) {
                // Only a comment is written and lastActionMs_ stays, so the wait before the next
                // action also covers the time up to this key.
                writeLine("# a key no script name stands for: scan " + std::to_string(e.key.scan) +
                          ", code " + std::to_string(e.key.ascii));
                return;
            }
            writeAction("key " + name, now);
            return;
        }
    }
}

void Recorder::programWaits(std::int64_t atMs) {
    if (!press_) return;
    // The first wait is kept and the last overwritten, so a single wait gives a span of 0.
    if (!press_->firstWaitMs) press_->firstWaitMs = atMs;
    press_->lastWaitMs = atMs;
}

void Recorder::finish(int pointerX, int pointerY) {
    if (!file_.isOpen()) return;
    writePendingPress();
    // Written without a wait before it, and left out while a button is still held.
    if (pointerMoved_ && !press_) writeLine(point("move", pointerX, pointerY));
    file_.close();
}

}  // namespace machine
