// Whole host files read without blocking and within a limit; output files
// opened without waiting for a reader, then written at the reader's pace.
#include "machine/host/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/run_program.h"
#include "support/temp_tree.h"

namespace {

TEST(HostFile, ReadsARegularFileWithinItsLimit) {
    kvis_test::TempTree tree;
    tree.file("four", "abcd");
    tree.file("empty");
    auto four = machine::readRegularFile(tree.path("four"), 4);
    ASSERT_TRUE(four.ok()) << four.error();
    EXPECT_EQ(std::string(four->begin(), four->end()), "abcd");
    auto empty = machine::readRegularFile(tree.path("empty"), 4);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST(HostFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    kvis_test::TempTree tree;
    tree.file("five", "abcde");
    tree.directory("dir");
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {tree.path("five"), "larger than 4 bytes"},
        {tree.path("dir"), "not a regular file"},
        {tree.path("fifo"), "not a regular file"},  // no writer: a blocking open would hang here
        {"/dev/zero", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {tree.path("missing"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        auto read = machine::readRegularFile(c.path, 4);
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.error(), c.error) << c.path;
    }
}

// Writes `text` through openOutputFile(path); the failure's reason, or "".
std::string writeOutput(const std::string& path, const std::string& text) {
    auto opened = machine::openOutputFile(path);
    if (!opened) return opened.error();
    const bool written = std::fwrite(text.data(), 1, text.size(), *opened) == text.size();
    const bool closed = std::fclose(*opened) == 0;
    return written && closed ? "" : "not written";
}

TEST(HostFile, AnOutputIsRefusedAtOnceWhereNothingReadsIt) {
    kvis_test::TempTree tree;
    tree.directory("dir");
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {tree.path("fifo"), "a pipe with no reader"},  // a blocking open would wait here for ever
        {tree.path("dir"), "Is a directory"},
        {tree.path("missing/x"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(writeOutput(c.path, "x"), c.error) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
    }
}

TEST(HostFile, AnOutputIsWrittenWholeToFilesDevicesAndPipesWithAReader) {
    kvis_test::TempTree tree;
    tree.file("old", "a longer text that must not survive");
    EXPECT_EQ(writeOutput(tree.path("old"), "new"), "");
    EXPECT_EQ(testing_support::readWholeFile(tree.path("old")), "new");
    EXPECT_EQ(writeOutput(tree.path("made"), "made"), "");
    EXPECT_EQ(testing_support::readWholeFile(tree.path("made")), "made");
    EXPECT_EQ(writeOutput("/dev/null", "gone"), "");

    // A FIFO whose reader is slower than the writes: far more than a pipe
    // holds, so the writes wait for it instead of failing.
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0600), 0);
    const int reader = open(tree.path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string text(1 << 20, 'k');
    std::string received;
    std::thread slow([&] {
        fcntl(reader, F_SETFL, 0);
        char buffer[4096];
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
            if (received.size() % (64 * 4096) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(writeOutput(tree.path("fifo"), text), "");
    slow.join();
    close(reader);
    EXPECT_EQ(received.size(), text.size());
}

// A run's standard output and error, as the trace and the recording may be
// named: a pipe the parent reads, and a file.
TEST(HostFile, StandardOutputAndErrorAreOutputsToo) {
    kvis_test::TempTree tree;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const int err = open(tree.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        const bool ok =
            writeOutput("/dev/stdout", "to stdout") == "" && writeOutput("/dev/stderr", "to stderr") == "";
        _exit(ok ? 0 : 1);
    }
    close(out[1]);
    std::string fromPipe;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        fromPipe.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fromPipe, "to stdout");
    EXPECT_EQ(testing_support::readWholeFile(tree.path("err")), "to stderr");
}

}  // namespace
