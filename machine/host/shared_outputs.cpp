/*
 * Tells by device and inode number, rather than by spelling, whether an output would land in a
 * file already in use. Each output is compared with the script and with the files behind
 * descriptors 1 and 2, then the two outputs with each other, and the first match ends the check.
 * It opens and creates nothing, so its answer holds for the files as they are at the call.
 */
#include "machine/host/shared_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace machine {

namespace {

struct Named {
    std::string what;  // as the line names it
    std::optional<struct stat> file;
};

// stat follows symbolic links, so a link and its target count as one file. Any failure, not just a
// missing file, gives nothing.
std::optional<struct stat> statOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// A standard descriptor's file, when it is a regular one.
std::optional<struct stat> regularFileOf(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st;
}

// A file that is not there equals nothing, not even another missing one. Inode numbers are unique
// only within a device, hence both comparisons.
bool sameFile(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// Two names of files that do not exist yet are one file when they lead to
// the same place.
bool sameNewFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    // Resolves the part of the path that exists and tidies the rest as text: with no /tmp/new,
    // "/tmp/new/../run.txt" and "/tmp/run.txt" both lead to /tmp/run.txt.
    const auto pa = std::filesystem::weakly_canonical(a, ea);
    const auto pb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

}  // namespace

Result<void> refuseSharedOutputs(const std::string& traceFile, const std::string& recordFile,
                                 const std::string& scriptFile) {
    struct Output {
        std::string setting;
        const std::string& path;
    };
    const Output outputs[] = {{"KVIS_TRACE", traceFile}, {"KVIS_RECORD", recordFile}};
    const std::vector<Named> others = {
        {"the script (KVIS_SCRIPT=" + scriptFile + ")", statOf(scriptFile)},
        {"the file that standard output goes to", regularFileOf(STDOUT_FILENO)},
        {"the file that standard error goes to", regularFileOf(STDERR_FILENO)},
    };
    const std::string advice = ": each output needs a file of its own";
    for (const Output& output : outputs) {
        if (output.path.empty()) continue;
        const std::string named = output.setting + "=" + output.path;
        const auto file = statOf(output.path);
        for (const Named& other : others)
            if (sameFile(file, other.file)) return Failure{named + " is " + other.what + advice};
    }
    if (!traceFile.empty() && !recordFile.empty()) {
        const auto trace = statOf(traceFile), record = statOf(recordFile);
        // Two existing files are compared by inode, two missing ones by path. When just one exists
        // they are taken as different.
        if (sameFile(trace, record) || (!trace && !record && sameNewFile(traceFile, recordFile)))
            return Failure{"KVIS_TRACE=" + traceFile + " and KVIS_RECORD=" + recordFile + " are one file" +
                           advice};
    }
    return {};
}

}  // namespace machine
