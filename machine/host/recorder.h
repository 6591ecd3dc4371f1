// The recorder (KVIS_RECORD): writes what the user does in the window as a
// script of user actions that, played back with KVIS_SCRIPT, headless or in a
// window, takes the program through the same run to the same final screen.
//
// Each action is written when the program first has its input (takes the
// event, or finds the key in the keyboard buffer), not when the window
// delivers it, so that played back it lands at the same point of the program:
//   - a left press and release at one pixel within a quarter second: `click X Y`
//     (with the shift keys held at the press after it: `click X Y SHIFT`);
//     a longer one, or one released elsewhere (a drag): `down X Y`, `up X Y`,
//     with the pointer's last place while held standing for the moves between;
//   - a wheel turn: `wheel X Y STEPS`; a key: `key NAME`;
//   - the time the user let pass since the previous action began, in the
//     machine's up-time: `wait MS` (double clicks and auto-repeat depend on
//     it); for a held button, the up-time between the program's first and
//     last wait for the user while it was held, which steps per read as a
//     steady replay does, so that the replay waits as often (and a held
//     arrow repeats as often) as the program did in the window;
//   - where the pointer rests at the end, when the user moved it: `move X Y`.
// Input played from a script is not recorded; neither are the right and
// middle buttons, which no control answers. A write that fails is remembered
// and reported by `status()`; the file ends on a whole line (output_file.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "machine/base/input_event.h"
#include "machine/base/result.h"
#include "machine/host/output_file.h"

namespace machine {

class Recorder final : public InputObserver {
public:
    // A press released within this long, where it began, is a click.
    static constexpr std::int64_t kClickMs = 250;
    // Shorter pauses than this are not written (the replay takes its own time
    // for each action anyway).
    static constexpr std::int64_t kShortestWaitMs = 10;

    // Opens `path` for writing; `uptimeMs` tells the machine's up-time
    // without advancing it. Fails, naming the setting and the file, when the
    // file cannot be written.
    static Result<std::unique_ptr<Recorder>> open(const std::string& path,
                                                  std::function<std::int64_t()> uptimeMs);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void programHas(const InputEvent& event) override;
    // The program waited for the user at up-time `atMs` (one wait; called
    // while the user holds the button).
    void programWaits(std::int64_t atMs);
    // The run ends with the pointer at (x, y): writes what is still pending
    // and closes the file.
    void finish(int pointerX, int pointerY);
    Result<void> status() const;

private:
    Recorder(std::string path, std::function<std::int64_t()> uptimeMs, OutputFile file);
    // `pause`: the wait before the action, when not the time since the last.
    void writeAction(const std::string& text, std::int64_t atMs, std::optional<std::int64_t> pause = {});
    void writeLine(const std::string& text);
    void writePendingPress();
    std::string path_;
    std::function<std::int64_t()> uptimeMs_;
    OutputFile file_;
    std::optional<std::int64_t> lastActionMs_;
    // A left press not yet written: where and when it began, where the
    // pointer is while it is held, and whether its `down` is written.
    struct Press {
        int x = 0, y = 0;
        std::int64_t atMs = 0;
        int heldX = 0, heldY = 0;
        bool downWritten = false;
        std::uint8_t modifiers = 0;  // shift keys held at the press
        // The program's first and last wait for the user while it is held.
        std::optional<std::int64_t> firstWaitMs, lastWaitMs;
    };
    std::optional<Press> press_;
    // The pointer moved since the last action that placed it.
    bool pointerMoved_ = false;
};

}  // namespace machine
