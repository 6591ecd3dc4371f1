// Outputs that are one file under two names are refused before anything is
// opened; outputs of their own, and pipes shared by several, are not.
#include "machine/host/shared_outputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_tree.h"

namespace {

using kvis_test::TempTree;

// Standard output sent elsewhere while a case runs, and back after.
class RedirectedOutput {
public:
    // The old descriptor is duplicated before anything else, or there would be no way back. The
    // flush sends text already buffered to the old output before dup2 switches it.
    explicit RedirectedOutput(int fd) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(fd, STDOUT_FILENO);
    }
    ~RedirectedOutput() {
        // Flushed before switching back, so that what was printed during the case goes to the
        // redirected output and not to the real one.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;

private:
    int saved_;
};

enum class Stdout { Terminal, LogFile, Pipe };

struct SharedCase {
    const char* name;
    std::string trace, record, script;  // "{ROOT}" stands for the tree
    Stdout out;
    std::string refusal;  // empty: taken
};

// Replaces each marker in turn, 6 being the length of "{ROOT}". The search restarts from the
// front, so it ends only because the tree's path does not contain the marker itself.
std::string inTree(std::string text, const TempTree& tree) {
    for (auto at = text.find("{ROOT}"); at != std::string::npos; at = text.find("{ROOT}"))
        text.replace(at, 6, tree.path());
    return text;
}

// Covers equal names, a symbolic link, a "./" spelling of a file that does not exist yet, and
// /dev/stdout. Names alone cannot settle these, and a pipe as standard output is no conflict.
TEST(SharedOutputs, OneFileUnderTwoNamesIsRefusedAndNothingElse) {
    const char* const own = ": each output needs a file of its own";
    const SharedCase cases[] = {
        {"outputs of their own", "{ROOT}/trace", "{ROOT}/record", "{ROOT}/script", Stdout::LogFile, ""},
        {"no outputs", "", "", "{ROOT}/script", Stdout::LogFile, ""},
        {"the trace as the script", "{ROOT}/script", "", "{ROOT}/script", Stdout::Terminal,
         std::string("KVIS_TRACE={ROOT}/script is the script (KVIS_SCRIPT={ROOT}/script)") + own},
        {"the recording as the script through a link", "", "{ROOT}/link", "{ROOT}/script", Stdout::Terminal,
         std::string("KVIS_RECORD={ROOT}/link is the script (KVIS_SCRIPT={ROOT}/script)") + own},
        {"trace and recording one file", "{ROOT}/log", "{ROOT}/log", "", Stdout::Terminal,
         std::string("KVIS_TRACE={ROOT}/log and KVIS_RECORD={ROOT}/log are one file") + own},
        {"trace and recording one new file", "{ROOT}/new", "{ROOT}/./new", "", Stdout::Terminal,
         std::string("KVIS_TRACE={ROOT}/new and KVIS_RECORD={ROOT}/./new are one file") + own},
        {"the trace as standard output's file", "/dev/stdout", "", "", Stdout::LogFile,
         std::string("KVIS_TRACE=/dev/stdout is the file that standard output goes to") + own},
        {"the recording as standard output's file by name", "", "{ROOT}/log", "", Stdout::LogFile,
         std::string("KVIS_RECORD={ROOT}/log is the file that standard output goes to") + own},
        {"the trace into standard output's pipe", "/dev/stdout", "", "", Stdout::Pipe, ""},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case: script and log exist, link points to script, and new is left
        // missing on purpose.
        TempTree tree;
        tree.file("script", "key SPACE\n");
        tree.file("log", "kept\n");
        symlink(tree.path("script").c_str(), tree.path("link").c_str());
        int ends[2] = {-1, -1};
        int fd = -1;
        if (c.out == Stdout::LogFile) fd = open(tree.path("log").c_str(), O_WRONLY | O_APPEND);
        if (c.out == Stdout::Pipe && pipe(ends) == 0) fd = ends[1];
        if (c.out == Stdout::Terminal) fd = open("/dev/null", O_WRONLY);  // no regular file
        ASSERT_GE(fd, 0);
        // Declared outside the block so that the checks run once standard output is back;
        // otherwise a failure's message would go into the log file or the pipe.
        machine::Result<void> checked;
        {
            RedirectedOutput redirected(fd);
            checked = machine::refuseSharedOutputs(inTree(c.trace, tree), inTree(c.record, tree),
                                                   inTree(c.script, tree));
        }
        // For the pipe case fd is the write end, so only the read end is left to close after it.
        close(fd);
        if (ends[0] >= 0) close(ends[0]);
        if (c.refusal.empty()) {
            EXPECT_TRUE(checked) << checked.error();
        } else {
            ASSERT_FALSE(checked);
            // The expected text goes through inTree() too, since the message quotes the paths as
            // they were given, link and "./" included.
            EXPECT_EQ(checked.error(), inTree(c.refusal, tree));
        }
    }
}

}  // namespace
