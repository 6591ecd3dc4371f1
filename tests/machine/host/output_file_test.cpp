// The machine's outputs under hostile readers and disks: a reader that went
// away fails the write (EPIPE), a reader that stopped reading is given up on
// once the run is being ended, a disk that refuses part of a write leaves
// the file on a whole line, and each failure is told once.
#include "machine/host/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

#include "support/run_program.h"
#include "support/temp_tree.h"

namespace {

using machine::OutputFile;

// Lines of the trace's kind, `count` of them, each `width` bytes with its end.
std::string lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(static_cast<std::size_t>(width - 1), static_cast<char>('a' + i % 26)) + "\n";
    return text;
}

// SIGPIPE ignored while a test writes into a pipe whose reader is gone, as a
// program's run has it.
class IgnoredPipeSignal {
public:
    IgnoredPipeSignal() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
    ~IgnoredPipeSignal() { std::signal(SIGPIPE, previous_); }
    IgnoredPipeSignal(const IgnoredPipeSignal&) = delete;
    IgnoredPipeSignal& operator=(const IgnoredPipeSignal&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

// The output is the write end of a pipe, opened under its /proc name; the
// read end is kept (and not read) or closed, as the case says.
struct PipeCase {
    const char* name;
    bool readerGone;  // the read end is closed before the writes
    bool runEnding;   // the run is being ended while the reader does not read
    int expectedError;
};

void PrintTo(const PipeCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputIntoAPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(OutputIntoAPipe, FailsOnceWithItsReasonAndNeverWaitsForEver) {
    const PipeCase& c = GetParam();
    IgnoredPipeSignal ignored;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    machine::setOutputWaitLimit([&] { return c.runEnding; });
    auto opened = OutputFile::create("/proc/self/fd/" + std::to_string(ends[1]));
    ASSERT_TRUE(opened) << opened.error();
    close(ends[1]);
    if (c.readerGone) close(ends[0]);
    OutputFile out = std::move(opened).value();
    EXPECT_FALSE(machine::anyOutputFailed());
    // Far more than a pipe holds: the writer meets a full pipe.
    const std::string text = lines(20000, 60);
    out.write(text);
    out.flush();
    EXPECT_EQ(out.error(), c.expectedError) << out.reason();
    EXPECT_TRUE(machine::anyOutputFailed());
    if (!c.readerGone) {
        // What reached the reader ends on a whole line.
        std::string arrived(1 << 20, '\0');
        const ssize_t n = read(ends[0], arrived.data(), arrived.size());
        ASSERT_GT(n, 0);
        arrived.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(arrived.back(), '\n');
        EXPECT_EQ(text.compare(0, arrived.size(), arrived), 0);
        close(ends[0]);
    }
    // Nothing more is written once it failed.
    out.write("more\n");
    out.flush();
    EXPECT_EQ(out.error(), c.expectedError);
    machine::setOutputWaitLimit(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Readers, OutputIntoAPipe,
                         ::testing::Values(PipeCase{"ReaderGone", true, false, EPIPE},
                                           PipeCase{"ReaderStalledAsTheRunEnds", false, true,
                                                    OutputFile::kGivenUp}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(OutputFile, ADeviceThatRefusesEveryWriteFailsWithItsReason) {
    machine::setOutputWaitLimit(nullptr);
    auto opened = OutputFile::create("/dev/full");
    ASSERT_TRUE(opened) << opened.error();
    OutputFile out = std::move(opened).value();
    out.write("one line\n");
    out.flush();
    EXPECT_EQ(out.error(), ENOSPC);
    EXPECT_TRUE(machine::anyOutputFailed());
}

// A disk that takes only part of a write (here a file size limit, as a full
// disk does): the file is cut back to its last whole line. In a child, whose
// limit is its own.
TEST(OutputFile, ARegularFileCutShortEndsOnAWholeLine) {
    kvis_test::TempTree tree;
    const std::string path = tree.path("trace.txt");
    const std::string text = lines(1000, 37);
    constexpr rlim_t kLimit = 10000;  // not on a line's end
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kLimit, kLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        auto opened = OutputFile::create(path);
        if (!opened) _exit(4);
        OutputFile out = std::move(opened).value();
        out.write(text);
        out.flush();
        _exit(out.error() == EFBIG ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail as the disk refused it";
    const std::string kept = testing_support::readWholeFile(path);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.size(), kLimit / 37 * 37);
    EXPECT_EQ(kept.back(), '\n');
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
}

}  // namespace
