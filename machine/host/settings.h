// The machine's settings: what a person or a test sets, through environment
// variables, to run a program in a given setting. Every setting has a default
// under which a program works from a terminal on a desktop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "machine/base/clock_kind.h"
#include "machine/base/result.h"

namespace machine {

enum class DisplayKind { Window, Headless };

// The drive number of a drive letter in either case (0 for A, 25 for Z);
// -1 for anything that is no letter.
int driveNumber(char letter);

struct DriveMapping {
    char letter = 'C';
    std::string hostDirectory;
};

// A 486 of the early 1990s running these programs' compiled code: about
// 20 million instructions a second (see docs/machine.md).
inline constexpr int kDefaultInstructionsPerMs = 20000;

struct Settings {
    DisplayKind display = DisplayKind::Window;
    int scale = 0;  // window pixels per screen pixel; 0 = fit to the desktop
    // Empty: the default drives (C = host root, current directory = host's
    // current directory, A = empty floppy).
    std::vector<DriveMapping> drives;
    bool driverResident = true;
    bool mousePresent = true;
    std::string home;  // the driver's own directory (Cursor.f16)
    // Without KVIS_HOME: every place the driver's files were looked for, so
    // that their absence can be told where they were expected.
    std::vector<std::string> homeSearched;
    int videoMemoryKiB = 4096;
    ClockKind clock = ClockKind::Real;
    // The processor's speed in instructions per millisecond of the machine's
    // time; 0 (KVIS_SPEED=max) runs as fast as the host allows, its clock
    // still following the work done at the default speed.
    int instructionsPerMs = kDefaultInstructionsPerMs;
    std::string scriptFile;
    std::string traceFile;
    std::string recordFile;  // receives the user's actions of the run as a script
    // Where the DOS cursor stands when the program starts, from 1.
    int startRow = 1;
    int startColumn = 1;
};

// Settings from an environment lookup (getenv-like: null for unset). On a
// value the machine does not understand, the result is the one-line message.
// `programHome` is the driver's directory that the program was built to use
// (a program built against an installed kit names the kit's); may be empty.
Result<Settings> parseSettings(const std::function<const char*(const char*)>& lookup,
                               const std::string& programHome = {});

// The directory of the driver's own files when KVIS_HOME is not set:
// the installed directory beside the program's bin/, else `programHome`, else
// data/ of the source tree for a program in the build tree, else the
// configured installed directory (machine/host/driver_home.h).
struct HomeChoice;
HomeChoice defaultHome(const std::string& programHome = {});

}  // namespace machine
