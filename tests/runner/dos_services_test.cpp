// DOS's services and the loader as a DOS program meets them: programs
// assembled in the build run headless with `kvis run`, their output and
// exit codes checked, and what they leave on drive C looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_session.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;

ProgramRun kvisRun(const fs::path& dir, const std::vector<std::string>& arguments,
                   std::map<std::string, std::string> settings = {}) {
    settings.emplace("KVIS_DISPLAY", "headless");
    settings.emplace("KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data");
    settings.emplace("KVIS_DRIVES", "<unset>");
    return testing_support::runProgram("kvis", settings, dir, 60, {}, arguments);
}

struct Case {
    const char* name;
    // The first is run; the others lie beside it (DOS names: 8.3).
    std::vector<std::string> programs;
    std::vector<std::string> arguments;
    const char* script;  // user actions, or nullptr
    const char* out;
    int exitCode;
};

TEST(DosServices, ProgramsSeeDosAsDosWouldAnswer) {
    const Case cases[] = {
        {"console",
         {"DOS_CONSOLE.COM"},
         {},
         "type hello\nkey ENTER\n",
         "Console\nA through handle 1\nDOS 5.0\n[hello]\n",
         0},
        {"system", {"DOS_SYSTEM.COM"}, {}, nullptr, "1994-06-01 3\nhooked\nC A C\ninvalid 1\n", 0},
        {"files",
         {"DOS_FILES.COM"},
         {},
         nullptr,
         "written through DOS\nthrough\n\\SUB\nMOVED.TXT\ngone\nerror 2\n",
         0},
        {"memory", {"DOS_MEMORY.COM"}, {}, nullptr, "full\nowned\nerror 9\n", 0},
        {"exec",
         {"DOS_EXEC.COM", "DOS_KID.COM"},
         {},
         nullptr,
         "[ one two]\nC:\\DOS_KID.COM\nchild ended with 42\n",
         0},
        {"exe", {"DOS_EXE.EXE"}, {"x", "y"}, nullptr, "[ x y] data found\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testing_support::scratchDirectory(std::string("dos-") + c.name);
        for (const std::string& program : c.programs)
            fs::copy_file(fs::path(KVIS_DOS_PROGRAMS_DIR) / program, dir / program);
        std::map<std::string, std::string> settings;
        if (c.script != nullptr)
            settings["KVIS_SCRIPT"] = testing_support::writeScript(dir, "script.txt", c.script).string();
        std::vector<std::string> arguments = {"run", c.programs.front()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = kvisRun(dir, arguments, settings);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, "");
    }
}

TEST(DosServices, TheFilesProgramLeavesTheDriveAsItFoundIt) {
    const fs::path dir = testing_support::scratchDirectory("dos-files-left");
    fs::copy_file(fs::path(KVIS_DOS_PROGRAMS_DIR) / "DOS_FILES.COM", dir / "DOS_FILES.COM");
    const ProgramRun run = kvisRun(dir, {"run", "DOS_FILES.COM"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.front() != '.') left.push_back(name);  // the run's own captured output
    }
    EXPECT_EQ(left, std::vector<std::string>{"DOS_FILES.COM"});
}

TEST(DosServices, AFailedServiceEndsTheFilesProgramWithItsCode) {
    // A directory where the program creates its file: access denied (5).
    const fs::path dir = testing_support::scratchDirectory("dos-files-denied");
    fs::copy_file(fs::path(KVIS_DOS_PROGRAMS_DIR) / "DOS_FILES.COM", dir / "DOS_FILES.COM");
    fs::create_directory(dir / "TEST.TXT");
    const ProgramRun run = kvisRun(dir, {"run", "DOS_FILES.COM"});
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_directory(dir / "TEST.TXT"));
}

// A .COM program that ends with RET reaches the INT 20h at PSP:0000 through
// the 0 word the loader pushed; that INT pushes from SP = 0, the top of the
// segment, as the 8086 does.
TEST(DosServices, AComProgramEndsWithRet) {
    const fs::path dir = testing_support::scratchDirectory("dos-ret");
    fs::copy_file(fs::path(KVIS_DOS_PROGRAMS_DIR) / "DOS_RET.COM", dir / "DOS_RET.COM");
    const ProgramRun run = kvisRun(dir, {"run", "DOS_RET.COM"});
    EXPECT_EQ(run.out, "returned\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

}  // namespace
