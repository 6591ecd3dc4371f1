// What each fuzz harness asks of an input: that the code under it answers
// soundly. Shared by the libFuzzer harnesses (fuzz_harness.cpp, one binary
// per check) and by the test that runs every kept crash input
// (tests/fuzz/crash_inputs_test.cpp), so a kept input is checked exactly as
// the fuzzer checked it.
//
// Each check returns "" for a sound answer, else the property broken. The
// sanitizers catch what a check cannot (overflows, undefined behaviour).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/controls/list_box.h"
#include "driver/pointer.h"
#include "machine/dos/dos_short_names.h"
#include "machine/host/diagnostic_text.h"
#include "machine/host/script.h"
#include "machine/host/settings.h"

namespace fuzz_checks {

using Bytes = std::span<const std::uint8_t>;

inline std::string_view textOf(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The input cut at `separator` bytes.
inline std::vector<std::string> piecesOf(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            pieces.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// A diagnostic line as shown: nothing a terminal acts on, valid UTF-8 only.
inline std::string checkShownLine(std::string_view message) {
    const std::string shown = machine::escapeForDiagnostic(message);
    for (unsigned char c : shown)
        if (c < 0x20 || c == 0x7F) return "a control byte survives escaping";
    if (machine::escapeForDiagnostic(shown) != shown) return "escaping shown text changes it again";
    return "";
}

// Scripts: parsed without a crash; a failure is one line that names the
// script and its line; every action lies on a line of the text.
inline std::string checkScript(Bytes bytes) {
    const std::string text(textOf(bytes));
    auto parsed = machine::Script::parse("fuzz.txt", text);
    if (!parsed) {
        const std::string& error = parsed.error();
        if (error.rfind("script fuzz.txt line ", 0) != 0) return "a failure that names no line: " + error;
        if (error.find_first_of("\r\n") != std::string::npos) return "a failure of more than one line";
        return checkShownLine(error);
    }
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                        std::count(text.begin(), text.end(), '\r') + 1);
    for (const machine::ScriptAction* a; (a = parsed->nextAtWait()) != nullptr; parsed->advance())
        if (a->line < 1 || a->line > lines) return "an action on line " + std::to_string(a->line);
    return "";
}

// Settings: the input's NUL-separated pieces are the values of the settings,
// in this order; a piece starting with 0x01 leaves its setting unset.
inline std::string checkSettings(Bytes bytes) {
    static const char* const kNames[] = {"KVIS_DISPLAY", "KVIS_SCALE", "KVIS_DRIVES", "KVIS_DRIVER",
                                         "KVIS_MOUSE",   "KVIS_HOME",  "KVIS_VRAM",   "KVIS_CLOCK",
                                         "KVIS_SCRIPT",  "KVIS_TRACE", "KVIS_CURSOR", "KVIS_RECORD"};
    const std::vector<std::string> values = piecesOf(textOf(bytes), '\0');
    auto lookup = [&](const char* name) -> const char* {
        for (std::size_t i = 0; i < std::size(kNames) && i < values.size(); ++i)
            if (std::strcmp(name, kNames[i]) == 0)
                return !values[i].empty() && values[i][0] == '\x01' ? nullptr : values[i].c_str();
        return nullptr;
    };
    auto settings = machine::parseSettings(lookup);
    if (!settings) {
        if (settings.error().find("KVIS_") == std::string::npos) return "a failure naming no setting";
        return checkShownLine(settings.error());
    }
    std::set<char> letters;
    for (const auto& drive : settings->drives) {
        if (drive.letter < 'A' || drive.letter > 'Z' || drive.letter == 'B')
            return "a drive letter out of range";
        if (!letters.insert(drive.letter).second) return "a drive letter twice";
    }
    if (settings->startRow < 1 || settings->startColumn < 1) return "a cursor position before the screen";
    if (settings->videoMemoryKiB <= 0) return "no video memory";
    return "";
}

// Cursor.f16: only a file of the one size decodes, to a whole 16 x 16
// pointer with its hot spot on it.
inline std::string checkCursorFile(Bytes bytes) {
    auto pointer = driver::decodeCursorFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!pointer) return pointer.error().empty() ? "a failure without a reason" : "";
    if (bytes.size() != driver::kCursorFileSize) return "a file of another size decoded";
    if (pointer->argb.size() != 256) return "a pointer that is not 16 x 16";
    if (pointer->hotX < 0 || pointer->hotX > 15 || pointer->hotY < 0 || pointer->hotY > 15)
        return "a hot spot off the pointer";
    return "";
}

// List texts: the rows joined by commas give the text back (its last comma
// aside), and a list box keeps at most the rows it can report.
inline std::string checkListText(Bytes bytes) {
    const std::string_view text = textOf(bytes);
    const std::vector<std::string> rows = driver::splitListText(text);
    std::string joined;
    for (std::size_t i = 0; i < rows.size(); ++i) joined += (i ? "," : "") + rows[i];
    if (!text.empty() && text.back() == ',') joined += ',';
    if (joined != text) return "the rows do not give the text back";
    const int visible = bytes.empty() ? 0 : static_cast<int>(bytes[0] % 40) - 4;
    driver::ListBox box(0, 0, visible, static_cast<int>(text.size() % 90) - 5, rows);
    if (box.rowCount() > driver::ListBox::kMaxRows || box.rowCount() > static_cast<int>(rows.size()))
        return "a list box with rows it cannot report";
    if (box.visibleRows() < 1) return "a list box showing no row";
    for (int i = 0; i < box.rowCount(); ++i) box.scrollIntoView(i);
    if (box.rowCount() > 0 && (box.top() < 0 || box.top() >= box.rowCount())) return "scrolled off the rows";
    return "";
}

// Short names: the input's '/'-separated pieces are the names of one host
// directory. Every name gets a valid short name, unique within the
// directory, and the same one whatever order the host lists them in.
inline std::string checkShortNames(Bytes bytes) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (std::string& name : piecesOf(textOf(bytes), '/'))
        if (!name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos &&
            seen.insert(name).second)
            names.push_back(std::move(name));
    const std::vector<std::string> shortNames = machine::dos_names::assignShortNames(names);
    if (shortNames.size() != names.size()) return "not one short name a host name";
    std::set<std::string> taken;
    for (const std::string& shortName : shortNames) {
        if (shortName.empty()) continue;
        if (!machine::dos_names::isValidShortName(shortName)) return "an invalid short name: " + shortName;
        if (!taken.insert(shortName).second) return "a short name twice: " + shortName;
    }
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const std::vector<std::string> again = machine::dos_names::assignShortNames(reversed);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (again[names.size() - 1 - i] != shortNames[i]) return "a short name that depends on the order";
    return "";
}

}  // namespace fuzz_checks
