// Runs one of the built programs as a person would from a terminal: with the
// machine's settings in its environment, its standard output and error
// captured, and a time limit so that no test can hang.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

struct ProgramRun {
    int exitCode = -1;  // -1: killed at the time limit
    std::string out;
    std::string err;
};

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string binaryPath(const std::string& program) {
    return std::string(KVIS_BIN_DIR) + "/" + program;
}

// The scratch directories of this test process, removed when it ends
// (unless KVIS_KEEP_TEST_FILES is set, to look at what a test left).
struct ScratchDirectories {
    std::vector<std::filesystem::path> made;
    ~ScratchDirectories() {
        if (std::getenv("KVIS_KEEP_TEST_FILES")) return;
        std::error_code ignored;
        for (const auto& dir : made) std::filesystem::remove_all(dir, ignored);
    }
};
inline ScratchDirectories scratchDirectories;

// A fresh directory for one test's files.
inline std::filesystem::path scratchDirectory(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("kvis-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    scratchDirectories.made.push_back(dir);
    return dir;
}

// Where a run's standard output goes: captured in `ProgramRun::out`, into a
// file of the test's choice (/dev/full, say), or nowhere (descriptor 1 closed).
struct StandardOutput {
    enum class Kind { Captured, File, Closed };
    Kind kind = Kind::Captured;
    std::string file;
};

// `settings` are added to (or replace) the environment; a value of
// "<unset>" removes the variable. The program runs in `workingDirectory`,
// with `arguments` (which hold no single quote) on its command line.
inline ProgramRun runProgram(const std::string& program, const std::map<std::string, std::string>& settings,
                             const std::filesystem::path& workingDirectory, int timeLimitSeconds = 60,
                             const StandardOutput& standardOutput = {},
                             const std::vector<std::string>& arguments = {}) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string item = *e;
        auto eq = item.find('=');
        if (eq != std::string::npos) env[item.substr(0, eq)] = item.substr(eq + 1);
    }
    for (const auto& [k, v] : settings) {
        if (v == "<unset>")
            env.erase(k);
        else
            env[k] = v;
    }
    std::vector<std::string> items;
    for (const auto& [k, v] : env) items.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : items) envp.push_back(s.data());
    envp.push_back(nullptr);

    auto outFile = workingDirectory / ".stdout";
    auto errFile = workingDirectory / ".stderr";
    std::error_code ignored;
    std::filesystem::remove(outFile, ignored);  // nothing of an earlier run is read as this one's
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    switch (standardOutput.kind) {
        case StandardOutput::Kind::Captured:
            posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
            break;
        case StandardOutput::Kind::File:
            posix_spawn_file_actions_addopen(&actions, 1, standardOutput.file.c_str(), O_WRONLY, 0);
            break;
        case StandardOutput::Kind::Closed:
            posix_spawn_file_actions_addclose(&actions, 1);
            break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::string path = binaryPath(program);
    // posix_spawn has no working-directory action in this glibc: run through
    // a shell that changes into it first.
    std::string command = "cd '" + workingDirectory.string() + "' && exec '" + path + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), command.data(), nullptr};
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        run.err = "cannot start " + path;
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.exitCode = -1;
            run.out = readWholeFile(outFile);
            run.err = readWholeFile(errFile) + "\n(killed at the time limit)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readWholeFile(outFile);
    run.err = readWholeFile(errFile);
    return run;
}

// Writes a script of user actions and returns its path.
inline std::filesystem::path writeScript(const std::filesystem::path& dir, const std::string& name,
                                         const std::string& text) {
    auto path = dir / name;
    std::ofstream(path) << text;
    return path;
}

}  // namespace testing_support
