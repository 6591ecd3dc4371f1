/*
 * Reads a script of user actions and hands it out one action at a time. Loading ends in parse,
 * which runs readNext over the whole text as a check, then rewinds and reads the first action into
 * current_. From then on a caller looks at current_ through nextAtWait and moves on with advance,
 * while typeAhead pushes key actions into the input and advances by itself. Key names are
 * translated in both directions here, and keyName relies on keyFromName to prove that a name can
 * be read again.
 */
#include "machine/host/script.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>
#include <utility>

#include "machine/base/codepage.h"
#include "machine/host/host_file.h"

namespace machine {

namespace {

// An ascii of 0 marks a key that types no character.
struct NamedKey {
    const char* name;
    std::uint8_t scan;
    std::uint8_t ascii;
};

// Searched by name in keyFromName and by scan code in keyName, so both must stay unique. Names
// match exactly, in capitals.
constexpr NamedKey kNamedKeys[] = {
    {"TAB", kScanTab, 9},       {"ENTER", kScanEnter, 13},        {"ESC", kScanEsc, 27},
    {"SPACE", kScanSpace, ' '}, {"BACKSPACE", kScanBackspace, 8}, {"DELETE", kScanDelete, 0},
    {"UP", kScanUp, 0},         {"DOWN", kScanDown, 0},           {"LEFT", kScanLeft, 0},
    {"RIGHT", kScanRight, 0},   {"HOME", kScanHome, 0},           {"END", kScanEnd, 0},
    {"PGUP", kScanPgUp, 0},     {"PGDN", kScanPgDn, 0},
};

// The space gets its own scan code, so a space within a typed text is the same key as SPACE by
// name. Other characters share one scan code and differ only in ascii.
Key characterKey(std::uint8_t c) {
    Key k;
    k.ascii = c;
    k.scan = c == ' ' ? kScanSpace : kScanCharacter;
    return k;
}

// The whole word must be a number that fits an int: "12x", an empty word and "+5" are refused,
// "-5" is taken.
bool parseInt(const std::string& word, int& value) {
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// Every byte C's isspace takes as white space: space, tab, line feed,
// vertical tab, form feed, carriage return.
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// Runs of white space count as one gap, so no word is empty, and a blank text gives an empty list.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = text.find_first_not_of(kWhiteSpace); at != std::string::npos;) {
        const std::size_t end = text.find_first_of(kWhiteSpace, at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : text.find_first_not_of(kWhiteSpace, end);
    }
    return out;
}

// The line of `text` that starts at `start`, and where the next one starts:
// a line ends at a line feed, a carriage return and line feed, or a carriage
// return alone.
std::string_view lineAt(std::string_view text, std::size_t start, std::size_t& next) {
    std::size_t at = start;
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
    // For "ab\r\ncd" read from 0 the line is "ab" and next is 4. On a last line without an ending
    // next is the size of the text, which ends the caller's loop.
    next = at;
    if (next < text.size())
        next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    return text.substr(start, at - start);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bounds that keep a mistyped number from meaning an endless run.
constexpr int kMaxWheelSteps = 100;
// One hour.
constexpr int kMaxWaitMs = 3'600'000;

}  // namespace

// Takes names joined by plus signs in any order: "SHIFT+ALT" sets two bits. An empty part is
// refused, and so are "" and "SHIFT+". On false, modifiers may already hold the bits of the names
// before the bad one.
bool modifiersFromNames(const std::string& names, std::uint8_t& modifiers) {
    modifiers = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t plus = names.find('+', at);
        const std::string name = names.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
        if (name == "SHIFT")
            modifiers |= kModShift;
        else if (name == "CTRL")
            modifiers |= kModCtrl;
        else if (name == "ALT")
            modifiers |= kModAlt;
        else
            return false;
        if (plus == std::string::npos) return true;
        at = plus + 1;
    }
}

// Gives the form modifiersFromNames reads, in a fixed order. No bits give an empty string, which
// that function refuses, so a caller must leave the word out then.
std::string modifierNames(std::uint8_t modifiers) {
    std::string names;
    for (const auto& [bit, name] : {std::pair{kModShift, "SHIFT"}, {kModCtrl, "CTRL"}, {kModAlt, "ALT"}}) {
        if ((modifiers & bit) == 0) continue;
        if (!names.empty()) names += '+';
        names += name;
    }
    return names;
}

// Strips the modifier prefixes in whatever order they come, then tries the named keys, then a
// single character. The key is written only on success.
bool keyFromName(const std::string& fullName, Key& key) {
    std::string name = fullName;
    std::uint8_t modifiers = 0;
    for (;;) {
        // The size tests leave a prefix with nothing after it alone. "CTRL++" therefore becomes
        // the plus key with CTRL, while "CTRL+" is no single character and fails below.
        if (name.rfind("SHIFT+", 0) == 0 && name.size() > 6) {
            modifiers |= kModShift;
            name.erase(0, 6);
        } else if (name.rfind("CTRL+", 0) == 0 && name.size() > 5) {
            modifiers |= kModCtrl;
            name.erase(0, 5);
        } else if (name.rfind("ALT+", 0) == 0 && name.size() > 4) {
            modifiers |= kModAlt;
            name.erase(0, 4);
        } else
            break;
    }
    for (const auto& named : kNamedKeys) {
        if (name == named.name) {
            key = Key{named.scan, named.ascii, modifiers};
            return true;
        }
    }
    std::string cp = utf8ToCp850(name);
    // The name must come down to one code page byte, and control characters have no name of their
    // own.
    if (cp.size() != 1 || static_cast<unsigned char>(cp[0]) < 0x20) return false;
    if (cp[0] == '?' && name != "?") return false;  // a character the code page lacks
    key = characterKey(static_cast<std::uint8_t>(cp[0]));
    key.modifiers = modifiers;
    // CTRL+c and CTRL+C both give ascii 3, counted from A as 1. Characters other than these
    // letters keep their own code.
    if (modifiers & kModCtrl) {
        char c = cp[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') key.ascii = static_cast<std::uint8_t>(c - 'A' + 1);
    }
    return true;
}

// Returns an empty string for a key that no name brings back exactly, so a caller must test for
// it.
std::string keyName(const Key& key) {
    std::string name;
    if (key.modifiers & kModShift) name += "SHIFT+";
    if (key.modifiers & kModCtrl) name += "CTRL+";
    if (key.modifiers & kModAlt) name += "ALT+";
    std::string base;
    for (const auto& named : kNamedKeys)
        if (named.scan == key.scan) base = named.name;
    if (base.empty() && key.scan == kScanCharacter) {
        // CTRL with a letter types its control code; the name is the letter.
        std::uint8_t c = key.ascii;
        // Code 3 becomes "c". The lower case letter is enough, since keyFromName folds the case
        // under CTRL.
        if ((key.modifiers & kModCtrl) && c >= 1 && c <= 26) c = static_cast<std::uint8_t>('a' + c - 1);
        base = cp850ToUtf8(std::string(1, static_cast<char>(c)));
    }
    // Reading the name back catches keys that only resemble a named one: ENTER's scan code with
    // ascii 10 finds the name, but reads back as 13 and is refused.
    Key readBack;
    if (base.empty() || !keyFromName(name + base, readBack)) return "";
    if (readBack.scan != key.scan || readBack.ascii != key.ascii || readBack.modifiers != key.modifiers)
        return "";
    return name + base;
}

Result<Script> Script::load(const std::string& path) {
    auto bytes = readRegularFile(path, kMaxScriptBytes);
    if (!bytes) return Failure{"script " + path + ": " + bytes.error()};
    std::string text(bytes->begin(), bytes->end());
    // The text has its own copy by now, so the bytes are given up before parsing rather than held
    // beside it.
    bytes->clear();
    bytes->shrink_to_fit();
    return parse(path, std::move(text));
}

// Every line is checked first, so that a bad one stops the run before the
// program begins; only the text and the next action are kept, each later
// action read again from the text when its turn comes.
Result<Script> Script::parse(const std::string& name, std::string text) {
    Script script;
    script.name_ = name;
    if (std::string_view(text).substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.erase(0, kByteOrderMark.size());
    script.text_ = std::move(text);
    for (;;) {
        Result<bool> read = script.readNext();
        if (!read) return Failure{read.error()};
        if (!read.value()) break;
    }
    // Offset and line count go back together, or the second reading would number its actions
    // wrongly.
    script.nextOffset_ = 0;
    script.nextLine_ = 0;
    // A script with no actions is valid and leaves current_ empty.
    static_cast<void>(script.readNext());
    return script;
}

// Gives true with the action in current_, false at the end of the text, or a failure naming the
// bad line. In the last two cases current_ is empty.
Result<bool> Script::readNext() {
    current_.reset();
    while (nextOffset_ < text_.size()) {
        std::size_t following = 0;
        std::string line(lineAt(text_, nextOffset_, following));
        nextOffset_ = following;
        // Blank and comment lines are counted too, so that the number in a message is the line's
        // place in the file.
        const int number = ++nextLine_;
        auto first = line.find_first_not_of(kWhiteSpace);
        if (first == std::string::npos || line[first] == '#') continue;
        // The fixed positions in parseAction, such as line[4], count from the verb, so leading
        // blanks have to go.
        line.erase(0, first);
        Result<ScriptAction> action = parseAction(line, number);
        if (!action) return Failure{action.error()};
        current_ = std::move(action).value();
        return true;
    }
    return false;
}

// Needs a line that starts with something other than white space: w[0] is read without a test.
Result<ScriptAction> Script::parseAction(const std::string& line, int number) const {
    const std::string& name = name_;
    auto bad = [&](const std::string& why) {
        return Failure{"script " + name + " line " + std::to_string(number) + ": " + why + ": " + line};
    };
    ScriptAction a;
    a.line = number;
    auto w = words(line);
    const std::string& verb = w[0];
    // A NUL byte would cut a file name or a text short where the host
    // reads it; it is part of no action.
    static const char* const kVerbs[] = {"type", "key", "shot", "pick",  "press", "close", "click",
                                         "down", "up",  "move", "wheel", "wait",  "slide"};
    if (line.find('\0') != std::string::npos &&
        std::find(std::begin(kVerbs), std::end(kVerbs), verb) != std::end(kVerbs))
        return bad("a NUL byte is part of no action");
    // The count includes the verb and is tested first, so w[1] and w[2] are read only when they
    // exist.
    auto point = [&](std::size_t count) {
        return w.size() == count && parseInt(w[1], a.x) && parseInt(w[2], a.y);
    };
    if (verb == "type") {
        // The verb and one space take 5 characters, so 6 is the shortest line with a text.
        // Everything after that space is typed, further blanks included.
        if (line.size() < 6 || line[4] != ' ') return bad("type needs a text");
        a.kind = ScriptAction::Kind::Keys;
        for (char c : utf8ToCp850(line.substr(5)))
            a.keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
    } else if (verb == "key") {
        Key k;
        if (w.size() != 2 || !keyFromName(w[1], k)) return bad("unknown key");
        a.kind = ScriptAction::Kind::Keys;
        a.keys.push_back(k);
    } else if (verb == "shot") {
        // Blanks that end the line are not part of the name: nobody sees them.
        const auto last = line.find_last_not_of(kWhiteSpace);
        if (line.size() < 6 || line[4] != ' ' || last < 5) return bad("shot needs a file name");
        a.kind = ScriptAction::Kind::Shot;
        // For "shot a.png" followed by blanks, last is 9 and the name is the 5 characters from
        // position 5. Blanks inside the name are kept.
        a.file = line.substr(5, last - 4);
    } else if (verb == "pick") {
        // Reading w[3] is covered by point(4), which fails first on any other number of words.
        // Rows count from 1.
        if (!(point(4) && parseInt(w[3], a.row) && a.row >= 1)) return bad("expected pick X Y ROW");
        a.kind = ScriptAction::Kind::Pick;
    } else if (verb == "press" || verb == "close" || verb == "click" || verb == "down" || verb == "up" ||
               verb == "move") {
        // A click or a press of the button may say which shift keys were down.
        const bool pointerButton = verb == "click" || verb == "down";
        // Only click and down take the fourth word; for the other verbs here it fails the
        // three-word test below.
        if (pointerButton && w.size() == 4) {
            if (!(parseInt(w[1], a.x) && parseInt(w[2], a.y) && modifiersFromNames(w[3], a.modifiers)))
                return bad("expected " + verb + " X Y [SHIFT|CTRL|ALT, joined by +]");
        } else if (!point(3)) {
            return bad("expected " + verb + " X Y");
        }
        a.kind = verb == "press"   ? ScriptAction::Kind::Press
                 : verb == "close" ? ScriptAction::Kind::Close
                 : verb == "click" ? ScriptAction::Kind::Click
                 : verb == "down"  ? ScriptAction::Kind::Down
                 : verb == "up"    ? ScriptAction::Kind::Up
                                   : ScriptAction::Kind::Move;
    } else if (verb == "wheel") {
        if (!(point(4) && parseInt(w[3], a.steps) && a.steps != 0 && a.steps >= -kMaxWheelSteps &&
              a.steps <= kMaxWheelSteps))
            return bad("expected wheel X Y STEPS, STEPS from -100 to 100 and not 0");
        a.kind = ScriptAction::Kind::Wheel;
    } else if (verb == "wait") {
        if (!(w.size() == 2 && parseInt(w[1], a.ms) && a.ms >= 0 && a.ms <= kMaxWaitMs))
            return bad("expected wait MS, MS from 0 to 3600000");
        a.kind = ScriptAction::Kind::Wait;
    } else if (verb == "slide") {
        if (!(point(4) && (w[3] == "back" || w[3] == "forward")))
            return bad("expected slide X Y back|forward");
        a.kind = w[3] == "back" ? ScriptAction::Kind::SlideBack : ScriptAction::Kind::SlideForward;
    } else {
        return bad("unknown action");
    }
    return a;
}

// Pushes the keys of consecutive key actions and stops at the first action of another kind, or at
// the end of the script.
void Script::typeAhead(InputSink& input) {
    while (current_ && current_->kind == ScriptAction::Kind::Keys) {
        for (const Key& k : current_->keys) {
            // Only the key is set; the other fields, the kind among them, keep their defaults.
            InputEvent e;
            e.key = k;
            input.push(e);
        }
        // Must follow the loop over the keys, because advancing destroys the action that holds
        // them.
        advance();
    }
}

// Looks without consuming: the same action comes back until advance is called. The pointer is
// valid only until the script moves on, and is null once no action is left.
const ScriptAction* Script::nextAtWait() const {
    return current_ ? &*current_ : nullptr;
}

void Script::advance() {
    // Every line was checked when the script was read.
    static_cast<void>(readNext());
}

}  // namespace machine
