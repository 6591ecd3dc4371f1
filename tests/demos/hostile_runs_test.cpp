// Hostile input and hostile disks, end to end on the real programs: script
// lines and script files that are not what they claim, pointer files that are
// pipes or directories, a drive whose links lead out of it (and one swapped
// while it is shown, and its root itself swapped for a link), a directory
// removed while it is shown, and one that can
// be read but not searched, outputs (trace, recording, screenshot) that are
// FIFOs no one reads. Each case checks the exit code, the one line on
// standard error, and that nothing outside the drive was ever listed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using kvis_test::TempTree;

constexpr const char* kChooseVga = "pick 220 160 1\n";
constexpr const char* kCancel = "press 220 425\n";
std::string fileRow(int row) {
    return "pick 220 120 " + std::to_string(row) + "\n";
}

// A drive (jail/) whose links lead out of it in every way and into it, a
// directory that is not searchable, and the world outside it.
void hostileDisk(const TempTree& tree) {
    tree.file("jail/sub/a.txt", "inside");
    tree.file("jail/shut/x.txt", "x");
    tree.file("outside/secret.txt", "secret");
    tree.directory("outside/images");
    fs::copy_file(std::string(KVIS_SOURCE_DIR) + "/data/images/tiles1.bmp", tree.path("outside/images/x.bmp"),
                  fs::copy_options::none);
    const std::pair<std::string, std::string> links[] = {
        {"/etc", "jail/etc"},
        {"/", "jail/root"},
        {"../..", "jail/up"},
        {"/etc/passwd", "jail/passwd"},
        {"../outside/secret.txt", "jail/secret"},
        {"../outside/images", "jail/images"},
        {"sub", "jail/inside"},
        {"sub/a.txt", "jail/note"},
    };
    for (const auto& [target, at] : links) symlink(target.c_str(), tree.path(at).c_str());
    chmod(tree.path("jail/shut").c_str(), 0644);
}

// Names that only the world outside the drive holds: none may ever be listed.
const std::set<std::string> kOutsideNames = {"ETC",    "ROOT",  "UP",    "PASSWD", "SECRET",
                                             "IMAGES", "X.BMP", "HOSTS", "FSTAB",  "GROUP",
                                             "SHADOW", "BIN",   "USR",   "PROC",   "TMP"};

struct HostileRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> trace;
};

// The items of every list box the program created, in order.
std::vector<std::vector<std::string>> listBoxes(const HostileRun& run) {
    std::vector<std::vector<std::string>> boxes;
    for (const auto& line : run.trace) {
        if (line.rfind("0x64 AX=1B00 ", 0) != 0 && line.rfind("0x64 AX=1B10 ", 0) != 0) continue;
        auto at = line.find("ES:SI=\"");
        auto end = line.rfind('"');
        if (at == std::string::npos || end <= at + 7) {
            boxes.emplace_back();
            continue;
        }
        std::vector<std::string> items;
        std::istringstream in(line.substr(at + 7, end - at - 7));
        for (std::string item; std::getline(in, item, ',');)
            if (item != "   ") items.push_back(item);
        boxes.push_back(items);
    }
    return boxes;
}

struct Case {
    const char* what;
    const char* program;
    std::string script;  // "{PAUSE}": the program waits there while the test acts (atPause)
    // Settings beyond the headless run; "{ROOT}" stands for the tree's root.
    std::map<std::string, std::string> settings;
    int exitCode;
    std::string out;
    std::string err;  // the whole of standard error, "{ROOT}" and "{SCRIPT}" replaced
    // The list boxes' items after the mode chooser's, in order.
    std::vector<std::vector<std::string>> lists{};
    std::function<void(const TempTree&)> atPause{};
    bool asNobody = false;
    std::string scriptFile{};       // when the script is no file of the test's own
    bool outputReaderGone = false;  // standard output a pipe whose reader went (`| true`)
    // The trace goes into {ROOT}/stalled, a FIFO whose reader never reads:
    // once the pipe is full, the user asks the run to end (SIGTERM).
    bool endWhenTheTraceStalls = false;
};

std::string replaced(std::string text, const TempTree& tree, const std::string& script) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"{ROOT}", tree.path()}, {"{SCRIPT}", script}})
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

// The test's end of a FIFO that the program writes a screenshot into, open
// before the program starts: the program's open never waits, and finds no
// reader where there is none. A barrier is filled to its capacity first, so
// that the program's first write into it waits until the test reads.
class FifoReader {
public:
    FifoReader(const std::string& path, bool barrier) {
        if (!barrier) {
            fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            return;
        }
        const int holder = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int filler = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const int capacity = fcntl(filler, F_SETPIPE_SZ, 4096);
        if (capacity > 0) static_cast<void>(write(filler, std::string(capacity, 'x').data(), capacity));
        close(filler);
        // Opened with no writer left: its poll waits for the program's writes.
        fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        close(holder);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    ~FifoReader() {
        if (fd_ >= 0) close(fd_);
    }
    // Reads until the program has written and closed its end, or the time is up.
    void readUntilClosed() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        char buffer[8192];
        while (fd_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return;
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
        }
    }

private:
    int fd_ = -1;
};

// Runs the case's program in a child, as nobody when asked. "{PAUSE}" is two
// screenshots into FIFOs: the test reads the first, acts, and only then
// reads the second, a barrier whose first write the program waits in.
HostileRun runCase(const Case& c, const TempTree& tree) {
    tree.directory("run");
    chmod(tree.path("run").c_str(), 0777);
    const std::string fifo = tree.path("run/fifo"), barrier = tree.path("run/barrier");
    mkfifo(fifo.c_str(), 0666);
    mkfifo(barrier.c_str(), 0666);
    std::optional<FifoReader> firstShot, secondShot;
    int stalledReader = -1;
    if (c.endWhenTheTraceStalls) {
        mkfifo(tree.path("stalled").c_str(), 0644);
        stalledReader = open(tree.path("stalled").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (c.atPause) {
        firstShot.emplace(fifo, false);
        secondShot.emplace(barrier, true);
    }
    std::string scriptPath =
        c.scriptFile.empty() ? tree.path("run/script.txt") : replaced(c.scriptFile, tree, "");
    if (c.scriptFile.empty()) {
        std::string script = replaced(c.script, tree, scriptPath);
        const std::string pause = "shot " + fifo + "\nshot " + barrier + "\n";
        for (auto at = script.find("{PAUSE}"); at != std::string::npos; at = script.find("{PAUSE}"))
            script.replace(at, 7, pause);
        std::ofstream(scriptPath, std::ios::binary) << script;
    }
    std::map<std::string, std::string> env = {{"KVIS_DISPLAY", "headless"},
                                              {"KVIS_SCRIPT", scriptPath},
                                              {"KVIS_TRACE", tree.path("run/trace.txt")},
                                              {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"},
                                              {"KVIS_DRIVES", "C=" + tree.path("jail")}};
    for (const auto& [key, value] : c.settings) env[key] = replaced(value, tree, scriptPath);
    const std::string outPath = tree.path("run/stdout"), errPath = tree.path("run/stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "r", stdin);
        std::freopen(outPath.c_str(), "w", stdout);
        std::freopen(errPath.c_str(), "w", stderr);
        if (c.outputReaderGone) {
            int ends[2];
            if (pipe(ends) != 0) _exit(123);
            close(ends[0]);
            dup2(ends[1], STDOUT_FILENO);
            close(ends[1]);
            std::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
        }
        if (chdir(tree.path("run").c_str()) != 0) _exit(120);
        if (c.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(121);
        for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
        const std::string binary = testing_support::binaryPath(c.program);
        execl(binary.c_str(), c.program, static_cast<char*>(nullptr));
        _exit(122);
    }
    if (c.atPause) {
        firstShot->readUntilClosed();
        c.atPause(tree);
        secondShot->readUntilClosed();
    }
    if (stalledReader >= 0) {
        const int capacity = fcntl(stalledReader, F_GETPIPE_SZ);
        int held = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Full: no room left for another whole chunk of lines.
        while ((ioctl(stalledReader, FIONREAD, &held) != 0 || held <= capacity - PIPE_BUF) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(pid, SIGTERM);
    }
    HostileRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.err = "(killed at the time limit)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stalledReader >= 0) close(stalledReader);
    run.out = testing_support::readWholeFile(outPath);
    run.err = testing_support::readWholeFile(errPath);
    std::istringstream trace(testing_support::readWholeFile(tree.path("run/trace.txt")));
    for (std::string line; std::getline(trace, line);) run.trace.push_back(line);
    return run;
}

const std::vector<std::string> kJailRoot = {"[INSIDE]", "NOTE", "[SHUT]", "[SUB]"};
const std::vector<std::string> kJailSub = {"[.]", "[..]", "A.TXT"};
const std::string kPointerRefused =
    "kvis: cannot load the pointer: {ROOT}/home/Cursor.f16: not a regular file\n";

constexpr char kHostileBytes[] = "\xEF\xBB\xBFwiggle\0\x1B[31m\xFF\n";

std::vector<Case> cases() {
    const std::string vga = kChooseVga;
    return {
        {"white-space lines",
         "drawdemo",
         "\v\n\f\n \t\v\f\r\r\n\r",
         {},
         2,
         "",
         "kvis: script ended: {SCRIPT}\n"},
        {"a byte-order mark and hostile bytes",
         "drawdemo",
         std::string(kHostileBytes, sizeof kHostileBytes - 1),
         {},
         2,
         "",
         "kvis: script {SCRIPT} line 1: unknown action: wiggle\\x00\\x1B[31m\\xFF\n"},
        {"a device as the script",
         "drawdemo",
         "",
         {},
         2,
         "",
         "kvis: script /dev/zero: not a regular file\n",
         {},
         nullptr,
         false,
         "/dev/zero"},
        {"a directory as the script",
         "drawdemo",
         "",
         {},
         2,
         "",
         "kvis: script {ROOT}/jail: not a regular file\n",
         {},
         nullptr,
         false,
         "{ROOT}/jail"},
        {"a script past the limit",
         "drawdemo",
         "",
         {},
         2,
         "",
         "kvis: script {ROOT}/big.txt: larger than 16777216 bytes\n",
         {},
         nullptr,
         false,
         "{ROOT}/big.txt"},
        {"a FIFO named Cursor.f16",
         "textdemo",
         vga,
         {{"KVIS_HOME", "{ROOT}/home"}},
         0,
         "Cursor.f16 file not found\n",
         kPointerRefused},
        {"a directory named Cursor.f16",
         "iconshow",
         vga,
         {{"KVIS_HOME", "{ROOT}/home2"}},
         0,
         "Cursor.f16 file not found\n",
         "kvis: cannot load the pointer: {ROOT}/home2/Cursor.f16: not a regular file\n"},
        {"links out of the drive",
         "filepick",
         vga + fileRow(4) + fileRow(2) + kCancel,
         {},
         0,
         "You selected:\n",
         "",
         {kJailRoot, kJailSub, kJailRoot}},
        {"pictures through a link out of the drive",
         "bmpshow",
         "pick 220 160 1\nkey ESC\nkey SPACE\n",
         {},
         0,
         "",
         "",
         {{}}},
        {"a link swapped while shown",
         "filepick",
         vga + "{PAUSE}" + fileRow(1) + kCancel,
         {},
         0,
         "You selected:\n",
         "",
         {kJailRoot, {"NOTE", "[SHUT]", "[SUB]"}},
         [](const TempTree& tree) {
             fs::remove(tree.path("jail/inside"));
             fs::create_directory_symlink("/etc", tree.path("jail/inside"));
         }},
        // The drive's root itself renamed away and a link to the world
        // outside put in its place: the drive stays the directory it was.
        {"the drive's root swapped for a link while shown",
         "filepick",
         vga + "{PAUSE}" + "pick 120 120 2\n" + fileRow(4) + kCancel,
         {},
         0,
         "You selected:\n",
         "",
         {kJailRoot, kJailRoot, kJailSub},
         [](const TempTree& tree) {
             fs::rename(tree.path("jail"), tree.path("jail-moved"));
             fs::create_directory_symlink(tree.path("outside"), tree.path("jail"));
         }},
        {"the shown directory removed",
         "filepick",
         vga + fileRow(4) + "{PAUSE}" + fileRow(1) + "pick 120 120 2\n" + kCancel,
         {},
         0,
         "You selected:\n",
         "",
         // The links into sub/ lead nowhere now, and are not listed either.
         {kJailRoot, kJailSub, {"[SHUT]"}, {"[SHUT]"}},
         [](const TempTree& tree) { fs::remove_all(tree.path("jail/sub")); }},
        // Outputs that are FIFOs no one reads: refused at once, where an
        // open that waits for a reader would hang before any window.
        {"a trace into a FIFO that no one reads",
         "drawdemo",
         vga,
         {{"KVIS_TRACE", "{ROOT}/unread"}},
         2,
         "",
         "kvis: KVIS_TRACE={ROOT}/unread: the file cannot be written: a pipe with no reader\n"},
        {"a recording into a FIFO that no one reads",
         "drawdemo",
         vga,
         {{"KVIS_RECORD", "{ROOT}/unread"}},
         2,
         "",
         "kvis: KVIS_RECORD={ROOT}/unread: the file cannot be written: a pipe with no reader\n"},
        {"a screenshot into a FIFO that no one reads",
         "filepick",
         vga + "shot {ROOT}/unread\n" + kCancel,
         {},
         2,
         "",
         "kvis: script {SCRIPT} line 2: cannot save {ROOT}/unread: a pipe with no reader\n"},
        // Outputs that are one file: refused before either is opened, so
        // that the script is not emptied.
        {"the recording named as the script",
         "filepick",
         vga + kCancel,
         {{"KVIS_RECORD", "{SCRIPT}"}},
         2,
         "",
         "kvis: KVIS_RECORD={SCRIPT} is the script (KVIS_SCRIPT={SCRIPT}): each output needs a file of its "
         "own\n"},
        {"the trace and the recording as one file",
         "filepick",
         vga + kCancel,
         {{"KVIS_TRACE", "{ROOT}/run/both.txt"}, {"KVIS_RECORD", "{ROOT}/run/both.txt"}},
         2,
         "",
         "kvis: KVIS_TRACE={ROOT}/run/both.txt and KVIS_RECORD={ROOT}/run/both.txt are one file: each output "
         "needs a file of its own\n"},
        // A reader gone (`| true`): one line and exit code 1, not a death
        // by SIGPIPE without a word.
        {"standard output into a reader that went",
         "filepick",
         vga + kCancel,
         {},
         1,
         "",
         "kvis: cannot write standard output: Broken pipe\n",
         {},
         nullptr,
         false,
         "",
         true},
        // A reader that stops reading never keeps the run from ending: the
        // trace held up is given up, with one line.
        {"a trace into a reader that stopped reading, and SIGTERM",
         "drawdemo",
         vga,
         {{"KVIS_TRACE", "{ROOT}/stalled"}},
         1,
         "",
         "kvis: cannot write the trace {ROOT}/stalled: its reader stopped reading, and the run was ended\n",
         {},
         nullptr,
         false,
         "",
         false,
         true},
        // A full disk under the trace ends a run that never waits for the
        // user at once, with one line.
        {"a trace onto a full disk",
         "drawdemo",
         vga,
         {{"KVIS_TRACE", "/dev/full"}},
         1,
         "",
         "kvis: cannot write the trace /dev/full: No space left on device\n"},
        // A picture that claims far more work than its size (a progressive
        // JPEG of 2000 scans in a bitmap): refused after a bounded part.
        {"a decoding bomb among the bitmaps",
         "bmpshow",
         "pick 220 160 1\npick 220 10 1\nkey SPACE\n",
         {{"KVIS_DRIVES", "C={ROOT}/bombs"}},
         0,
         "",
         "kvis: images\\BOMB.BMP: bad JPEG: more than 64 scans\n"},
        {"a directory that cannot be searched",
         "filepick",
         vga + fileRow(3) + fileRow(2) + kCancel,
         {},
         0,
         "You selected:\n",
         "",
         {kJailRoot, {"[.]", "[..]"}, kJailRoot},
         nullptr,
         true},
    };
}

TEST(HostileRuns, EachEndsAsItShouldAndNothingOutsideTheDriveIsListed) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        hostileDisk(tree);
        tree.directory("home");
        mkfifo(tree.path("home/Cursor.f16").c_str(), 0644);
        tree.directory("home2/Cursor.f16");
        mkfifo(tree.path("unread").c_str(), 0644);
        tree.file("big.txt");
        tree.directory("bombs/images");
        fs::copy_file(std::string(KVIS_SOURCE_DIR) + "/tests/fixtures/bombs/jpeg_repeated_scans.bmp",
                      tree.path("bombs/images/bomb.bmp"));
        truncate(tree.path("big.txt").c_str(), (16 << 20) + 1);

        const HostileRun run = runCase(c, tree);
        const std::string scriptPath = c.scriptFile.empty() ? tree.path("run/script.txt") : "";
        if (c.scriptFile.empty()) {
            EXPECT_NE(testing_support::readWholeFile(scriptPath), "") << "the script was emptied";
        }
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, replaced(c.err, tree, scriptPath));
        auto boxes = listBoxes(run);
        if (!c.lists.empty()) {
            // filepick's and bmpshow's own lists come after the mode chooser's.
            ASSERT_FALSE(boxes.empty());
            boxes.erase(boxes.begin());
            if (c.program == std::string("filepick")) {
                ASSERT_FALSE(boxes.empty());
                EXPECT_EQ(boxes.front(), (std::vector<std::string>{"A:", "C:"})) << "the drive list";
                boxes.erase(boxes.begin());
            }
            EXPECT_EQ(boxes, c.lists);
        }
        for (const auto& box : boxes)
            for (std::string item : box) {
                if (item.size() > 2 && item.front() == '[') item = item.substr(1, item.size() - 2);
                EXPECT_EQ(kOutsideNames.count(item), 0u) << item << " from outside the drive was listed";
            }
    }
}

}  // namespace
