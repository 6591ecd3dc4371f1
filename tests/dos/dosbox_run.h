// Running DOS programs under DOSBox, headless, as a second DOS beside our
// machine: the programs and their output files live in a scratch folder
// that becomes DOSBox's drive C. DOSBox's own chatter is dropped; a run
// that does not end within the time limit is killed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace dos_tests {

namespace fs = std::filesystem;

inline bool haveDosbox() {
    return std::system("command -v dosbox >/dev/null 2>&1") == 0;
}

// The DOS editions' build folder, or empty when bcc was missing at configure.
inline fs::path dosBuildDir() {
    return fs::path(KVIS_DOS_DIR);
}

// Runs `commands` (DOS command lines) one after the other in DOSBox with
// `folder` as drive C; true when DOSBox ended by itself.
inline bool runDosbox(const fs::path& folder, const std::vector<std::string>& commands) {
    std::string line = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                       "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -c 'mount c " +
                       folder.string() + "' -c 'c:'";
    for (const auto& command : commands) line += " -c '" + command + "'";
    line += " -c exit >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

// A DOS output file as DOSBox left it: its name upper-cased, lines ended by
// CR LF; returned with LF only.
inline std::string dosOutput(const fs::path& folder, const std::string& upperName) {
    std::string text = testing_support::readWholeFile(folder / upperName);
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    return lines;
}

}  // namespace dos_tests
