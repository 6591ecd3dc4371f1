// Scripts of user actions: one action a line, played as the user's input.
//
// Key actions (`key`, `type`) are typed ahead: their keys enter the keyboard
// buffer as soon as every earlier action has been played. Every other action
// waits until the program next waits for the user. The whole file is read and
// checked when the machine starts, so a bad line stops the run before the
// program begins; what is kept is the text and the next action, each later
// one read again from the text as it comes (a script costs its size).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "machine/base/input_event.h"
#include "machine/base/result.h"

namespace machine {

struct ScriptAction {
    enum class Kind {
        Pick,
        Press,
        SlideBack,
        SlideForward,
        Close,
        Click,
        Keys,
        Shot,
        Down,   // the left button goes down at (x, y)
        Up,     // ... and up at (x, y)
        Move,   // the pointer moves to (x, y)
        Wheel,  // `steps` turns of the wheel at (x, y), positive away from the user
        Wait,   // the user does nothing for `ms` milliseconds of the machine's up-time
    };
    Kind kind = Kind::Click;
    int line = 0;  // line number in the script file, from 1
    int x = 0;
    int y = 0;
    int row = 0;
    std::uint8_t modifiers = 0;  // Click, Down: the shift keys held (KeyModifier bits)
    int steps = 0;               // Wheel
    int ms = 0;                  // Wait
    std::vector<Key> keys;       // Keys
    std::string file;            // Shot
};

// The largest script file the machine reads; a larger one is refused.
inline constexpr std::size_t kMaxScriptBytes = 16u << 20;

class Script {
public:
    // Reads and checks a script (a regular file of at most kMaxScriptBytes;
    // lines end at LF, CR LF or CR; a UTF-8 byte-order mark at the start is
    // skipped); on failure the message names the file, and the line.
    static Result<Script> load(const std::string& path);
    static Result<Script> parse(const std::string& name, std::string text);

    const std::string& name() const { return name_; }
    // Queues the keys of every key action up to the next other action.
    void typeAhead(InputSink& input);
    // The next action to play at a wait for the user, or null when used up.
    const ScriptAction* nextAtWait() const;
    void advance();
    bool usedUp() const { return !current_; }

private:
    // Reads the action after the last one read into current_: true when
    // there is one, false at the end.
    Result<bool> readNext();
    Result<ScriptAction> parseAction(const std::string& line, int number) const;
    std::string name_;
    std::string text_;
    std::size_t nextOffset_ = 0;  // where the line after current_'s starts
    int nextLine_ = 0;            // current_'s line number
    std::optional<ScriptAction> current_;
};

// A key by its script name: a printable character, or TAB, ENTER, ESC,
// SPACE, BACKSPACE, DELETE, UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN,
// each optionally after SHIFT+, CTRL+ or ALT+. False for an unknown name.
bool keyFromName(const std::string& name, Key& key);
// Shift keys by name, "SHIFT", "CTRL", "ALT", joined by "+" ("SHIFT+CTRL"),
// as KeyModifier bits; false for anything else. And back: empty for none.
bool modifiersFromNames(const std::string& names, std::uint8_t& modifiers);
std::string modifierNames(std::uint8_t modifiers);
// The script name of `key`, the one keyFromName reads back as this very key;
// empty when no name does.
std::string keyName(const Key& key);

}  // namespace machine
