// One scripted, headless run of a demo program against a fixture disk, and
// what it left behind: terminal output, exit code, the driver trace parsed
// into requests, and screenshots compared with reference images.
//
// The fixture directory becomes drive C (KVIS_DRIVES=C=<dir>), whose root is
// then the current directory, so the program's relative paths (icons\...,
// images\...) land in the fixture; or the program runs in the fixture
// directory with the default drives. The script, trace and screenshots live
// in a separate scratch directory, so they never show up in a listing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_image.h"
#include "support/run_program.h"

namespace program_tests {

namespace fs = std::filesystem;

// One line of the driver trace: the fields sent (texts decoded, under the
// names "ES:SI" and "DS:DI") and the fields read back after "->".
struct TraceRequest {
    std::string line;
    std::map<std::string, std::string> sent;
    std::map<std::string, std::string> answer;

    // The function number: AH, or the high byte of AX.
    int function() const {
        if (auto ah = sent.find("AH"); ah != sent.end()) return std::stoi(ah->second, nullptr, 16);
        if (auto ax = sent.find("AX"); ax != sent.end()) return std::stoi(ax->second, nullptr, 16) >> 8;
        return -1;
    }
    // A word field sent, or read back, as a signed 16-bit number; `missing`
    // when the line does not have it.
    int word(const std::string& name, int missing = -99999) const { return wordOf(sent, name, missing); }
    int answerWord(const std::string& name, int missing = -99999) const {
        return wordOf(answer, name, missing);
    }
    static int wordOf(const std::map<std::string, std::string>& fields, const std::string& name,
                      int missing) {
        auto it = fields.find(name);
        if (it == fields.end()) return missing;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::stoi(it->second, nullptr, 16)));
    }
    std::string text(const std::string& name) const {
        auto it = sent.find(name);
        return it == sent.end() ? std::string("<none>") : it->second;
    }
};

inline std::string decodeTraceText(const std::string& escaped) {
    std::string text;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x') {
            text += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += escaped[i];
        }
    }
    return text;
}

inline TraceRequest parseTraceLine(const std::string& line) {
    TraceRequest request;
    request.line = line;
    auto* fields = &request.sent;
    std::size_t at = line.find(' ');
    while (at != std::string::npos && at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size()) break;
        if (line.compare(at, 2, "->") == 0) {
            fields = &request.answer;
            at += 2;
            continue;
        }
        const std::size_t equals = line.find('=', at);
        if (equals == std::string::npos) break;
        const std::string name = line.substr(at, equals - at);
        if (equals + 1 < line.size() && line[equals + 1] == '"') {
            // Quotes inside a text are escaped, so the next quote ends it.
            const std::size_t close = line.find('"', equals + 2);
            (*fields)[name] = decodeTraceText(line.substr(equals + 2, close - equals - 2));
            at = close == std::string::npos ? close : close + 1;
        } else {
            const std::size_t end = line.find(' ', equals);
            (*fields)[name] = line.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
            at = end;
        }
    }
    return request;
}

struct Session {
    fs::path scratch;
    testing_support::ProgramRun run;
    std::vector<TraceRequest> trace;

    fs::path shot(const std::string& name) const { return scratch / name; }
    // The requests for one function number, in order.
    std::vector<TraceRequest> requests(int function) const {
        std::vector<TraceRequest> found;
        for (const auto& r : trace)
            if (r.function() == function) found.push_back(r);
        return found;
    }
    // The requests after the last one with `function`, in order.
    std::vector<TraceRequest> after(int function) const {
        std::vector<TraceRequest> tail;
        for (const auto& r : trace) {
            if (r.function() == function)
                tail.clear();
            else
                tail.push_back(r);
        }
        return tail;
    }
    // Everything the run said, for failure messages.
    std::string report() const {
        return "exit " + std::to_string(run.exitCode) + "\nstdout: " + run.out + "\nstderr: " + run.err;
    }
};

// The script's `shot NAME` lines are written as `shot <scratch>/NAME`.
inline std::string withShotPaths(const std::string& script, const fs::path& scratch) {
    std::istringstream in(script);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("shot ", 0) == 0) line = "shot " + (scratch / line.substr(5)).string();
        out += line + "\n";
    }
    return out;
}

// Where the program finds its files.
enum class Drives {
    FixtureIsC,        // KVIS_DRIVES=C=<fixture>: the root of C is current
    DefaultInFixture,  // the default drives, run in the fixture directory
};

inline Session runSession(const std::string& program, const std::string& name, const fs::path& fixture,
                          const std::string& script, Drives drives = Drives::FixtureIsC,
                          int timeLimitSeconds = 120) {
    Session session;
    session.scratch = testing_support::scratchDirectory(program + "-" + name + "-run");
    const auto scriptPath =
        testing_support::writeScript(session.scratch, "script.txt", withShotPaths(script, session.scratch));
    const auto tracePath = session.scratch / "trace.txt";
    session.run = testing_support::runProgram(
        program,
        {{"KVIS_DISPLAY", "headless"},
         {"KVIS_CLOCK", "<unset>"},
         {"KVIS_SCRIPT", scriptPath.string()},
         {"KVIS_TRACE", tracePath.string()},
         {"KVIS_DRIVES", drives == Drives::FixtureIsC ? "C=" + fixture.string() : std::string("<unset>")},
         {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"}},
        drives == Drives::FixtureIsC ? session.scratch : fixture, timeLimitSeconds);
    std::ifstream trace(tracePath);
    for (std::string line; std::getline(trace, line);) session.trace.push_back(parseTraceLine(line));
    return session;
}

// A fresh, empty fixture directory that stands for drive C.
inline fs::path fixtureDirectory(const std::string& name) {
    return testing_support::scratchDirectory(name + "-disk");
}

inline void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Compares a screenshot with tests/golden/<name>; KVIS_UPDATE_GOLDEN=1
// writes the reference anew from the screenshot (look at it before
// committing it).
inline void expectMatchesGolden(const fs::path& shot, const std::string& name) {
    const fs::path golden = fs::path(KVIS_TEST_GOLDEN_DIR) / name;
    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(shot.string(), image)) << "no screenshot " << shot;
    if (std::getenv("KVIS_UPDATE_GOLDEN")) fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    testing_support::RgbImage reference;
    ASSERT_TRUE(testing_support::readPng(golden.string(), reference)) << "no reference image " << golden;
    EXPECT_EQ(testing_support::differingPixels(image, reference), 0) << shot << " against " << golden;
}

// The driver's colours 0 to 15 (the standard VGA palette).
inline std::uint32_t vgaColour(int n) {
    static const std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return palette[n & 15];
}

// Driver function numbers that these tests look for.
enum Function : int {
    kSetMode = 0x0A,
    kPutPixel = 0x0B,
    kLine = 0x0F,
    kBox = 0x10,
    kWindow = 0x14,
    kEditBox = 0x1A,
    kListBox = 0x1B,
    kText = 0x29,
    kMouseOn = 0x2D,
    kMouseMove = 0x2F,
    kWaitEvent = 0x3B,
    kDrawIcon = 0x3C,
    kDrawBitmap = 0x3D,
    kBackground = 0x3E,
};

// The second list box of a gallery's run (the first is the mode chooser's).
inline TraceRequest galleryListBox(const Session& s) {
    const auto boxes = s.requests(kListBox);
    EXPECT_EQ(boxes.size(), 2u);
    return boxes.empty() ? TraceRequest{} : boxes.back();
}

// The gallery's list box as iconshow and bmpshow ask for it: at (220, 10),
// modal, both row counts the number of names, rows 13 characters wide, after
// the pointer is placed at (210, 150) and shown.
inline void expectGalleryListBox(const Session& s, const std::string& text, int count) {
    const auto box = galleryListBox(s);
    EXPECT_EQ(box.sent.at("AX"), "1B10") << box.line;
    EXPECT_EQ(box.word("BX"), 220) << box.line;
    EXPECT_EQ(box.word("CX"), 10) << box.line;
    EXPECT_EQ(box.word("DX"), count * 256 + count) << box.line;
    EXPECT_EQ(box.word("DI"), 13) << box.line;
    EXPECT_EQ(box.text("ES:SI"), text) << box.line;
    const auto before = s.trace.end() - static_cast<std::ptrdiff_t>(s.after(kListBox).size()) - 1;
    ASSERT_GE(before - s.trace.begin(), 2);
    EXPECT_EQ((before - 2)->line, "0x64 AH=2F BX=00D2 CX=0096 DX=0000");
    EXPECT_EQ((before - 1)->line, "0x64 AH=2D DX=0000");
}

}  // namespace program_tests
