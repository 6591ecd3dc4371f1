// The DOS editions run on our machine's processor as the compiled programs
// run in the host: for each program and script, `kvis run` of the .COM file
// and the compiled program, under the same settings and drives, give the
// same driver trace line for line, the same screenshots pixel for pixel,
// the same text-screen output and the same exit code.
//
// The sample disk (data/) is drive C for the page's scenarios and the
// chooser's rows, with the DOS editions in C:\DOS; the generated disks are
// C with the build's DOS folder as D, for both editions alike.
//
// One thing differs by design: drawdemo's random pixels mix in the BIOS
// tick, and the machine's steady clock follows the work done. A compiled
// program's tick steps every 64 reads of the clock (21 pixels of drawdemo's
// three reads each); a DOS program's tick is the timer's, every so many
// instructions executed (at the default speed about 1,200 pixels of the DOS
// edition). So once the tick first moves in the pixel phase, the pixels'
// places and colours differ. Where a run draws the whole pixel phase, the
// pixel requests are compared by number, every other request line for line,
// and the screens after the pixels are not compared, but both editions'
// pixels must be the generator's numbers for the ticks each edition saw:
// the same tick at the first pixel, then one that only ever moves on by
// one. The runs whose key ends the pixel phase at its first pixel are
// compared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dosbox_run.h"
#include "support/png_image.h"
#include "support/program_session.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSampleDisk = fs::path(KVIS_SOURCE_DIR) / "data";

enum class Disk {
    Sample,            // C = data/, the program C:\DOS\<NAME>.COM
    FortyFilesAndSub,  // F01.TXT .. F40.TXT and SUB\ with three files
    TenThousand,       // 10,000 entries
    Empty,
};

struct EditionCase {
    std::string name;
    std::string program;  // lower case: filepick ... drawdemo
    Disk disk;
    std::string script;  // `shot NAME` lines name screenshots to compare
    std::map<std::string, std::string> settings = {};
    // The pixel phase runs on past the first tick (see above): its pixel
    // requests are compared by number and these screens not at all.
    std::vector<std::string> shotsAfterClockPixels = {};
};

// The case's name in test listings and failures.
void PrintTo(const EditionCase& c, std::ostream* out) {
    *out << c.name;
}

std::string readFile(const fs::path& path) {
    return testing_support::readWholeFile(path);
}

// The page's scenarios: complete scripts for the sample disk.
std::vector<EditionCase> pageScenarios() {
    std::vector<EditionCase> cases;
    const fs::path dir = fs::path(KVIS_SOURCE_DIR) / "tests" / "web" / "scenarios";
    for (const char* name : {"filepick", "filepick_wheel", "iconshow", "bmpshow", "textdemo", "drawdemo"}) {
        const std::string script = readFile(dir / (std::string(name) + ".txt"));
        const auto at = script.find("#! program ");
        const std::string program = script.substr(at + 11, script.find('\n', at) - at - 11);
        EditionCase c{std::string("scenario_") + name, program, Disk::Sample, script};
        if (program == "drawdemo") c.shotsAfterClockPixels = {"drawdemo_480.png"};
        cases.push_back(c);
    }
    return cases;
}

std::vector<EditionCase> editionCases() {
    auto cases = pageScenarios();
    // Every row of the mode chooser, with an icon drawn in the mode.
    for (int row = 1; row <= 10; ++row)
        cases.push_back({"chooser_row_" + std::to_string(row), "iconshow", Disk::Sample,
                         "pick 220 160 " + std::to_string(row) + "\nshot mode.png\npick 220 10 " +
                             std::to_string(row) + "\nshot icon.png\nkey SPACE\n"});
    // A bitmap in each colour depth: 16, 256, 16 million and 64k colours.
    for (int row : {1, 2, 5, 8})
        for (int bitmap : {1, 3, 9})
            cases.push_back({"bmpshow_row_" + std::to_string(row) + "_bitmap_" + std::to_string(bitmap),
                             "bmpshow", Disk::Sample,
                             "pick 220 160 " + std::to_string(row) + "\npick 220 10 " +
                                 std::to_string(bitmap) + "\nshot bitmap.png\nkey SPACE\n"});
    // filepick: paging forward and back, a row, the sub-directory and back
    // up, the empty floppy drive, then OK.
    cases.push_back({"filepick_pages_and_folders", "filepick", Disk::FortyFilesAndSub,
                     "pick 220 160 1\nslide 353 120 forward\nshot page2.png\nslide 353 120 forward\n"
                     "pick 220 120 13\nshot sub.png\npick 220 120 2\nslide 353 120 back\npick 220 120 3\n"
                     "pick 120 120 1\nshot floppy.png\npick 220 120 5\npress 120 425\n"});
    cases.push_back({"filepick_cancel", "filepick", Disk::FortyFilesAndSub,
                     "pick 220 160 2\npick 220 120 4\nshot chosen.png\npress 220 425\n"});
    cases.push_back(
        {"filepick_ten_thousand", "filepick", Disk::TenThousand,
         "pick 220 160 1\nshot first.png\nslide 353 120 forward\npick 220 120 7\npress 120 425\n"});
    cases.push_back(
        {"filepick_empty", "filepick", Disk::Empty, "pick 220 160 1\nshot empty.png\npress 120 425\n"});
    // textdemo: typing more than one line of 40, leaving the box with TAB.
    cases.push_back({"textdemo_typing", "textdemo", Disk::Sample,
                     "pick 220 160 1\ntype The DOS edition types the same text, line for line, as ever.\n"
                     "key TAB\nshot typed.png\nkey SPACE\n"});
    cases.push_back({"drawdemo_1024", "drawdemo", Disk::Sample, "pick 220 160 4\nkey SPACE\n"});
    // The start-up failures.
    cases.push_back({"no_driver", "drawdemo", Disk::Sample, "", {{"KVIS_DRIVER", "off"}}});
    cases.push_back({"no_mouse", "filepick", Disk::Sample, "", {{"KVIS_MOUSE", "off"}}});
    return cases;
}

// The disk of a case and the KVIS_DRIVES that maps it (with the DOS folder
// as D for the generated disks).
std::string drivesFor(const EditionCase& c, const fs::path& scratch) {
    if (c.disk == Disk::Sample) return "C=" + kSampleDisk.string();
    const fs::path disk = scratch / "disk";
    fs::create_directories(disk);
    auto touch = [](const fs::path& p) { std::ofstream(p) << "x"; };
    if (c.disk == Disk::FortyFilesAndSub) {
        for (int i = 1; i <= 40; ++i) touch(disk / ((i < 10 ? "F0" : "F") + std::to_string(i) + ".TXT"));
        fs::create_directories(disk / "SUB");
        for (const char* f : {"A.TXT", "B.TXT", "C.TXT"}) touch(disk / "SUB" / f);
    } else if (c.disk == Disk::TenThousand) {
        for (int i = 0; i < 10000; ++i) touch(disk / ("N" + std::to_string(i) + ".DAT"));
    }
    return "C=" + disk.string() + ";D=" + dos_tests::dosBuildDir().string();
}

fs::path dosProgramPath(const EditionCase& c) {
    std::string upper = c.program;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (c.disk == Disk::Sample) return kSampleDisk / "DOS" / (upper + ".COM");
    return dos_tests::dosBuildDir() / (upper + ".COM");
}

struct EditionRun {
    testing_support::ProgramRun run;
    std::vector<std::string> trace;
    fs::path shots;
};

EditionRun runEdition(const EditionCase& c, const std::string& edition, const std::string& drives,
                      const fs::path& scratch) {
    EditionRun result;
    result.shots = scratch / edition;
    fs::create_directories(result.shots);
    const auto script = testing_support::writeScript(result.shots, "script.txt",
                                                     program_tests::withShotPaths(c.script, result.shots));
    std::map<std::string, std::string> settings = {
        {"KVIS_DISPLAY", "headless"},     {"KVIS_CLOCK", "<unset>"},
        {"KVIS_SCRIPT", script.string()}, {"KVIS_TRACE", (result.shots / "trace.txt").string()},
        {"KVIS_DRIVES", drives},          {"KVIS_HOME", kSampleDisk.string()}};
    for (const auto& [name, value] : c.settings) settings[name] = value;
    if (edition == "compiled")
        result.run = testing_support::runProgram(c.program, settings, result.shots, 300);
    else
        result.run = testing_support::runProgram("kvis", settings, result.shots, 300, {},
                                                 {"run", dosProgramPath(c).string()});
    std::ifstream trace(result.shots / "trace.txt");
    for (std::string line; std::getline(trace, line);) result.trace.push_back(line);
    return result;
}

std::vector<std::string> shotNames(const std::string& script) {
    std::vector<std::string> names;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("shot ", 0) == 0) names.push_back(line.substr(5));
    return names;
}

const char kPixelRequest[] = "0x64 AH=0B ";

bool isPixelRequest(const std::string& line) {
    return line.rfind(kPixelRequest, 0) == 0;
}

std::vector<std::string> withoutPixels(const std::vector<std::string>& trace) {
    std::vector<std::string> rest;
    for (const auto& line : trace)
        if (!isPixelRequest(line)) rest.push_back(line);
    return rest;
}

long pixelRequests(const std::vector<std::string>& trace) {
    return std::count_if(trace.begin(), trace.end(), isPixelRequest);
}

// The shell's generator (three words of state mixed with the tick word),
// as the start-up shell's console documents it: the oracle for pixels whose
// ticks differ between the editions.
struct Generator {
    std::uint16_t a = 0x350B, b = 0x6068, c = 0x7AB7;
    int next(std::uint16_t tick, int limit) {
        const auto low = static_cast<std::uint16_t>(((tick & 0xFF) + (a >> 8)) & 0xFF);
        const auto high = static_cast<std::uint16_t>(((tick >> 8) + (c & 0xFF)) & 0xFF);
        auto t = static_cast<std::uint16_t>((high << 8) | low);
        const auto a2 = static_cast<std::uint16_t>(a + b + c + t);
        const auto b2 = static_cast<std::uint16_t>(a2 + b + c + t);
        const auto x = static_cast<std::uint16_t>(b2 << 1);
        t = static_cast<std::uint16_t>(t + x);
        const auto c2 = static_cast<std::uint16_t>(x + b + 1 + c + t);
        a = a2, b = b2, c = c2;
        int r = ((t & 0xFF) << 8) | (c2 & 0xFF);
        if (r >= 0x8000) r = ~r & 0xFFFF;
        if (r > limit) r = (r - 1) % limit + 1;
        return r;
    }
};

struct Pixel {
    int x, y, colour;
};

std::vector<Pixel> pixels(const std::vector<std::string>& trace) {
    std::vector<Pixel> found;
    for (const auto& line : trace) {
        if (!isPixelRequest(line)) continue;
        const auto request = program_tests::parseTraceLine(line);
        found.push_back({request.word("BX"), request.word("CX"), request.word("SI")});
    }
    return found;
}

// The ways one pixel follows the generator from (`g`, `tick`): each of its
// three numbers with the tick before it or one more (the tick moving on
// before the first, the second, the third number, or not at all), as the
// generator's state and tick after the pixel.
std::vector<std::pair<Generator, std::uint16_t>> ways(const Generator& g, std::uint16_t tick, const Pixel& p,
                                                      int width, int height) {
    std::vector<std::pair<Generator, std::uint16_t>> found;
    const int limits[3] = {width, height, 15};
    const int got[3] = {p.x, p.y, p.colour};
    for (int moves : {3, 2, 1, 0}) {
        Generator trial = g;
        auto t = tick;
        bool same = true;
        for (int k = 0; k < 3 && same; ++k) {
            if (k == moves) ++t;
            same = trial.next(t, limits[k]) == got[k];
        }
        if (same) found.push_back({trial, t});
    }
    return found;
}

// How many of the pixels follow the generator from tick `first`. A colour
// (one of 16) can match with the wrong tick by chance, so a way is taken
// only when the next pixel follows from it too.
std::size_t pixelsFollowingTheGenerator(const std::vector<Pixel>& drawn, int width, int height,
                                        std::uint16_t first) {
    Generator g;
    std::uint16_t tick = first;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        bool followed = false;
        for (const auto& [next, t] : ways(g, tick, drawn[i], width, height)) {
            if (i + 1 < drawn.size() && ways(next, t, drawn[i + 1], width, height).empty()) continue;
            g = next;
            tick = t;
            followed = true;
            break;
        }
        if (!followed) return i;
    }
    return drawn.size();
}

// The first pixel's tick: the one for which the generator gives it.
std::optional<std::uint16_t> firstTick(const Pixel& p, int width, int height) {
    for (int t = 0; t <= 0xFFFF; ++t) {
        Generator g;
        const auto tick = static_cast<std::uint16_t>(t);
        if (g.next(tick, width) == p.x && g.next(tick, height) == p.y && g.next(tick, 15) == p.colour)
            return tick;
    }
    return std::nullopt;
}

// The screen size the last mode switch before the pixels reported.
std::pair<int, int> screenSize(const std::vector<std::string>& trace) {
    std::pair<int, int> size{0, 0};
    for (const auto& line : trace) {
        if (isPixelRequest(line)) break;
        const auto request = program_tests::parseTraceLine(line);
        if (request.function() == program_tests::kSetMode)
            size = {request.answerWord("CX"), request.answerWord("DX")};
    }
    return size;
}

class EditionsEqual : public testing::TestWithParam<EditionCase> {};

TEST_P(EditionsEqual, TraceScreensOutputAndExitCode) {
    if (dos_tests::dosBuildDir().empty())
        GTEST_SKIP() << "bcc was not found at configure time: no DOS editions";
    if (!fs::exists(testing_support::binaryPath("kvis"))) GTEST_SKIP() << "the runner kvis is not built";
    const auto& c = GetParam();
    const auto scratch = testing_support::scratchDirectory("editions-" + c.name);
    const std::string drives = drivesFor(c, scratch);
    const auto compiled = runEdition(c, "compiled", drives, scratch);
    const auto dos = runEdition(c, "dos", drives, scratch);

    EXPECT_EQ(dos.run.exitCode, compiled.run.exitCode) << "DOS edition: " << dos.run.err;
    EXPECT_EQ(dos.run.out, compiled.run.out);
    EXPECT_EQ(dos.run.err, compiled.run.err);
    ASSERT_FALSE(compiled.trace.empty() && c.settings.empty()) << "the compiled run traced nothing";
    const bool clockPixels = !c.shotsAfterClockPixels.empty();
    const auto compiledTrace = clockPixels ? withoutPixels(compiled.trace) : compiled.trace;
    const auto dosTrace = clockPixels ? withoutPixels(dos.trace) : dos.trace;
    const std::size_t common = std::min(dosTrace.size(), compiledTrace.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (dosTrace[i] != compiledTrace[i]) {
            ADD_FAILURE() << "trace line " << i + 1 << " differs\n  compiled: " << compiledTrace[i]
                          << "\n  DOS:      " << dosTrace[i];
            break;
        }
    }
    EXPECT_EQ(dosTrace.size(), compiledTrace.size()) << "trace lengths";
    EXPECT_EQ(pixelRequests(dos.trace), pixelRequests(compiled.trace));
    if (clockPixels) {
        const auto [width, height] = screenSize(compiled.trace);
        const auto compiledPixels = pixels(compiled.trace);
        const auto dosPixels = pixels(dos.trace);
        ASSERT_FALSE(compiledPixels.empty());
        ASSERT_FALSE(dosPixels.empty());
        const auto tick = firstTick(compiledPixels.front(), width, height);
        ASSERT_TRUE(tick.has_value()) << "the first pixel is no number of the generator";
        EXPECT_EQ(firstTick(dosPixels.front(), width, height), tick)
            << "the editions start the pixels at other ticks";
        EXPECT_EQ(pixelsFollowingTheGenerator(compiledPixels, width, height, *tick), compiledPixels.size());
        EXPECT_EQ(pixelsFollowingTheGenerator(dosPixels, width, height, *tick), dosPixels.size());
    }
    for (const auto& shot : shotNames(c.script)) {
        SCOPED_TRACE(shot);
        const auto& skipped = c.shotsAfterClockPixels;
        if (std::find(skipped.begin(), skipped.end(), shot) != skipped.end()) continue;
        testing_support::RgbImage a, b;
        ASSERT_TRUE(testing_support::readPng((compiled.shots / shot).string(), a))
            << "no compiled screenshot";
        ASSERT_TRUE(testing_support::readPng((dos.shots / shot).string(), b)) << "no DOS screenshot";
        EXPECT_EQ(testing_support::differingPixels(a, b), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(FivePrograms, EditionsEqual, testing::ValuesIn(editionCases()),
                         [](const testing::TestParamInfo<EditionCase>& p) { return p.param.name; });

}  // namespace
