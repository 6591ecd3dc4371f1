// The keyboard and mouse events that the host's window, a script and the
// machine's input queue share: keys by BIOS scan code and code page
// character with their shift state, the pointer's moves, buttons and wheel,
// and the observer that hears of each event the program takes.
#pragma once

#include <cstdint>

namespace machine {

// Shift-state bits of a key.
enum KeyModifier : std::uint8_t { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// BIOS scan codes of the keys the programs and the driver care about.
enum ScanCode : std::uint8_t {
    kScanEsc = 0x01,
    kScanBackspace = 0x0E,
    kScanTab = 0x0F,
    kScanEnter = 0x1C,
    kScanSpace = 0x39,
    kScanHome = 0x47,
    kScanUp = 0x48,
    kScanPgUp = 0x49,
    kScanLeft = 0x4B,
    kScanRight = 0x4D,
    kScanEnd = 0x4F,
    kScanDown = 0x50,
    kScanPgDn = 0x51,
    kScanInsert = 0x52,
    kScanDelete = 0x53,
    kScanCharacter = 0x00,  // a printable character with no key of its own here
};

struct Key {
    std::uint8_t scan = 0;
    std::uint8_t ascii = 0;  // DOS code page character, 0 for none
    std::uint8_t modifiers = 0;
};

enum MouseButton : std::uint8_t { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };

struct InputEvent {
    enum class Kind : std::uint8_t { Key, MouseMove, MouseDown, MouseUp, Wheel };
    Kind kind = Kind::Key;
    Key key{};
    int x = 0;  // screen pixel of the pointer (mouse events)
    int y = 0;
    std::uint8_t button = 0;  // MouseDown / MouseUp
    // Mouse events carry the shift state in key.modifiers.
    int wheel = 0;            // Wheel: positive away from the user (up)
    bool fromWindow = false;  // the user made it in the window (not a script)
    bool observed = false;    // the observer has heard of it
};

// Where a source of events (the window, the page's canvas) puts them: the
// machine's input queue.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void push(const InputEvent& event) = 0;
};

class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void programHas(const InputEvent& event) = 0;
};

}  // namespace machine
