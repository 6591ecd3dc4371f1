// `kvis run`: DOS programs assembled in the build, run headless as a person
// would run them, with their output, exit codes, traces and screens checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "client/kvis_client.h"
#include "support/in_process.h"
#include "support/program_session.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::readWholeFile;
using testing_support::runProgram;
using testing_support::scratchDirectory;

// A scratch folder holding the program, which becomes drive C.
fs::path withProgram(const std::string& test, const std::string& program) {
    const fs::path dir = scratchDirectory(test);
    fs::copy_file(fs::path(KVIS_DOS_PROGRAMS_DIR) / program, dir / program);
    return dir;
}

// emplace does not replace a key that is already there, so a value given by the test wins over
// these defaults. A new default added here must keep to that, or tests that map their own drives
// would lose their setting.
ProgramRun kvis(const fs::path& dir, const std::vector<std::string>& arguments,
                std::map<std::string, std::string> settings = {}) {
    settings.emplace("KVIS_DISPLAY", "headless");
    settings.emplace("KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data");
    settings.emplace("KVIS_DRIVES", "<unset>");
    return runProgram("kvis", settings, dir, 60, {}, arguments);
}

TEST(KvisRun, WithoutAProgramItPrintsItsUsage) {
    const fs::path dir = scratchDirectory("kvis-usage");
    // The cases are no command at all, a command without its program, an unknown command, and the
    // right command in capitals, which shows that the command is case-sensitive.
    const std::vector<std::vector<std::string>> cases = {{}, {"run"}, {"walk", "X.COM"}, {"RUN", "X.COM"}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front());
        const ProgramRun run = kvis(dir, arguments);
        EXPECT_EQ(run.exitCode, 2);
        // rfind with position 0 can match only at the start, so this is a test for a prefix. With
        // the count of newlines below, it accepts exactly one line whatever follows the usage
        // text.
        EXPECT_EQ(run.err.rfind("kvis: usage: kvis run PROGRAM [ARGS]", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(KvisRun, AProgramThatCannotBeReadOrLoadedEndsWithOneLine) {
    const fs::path dir = scratchDirectory("kvis-unloadable");
    // The file has the MZ signature but is far shorter than an EXE header. It can be read and then
    // fails to load, unlike MISSING.COM, which fails before that.
    program_tests::writeFile(dir / "EMPTY.EXE", {'M', 'Z', 1});
    struct Case {
        const char* program;
        const char* begins;
        const char* drives;  // KVIS_DRIVES, when not empty
    };
    // Drive C is mapped to a different scratch folder, so EMPTY.EXE exists on the host but lies on
    // no DOS drive. The third case expects that reason to be given, and not the broken header.
    const std::string elsewhere = "C=" + scratchDirectory("kvis-elsewhere").string();
    const Case cases[] = {{"MISSING.COM", "kvis: MISSING.COM: ", ""},
                          {"EMPTY.EXE", "kvis: EMPTY.EXE: ", ""},
                          {"EMPTY.EXE", "kvis: EMPTY.EXE: not on a DOS drive", elsewhere.c_str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.drives);
        std::map<std::string, std::string> settings;
        // An empty string leaves the key out of the map, and kvis() then fills in its own default.
        if (*c.drives) settings["KVIS_DRIVES"] = c.drives;
        const ProgramRun run = kvis(dir, {"run", c.program}, settings);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.rfind(c.begins, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(KvisRun, TheProgramsOutputArgumentsAndExitCodeAreTheProcesss) {
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        const char* out;
        int exitCode;
    };
    // EXIT_CODE.COM prints the command tail between brackets. The tail starts with a space when
    // there are arguments, and "B c" is joined without quotes, so two host arguments become " a B
    // c". With no arguments the tail is empty and even the space is gone.
    const Case cases[] = {
        {"BIOS_TEXT.COM", {}, "BIOS4380\n", 0},
        {"EXIT_CODE.COM", {}, "[]\n", 7},
        {"EXIT_CODE.COM", {"a", "B c"}, "[ a B c]\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const fs::path dir = withProgram("kvis-output", c.program);
        std::vector<std::string> arguments = {"run", c.program};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = kvis(dir, arguments);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, "");
    }
}

TEST(KvisRun, AHookedUserTickCountsTheTimersTicks) {
    const fs::path dir = withProgram("kvis-timer", "TIMER_HOOK.COM");
    const ProgramRun run = kvis(dir, {"run", "TIMER_HOOK.COM"});
    EXPECT_EQ(run.exitCode, 5) << run.err;
}

TEST(KvisRun, FaultsEndTheRunWithOneLineNamingCsIpAndTheBytes) {
    struct Case {
        const char* program;
        const char* line;  // a pattern for the one line
    };
    // The load segment is left open, but the offsets are fixed: a .COM program starts at 0100h, so
    // 0103h is three bytes into it. The eight bytes begin at the faulting instruction itself, such
    // as F7 F1 for DIV CX, and not behind it. In the vector table any eight bytes are accepted.
    const Case cases[] = {
        {"FAULT_X87.COM",
         "kvis: FAULT_X87.COM: floating-point instruction, and there is no coprocessor at "
         "[0-9A-F]{4}:0103: D9 E8 CD 20 00 00 00 00\n"},
        {"FAULT_VECTOR_TABLE.COM",
         "kvis: FAULT_VECTOR_TABLE.COM: execution reached the interrupt vector table at "
         "0000:0100:( [0-9A-F]{2}){8}\n"},
        {"FAULT_STACK_WRAP.COM",
         "kvis: FAULT_STACK_WRAP.COM: the stack wrapped round its segment at "
         "[0-9A-F]{4}:0103: 50 CD 20 00 00 00 00 00\n"},
        {"FAULT_DIVIDE.COM",
         "kvis: FAULT_DIVIDE.COM: divide overflow at [0-9A-F]{4}:0105: F7 F1 CD 20 00 00 00 00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const fs::path dir = withProgram("kvis-fault", c.program);
        const fs::path trace = dir / "trace.txt";
        const ProgramRun run = kvis(dir, {"run", c.program}, {{"KVIS_TRACE", trace.string()}});
        EXPECT_EQ(run.exitCode, 2);
        // regex_match has to cover the whole of the error output, so a second line or any text
        // after the newline fails the case.
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.line))) << run.err;
        EXPECT_TRUE(fs::exists(trace)) << "the trace is written however the run ends";
    }
}

TEST(KvisRun, AHaltWithInterruptsOffWaitsForTheUserUntilTheScriptEnds) {
    const fs::path dir = withProgram("kvis-halt", "HALT_FOREVER.COM");
    // The picture is taken before the key is sent. With interrupts off the key cannot end the
    // halt, so the run goes on until the script has no more actions, and that gives exit code 2.
    const fs::path script = testing_support::writeScript(dir, "halt.txt", "shot halted.png\nkey SPACE\n");
    const ProgramRun run = kvis(dir, {"run", "HALT_FOREVER.COM"}, {{"KVIS_SCRIPT", script.string()}});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "kvis: script ended: " + script.string() + "\n");
    EXPECT_TRUE(fs::exists(dir / "halted.png")) << "the script's actions are played while it waits";
}

// The same calls made by a compiled program, traced in this process.
std::string compiledTrace(const fs::path& trace) {
    machine::Settings s = testing_support::headlessSettings();
    s.traceFile = trace.string();
    testing_support::bootHeadless(s);
    using namespace kvis;
    // These six calls, with their order and arguments, must stay equal to those of DRAW_BOX.COM,
    // since the two traces are compared as whole files.
    kvMouseOff();
    kvSetMode(0, 0);
    kvBox(100, 80, 540, 400, 15, -1, 1, 0);
    kvLine(0, 240, 639, 240, 4, -1);
    kvText(124, 90, 12, 11, 0, 16, 0, 1, 1, "Drawn by real-mode code");
    kvSetMode(-1, 0);
    // In this process terminate ends in a ProgramExit exception instead of ending the test
    // program. It is caught here so that the trace can be read after the machine has finished with
    // it.
    try {
        kvis::kvMachine().terminate(0);
    } catch (const testing_support::ProgramExit&) {
    }
    return readWholeFile(trace);
}

TEST(KvisRun, AKvisProgramInAssemblyDrawsAndTracesAsTheCompiledCalls) {
    const fs::path dir = withProgram("kvis-draw", "DRAW_BOX.COM");
    const fs::path script = testing_support::writeScript(dir, "draw.txt", "shot drawn.png\nkey SPACE\n");
    const fs::path trace = dir / "trace.txt";
    const ProgramRun run = kvis(dir, {"run", "DRAW_BOX.COM"},
                                {{"KVIS_SCRIPT", script.string()}, {"KVIS_TRACE", trace.string()}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string expected = compiledTrace(dir / "compiled.txt");
    // One line is expected for each of the six calls in compiledTrace. Without this check two
    // empty traces would compare as equal.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6) << expected;
    EXPECT_EQ(readWholeFile(trace), expected);
    program_tests::expectMatchesGolden(dir / "drawn.png", "kvis_draw_box.png");
}

// An endless loop ends on a stop signal as the five programs do: exit code
// 0, the trace complete. The program makes a file once it runs; the test
// sends the signal when the file is there (waiting at most a minute for it).
TEST(KvisRun, AnEndlessLoopEndsOnAStopSignal) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path dir = withProgram("kvis-endless", "ENDLESS_LOOP.COM");
        const fs::path trace = dir / "trace.txt";
        // The shell's exec replaces the shell with kvis, so the process number returned by fork is
        // that of kvis and the signal reaches it directly. Without exec the signal could stop at
        // the shell and leave the loop running.
        const std::string command = "cd '" + dir.string() + "' && KVIS_DISPLAY=headless KVIS_TRACE='" +
                                    trace.string() + "' exec '" + testing_support::binaryPath("kvis") +
                                    "' run ENDLESS_LOOP.COM";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // If execl fails, the child leaves through _exit, so it neither returns into the test loop
        // nor runs the exit handlers and flushes the buffers it inherited from the parent.
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The wait is 6000 steps of 10 ms. A signal sent earlier could arrive before the program
        // is running and would then test something else.
        for (int waited = 0; waited < 6000 && !fs::exists(dir / "LOOPING"); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // This check does not stop the test, so a program that never made its file is still
        // signalled and waited for, and no child is left behind.
        EXPECT_TRUE(fs::exists(dir / "LOOPING"));
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WIFEXITED is false for a process killed by the signal's default action. The exit status
        // read below has a meaning only when it is true.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(fs::exists(trace));
    }
}

TEST(KvisRun, WithoutTheDriverThePresenceTestFails) {
    const fs::path dir = withProgram("kvis-no-driver", "DRAW_BOX.COM");
    // This is the program that exits with 0 in the drawing test; only the setting differs. Its
    // message is DOS output, so it is expected on standard output and not as an error line of
    // kvis.
    const ProgramRun run = kvis(dir, {"run", "DRAW_BOX.COM"}, {{"KVIS_DRIVER", "off"}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "K_VIS is not installed\n");
}

}  // namespace

namespace {

// With KVIS_DRIVES the program may lie in any folder of a mapped drive (as
// C:\DOS\FILEPICK.COM of the sample disk does), found through the DOS names
// of its folders, long host names among them; outside every drive it ends
// the run with one line.
TEST(KvisRun, AProgramInAnyFolderOfAMappedDriveRuns) {
    struct Case {
        const char* folder;  // under the drive's folder; "" for its root
        bool onTheDrive;
    };
    // The last folder resolves to a sibling of "disk", so the program exists on the host but
    // outside the drive. "a long folder name" does not fit the 8.3 form, so it can be reached only
    // through a short name.
    const Case cases[] = {{"", true}, {"DOS", true}, {"a long folder name/sub", true}, {"../outside", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path dir = scratchDirectory("kvis-folders");
        const fs::path drive = dir / "disk";
        const fs::path folder = drive / c.folder;
        fs::create_directories(folder);
        fs::copy_file(fs::path(KVIS_DOS_PROGRAMS_DIR) / "EXIT_CODE.COM", folder / "EXIT_CODE.COM");
        // The program is named by its host path and the working directory is the parent of the
        // drive's folder, so the program is not found merely by lying in the current directory.
        const ProgramRun run =
            kvis(dir, {"run", (folder / "EXIT_CODE.COM").string()}, {{"KVIS_DRIVES", "C=" + drive.string()}});
        if (c.onTheDrive) {
            EXPECT_EQ(run.out, "[]\n");
            EXPECT_EQ(run.exitCode, 7) << run.err;
            EXPECT_EQ(run.err, "");
        } else {
            // Exit code 2 is that of kvis itself; had the program run, its own 7 would be seen.
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.err.find("not on a DOS drive"), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

}  // namespace
