// Reading the machine's settings from environment variables.
#include "machine/host/settings.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "machine/host/driver_home.h"

namespace machine {

namespace {

// Takes a number only when it fills the whole text. from_chars stops at the first character that
// is no digit, so "8x" leaves `end` short of the text's end and is refused. An empty text, a
// leading space or plus sign, and a number too large for int give nothing as well. Both bounds are
// included.
std::optional<int> parseWholeNumber(std::string_view text, int low, int high) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

Failure invalid(const char* name, const char* value, const char* accepted) {
    return Failure{std::string(name) + "=" + value + " is not understood; " + name + " takes " + accepted};
}

// "C=/dir;D=/other;A=/floppy"
std::optional<std::vector<DriveMapping>> parseDrives(std::string_view text) {
    std::vector<DriveMapping> drives;
    while (!text.empty()) {
        auto end = text.find(';');
        std::string_view item = text.substr(0, end);
        // Without a further ';' `end` is npos, and npos + 1 wraps to 0: substr would hand back the
        // whole text and the loop would never end. So the rest is set empty here.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Skipping empty items lets "C=/dir;" end in a separator.
        if (item.empty()) continue;
        // The shortest item is a letter, '=' and one character of directory, so "C=" is refused.
        // Only the first '=' counts; the directory may hold others.
        if (item.size() < 3 || item[1] != '=') return std::nullopt;
        const int number = driveNumber(item[0]);
        if (number < 0 || number == 1) return std::nullopt;  // B is never a drive
        // Letters are kept in upper case, so "c=/x;C=/y" is found to name one drive twice.
        const char letter = static_cast<char>('A' + number);
        for (const auto& d : drives)
            if (d.letter == letter) return std::nullopt;
        drives.push_back({letter, std::string(item.substr(2))});
    }
    // A value with no items, such as "" or ";", is refused here: an empty list in Settings would
    // mean the default drives.
    if (drives.empty()) return std::nullopt;
    return drives;
}

}  // namespace

int driveNumber(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

// Each variable that is unset leaves the default in Settings. The first value not understood ends
// the reading with its message, and the variables after it are not looked at.
Result<Settings> parseSettings(const std::function<const char*(const char*)>& lookup,
                               const std::string& programHome) {
    Settings s;
    // `s.clock` starts as Real, which cannot tell a clock asked for from the default, so this is
    // noted apart.
    bool clockGiven = false;

    if (const char* v = lookup("KVIS_DISPLAY")) {
        std::string_view t = v;
        if (t == "window")
            s.display = DisplayKind::Window;
        else if (t == "headless")
            s.display = DisplayKind::Headless;
        else
            return invalid("KVIS_DISPLAY", v, "window or headless");
    }
    if (const char* v = lookup("KVIS_SCALE")) {
        // 0 is out of range here, although Settings uses it for fitting to the desktop: that is
        // had by leaving the variable unset.
        auto n = parseWholeNumber(v, 1, 16);
        if (!n) return invalid("KVIS_SCALE", v, "a whole number from 1 to 16");
        s.scale = *n;
    }
    if (const char* v = lookup("KVIS_DRIVES")) {
        auto drives = parseDrives(v);
        if (!drives)
            return invalid("KVIS_DRIVES", v,
                           "LETTER=DIRECTORY items separated by ';', letters A and C to Z, each once");
        s.drives = std::move(*drives);
    }
    // An empty result means there is nothing to report, whether the variable was unset (`target`
    // keeps its default) or understood; a value in it is the failure.
    auto onOff = [&](const char* name, bool& target) -> std::optional<Failure> {
        if (const char* v = lookup(name)) {
            std::string_view t = v;
            if (t == "on")
                target = true;
            else if (t == "off")
                target = false;
            else
                return invalid(name, v, "on or off");
        }
        return std::nullopt;
    };
    if (auto e = onOff("KVIS_DRIVER", s.driverResident)) return *e;
    if (auto e = onOff("KVIS_MOUSE", s.mousePresent)) return *e;
    if (const char* v = lookup("KVIS_HOME")) {
        if (*v == 0) return invalid("KVIS_HOME", v, "a directory");
        s.home = v;
    } else {
        HomeChoice choice = defaultHome(programHome);
        s.home = std::move(choice.home);
        s.homeSearched = std::move(choice.searched);
    }
    if (const char* v = lookup("KVIS_VRAM")) {
        auto n = parseWholeNumber(v, 64, 1 << 20);
        if (!n) return invalid("KVIS_VRAM", v, "the video memory in KiB, a whole number from 64");
        s.videoMemoryKiB = *n;
    }
    if (const char* v = lookup("KVIS_CLOCK")) {
        std::string_view t = v;
        if (t == "real")
            s.clock = ClockKind::Real;
        else if (t == "steady")
            s.clock = ClockKind::Steady;
        else
            return invalid("KVIS_CLOCK", v, "real or steady");
        clockGiven = true;
    }
    if (const char* v = lookup("KVIS_SPEED")) {
        if (std::string_view(v) == "max") {
            // 0 makes Machine::pace return before it divides by the speed. Typing "0" does not
            // reach this, as the range below starts at 1.
            s.instructionsPerMs = 0;
        } else {
            auto n = parseWholeNumber(v, 1, 10000000);
            if (!n) return invalid("KVIS_SPEED", v, "instructions per millisecond (1 to 10000000) or max");
            s.instructionsPerMs = *n;
        }
    }
    // Decided only once the display is known: headless runs get the steady clock, windows the real
    // one, unless KVIS_CLOCK chose.
    if (!clockGiven) s.clock = s.display == DisplayKind::Headless ? ClockKind::Steady : ClockKind::Real;
    if (const char* v = lookup("KVIS_SCRIPT")) {
        // An empty file name in Settings means no script, so a variable set to nothing would
        // otherwise be passed over in silence. The trace and the recording below are treated
        // alike.
        if (*v == 0) return invalid("KVIS_SCRIPT", v, "a file of user actions");
        s.scriptFile = v;
    }
    if (const char* v = lookup("KVIS_TRACE")) {
        if (*v == 0) return invalid("KVIS_TRACE", v, "a file to write");
        s.traceFile = v;
    }
    if (const char* v = lookup("KVIS_RECORD")) {
        if (*v == 0) return invalid("KVIS_RECORD", v, "a file to write");
        s.recordFile = v;
    }
    if (const char* v = lookup("KVIS_CURSOR")) {
        std::string_view t = v;
        auto comma = t.find(',');
        // Both stay empty without a comma, so one check covers every bad form. "5,10" gives row 5
        // and column 10; "5,10,3" fails because "10,3" is no whole number.
        std::optional<int> row, column;
        if (comma != std::string_view::npos) {
            row = parseWholeNumber(t.substr(0, comma), 1, 25);
            column = parseWholeNumber(t.substr(comma + 1), 1, 80);
        }
        if (!row || !column)
            return invalid("KVIS_CURSOR", v, "ROW,COLUMN with a row from 1 to 25 and a column from 1 to 80");
        s.startRow = *row;
        s.startColumn = *column;
    }
    return s;
}

}  // namespace machine
