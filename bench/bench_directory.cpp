// Entering a large directory in filepick: change directory, list it into the
// file list (find first / find next and an attribute query per entry, at most
// 500 entries), build the first page text, and with the driver resident
// remove and create the file list box again. Directories of 1,000 to 100,000
// entries, so the growth with the directory's size shows next to the cost.
// Targets: 10,000 entries under 30 ms, growing no faster than linearly;
// 100,000 entries to the redrawn list under 100 ms; 10,000 entries within
// twice a bare readdir of them (BM_BareReaddir).
//
// The same with the directory changed before every entry, so that its table
// is read from the host each time, as for a directory entered for the first
// time: what one read of the directory and its short names costs. Target:
// 10,000 entries that are all symbolic links (each checked against the
// drive's root when it is listed) within 1.5 times the same directory of
// plain files.
//
// A very large directory entered for the first time: the first entry of a
// search through a changed directory of 1,000,000 (and 100,000) entries,
// against a readdir that keeps every name (BM_ReaddirKeepingNames), and
// the memory either needs at its peak, measured in a child process of its
// own (counter peak_bytes). Targets: the first entry within 1.3x of the
// readdir, its memory within 1.5x of the names alone, 100,000 entries under
// 100 ms. Run with --benchmark_enable_random_interleaving so that the pairs
// share the machine's load.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "client/kvis_client.h"
#include "demos/listing/listing.h"
#include "driver/driver.h"
#include "machine/machine.h"

namespace {

// One tree for the whole run: big<N>\ with N files of long names (so each
// needs a generated short name) and a few directories.
class BenchTree {
public:
    // KVIS_BENCH_TREE names a folder to build the tree in and keep, so that
    // runs after the first skip making a million files.
    BenchTree() {
        if (const char* kept = std::getenv("KVIS_BENCH_TREE")) {
            root_ = kept;
            keep_ = true;
            std::filesystem::create_directories(root_);
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "kvis-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
    }
    ~BenchTree() {
        if (keep_) return;
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // The DOS name of a directory of `count` entries, made on first use.
    std::string directory(long count) {
        std::string name = "d" + std::to_string(count);
        std::filesystem::path dir = root_ / name;
        if (!std::filesystem::exists(dir)) {
            std::filesystem::create_directories(dir);
            for (long i = 0; i < count; ++i) {
                char file[64];
                std::snprintf(file, sizeof file, "photo from the holiday %06ld.jpeg", i);
                if (i % 100 == 0) {
                    std::filesystem::create_directory(dir / ("folder " + std::to_string(i)));
                    continue;
                }
                int fd = open((dir / file).c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) close(fd);
            }
        }
        std::string dos = "\\D" + std::to_string(count);
        return dos;
    }
    // The DOS name of a directory like directory(count) whose every entry is
    // a symbolic link to the matching entry there.
    std::string links(long count) {
        const std::string plain = directory(count).substr(1);
        std::string name = "l" + std::to_string(count);
        std::filesystem::path dir = root_ / name;
        if (!std::filesystem::exists(dir)) {
            std::filesystem::create_directories(dir);
            for (const auto& entry :
                 std::filesystem::directory_iterator(root_ / ("d" + std::to_string(count))))
                std::filesystem::create_symlink(
                    "../d" + std::to_string(count) + "/" + entry.path().filename().string(),
                    dir / entry.path().filename());
        }
        return "\\L" + std::to_string(count);
    }
    std::string hostPath(const std::string& dosName) const {
        std::string name = dosName.substr(1);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return (root_ / name).string();
    }
    std::string root() const { return root_.string(); }

private:
    std::filesystem::path root_;
    bool keep_ = false;
};

BenchTree& tree() {
    static BenchTree instance;
    return instance;
}

void boot(bool withDriver) {
    machine::Settings settings;
    settings.display = machine::DisplayKind::Headless;
    settings.clock = machine::ClockKind::Steady;
    settings.home = KVIS_SOURCE_DIR "/data";
    settings.drives = {{'C', tree().root()}};
    machine::Machine& pc = bench_support::keepMachine(machine::boot(settings));
    if (withDriver) {
        driver::install(pc);
        kvis::kvUseDataSegment(kvis::kvMachine().dos().programImage().dataSegment);
        kvis::kvMouseOff();
        kvis::kvSetMode(0, 0);
    }
}

// DOS listing, file list and page text: what filepick does before the driver
// draws anything.
void BM_EnterDirectoryListing(benchmark::State& state) {
    std::string dir = tree().directory(state.range(0));
    boot(false);
    for (auto _ : state) {
        kvis::kvMachine().dos().changeDirectory(dir.c_str());
        listing::loadFileList();
        std::string page = listing::pageText(1);
        benchmark::DoNotOptimize(page);
        kvis::kvMachine().dos().changeDirectory("\\");
    }
    if (listing::fileCount != 500) state.SkipWithError("the listing did not fill the file list");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EnterDirectoryListing)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Enters `dir` as filepick does: the listing, then the file list box `box`
// removed and created again with the first page. Returns the new box.
std::int16_t enterAndRedraw(const std::string& dir, std::int16_t box) {
    static char page[1001];
    kvis::kvMachine().dos().changeDirectory(dir.c_str());
    listing::loadFileList();
    std::snprintf(page, sizeof page, "%s", listing::pageText(1).c_str());
    kvis::kvRemoveControl(box);
    box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, page);
    kvis::kvMachine().dos().changeDirectory("\\");
    return box;
}

// The whole road to the redrawn list: the listing, then the file list box
// removed and created again with the new page, as filepick does it.
void BM_EnterDirectoryAndRedrawList(benchmark::State& state) {
    std::string dir = tree().directory(state.range(0));
    boot(true);
    std::int16_t box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, "   ,");
    for (auto _ : state) {
        box = enterAndRedraw(dir, box);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EnterDirectoryAndRedrawList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The DOS layer alone: one search through the whole directory.
void BM_FindThroughWholeDirectory(benchmark::State& state) {
    std::string dir = tree().directory(state.range(0));
    boot(false);
    std::string pattern = dir + "\\*.*";
    static std::uint8_t dta[43];
    long found = 0;
    for (auto _ : state) {
        kvis::kvMachine().dos().setDiskTransferArea(dta);
        found = 0;
        for (auto e = kvis::kvMachine().dos().findFirst(pattern.c_str(), 0x10); e == 0;
             e = kvis::kvMachine().dos().findNext())
            ++found;
    }
    if (found != state.range(0) + 2) state.SkipWithError("the search missed entries");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindThroughWholeDirectory)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Gives the directory a new modification time, so that the next entry reads
// it from the host again.
void markChanged(const std::string& hostPath) {
    static long seconds = 1'000'000'000;
    const timespec times[2] = {{++seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, hostPath.c_str(), times, 0);
}

void enterChanged(benchmark::State& state, const std::string& dir) {
    const std::string host = tree().hostPath(dir);
    boot(true);
    std::int16_t box = kvis::kvListBox(220, 120, 0, 14, 14, 15, 0, 0, 0, "   ,");
    for (auto _ : state) {
        state.PauseTiming();
        markChanged(host);
        state.ResumeTiming();
        box = enterAndRedraw(dir, box);
    }
    if (listing::fileCount != 500) state.SkipWithError("the listing did not fill the file list");
}

void BM_EnterChangedDirectoryAndRedrawList(benchmark::State& state) {
    enterChanged(state, tree().directory(state.range(0)));
}
BENCHMARK(BM_EnterChangedDirectoryAndRedrawList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EnterChangedDirectoryOfLinksAndRedrawList(benchmark::State& state) {
    enterChanged(state, tree().links(state.range(0)));
}
BENCHMARK(BM_EnterChangedDirectoryOfLinksAndRedrawList)->Arg(10000)->Unit(benchmark::kMillisecond);

// What the host itself needs to list the directory: the yardstick.
void BM_BareReaddir(benchmark::State& state) {
    const std::string host = tree().hostPath(tree().directory(state.range(0)));
    long found = 0;
    for (auto _ : state) {
        found = 0;
        DIR* dir = opendir(host.c_str());
        while (const dirent* entry = readdir(dir)) {
            benchmark::DoNotOptimize(entry->d_name[0]);
            ++found;
        }
        closedir(dir);
    }
    if (found != state.range(0) + 2) state.SkipWithError("readdir missed entries");
}
BENCHMARK(BM_BareReaddir)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The yardstick of a first read: every name of the directory kept, as a
// program listing it would.
std::vector<std::string> readdirKeepingNames(const std::string& hostPath) {
    std::vector<std::string> names;
    DIR* dir = opendir(hostPath.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

// The first entry of a search through `dir`, read from the host anew.
bool firstEntryOfChanged(const std::string& dir, const std::string& host) {
    static std::uint8_t dta[43];
    markChanged(host);
    kvis::kvMachine().dos().changeDirectory(dir.c_str());
    kvis::kvMachine().dos().setDiskTransferArea(dta);
    const std::string pattern = dir + "\\*.*";
    const bool found = kvis::kvMachine().dos().findFirst(pattern.c_str(), 0x10) == 0;
    kvis::kvMachine().dos().changeDirectory("\\");
    return found;
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM).
long statusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kib = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') kib = std::atol(line + length + 1);
    std::fclose(status);
    return kib;
}

// How much more memory than before `work` the process needed at its peak,
// in a child process: the memory the parent freed is given back and the
// peak mark reset first, so that neither hides the growth.
template <typename Work>
long peakBytesOf(Work work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        malloc_trim(0);
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);  // resets the peak mark to what is resident now
            std::fclose(clear);
        }
        const long before = statusKiB("VmRSS");
        work();
        const long grown = (statusKiB("VmHWM") - before) * 1024;
        const ssize_t written = write(pipeEnds[1], &grown, sizeof grown);
        _exit(written == sizeof grown ? 0 : 1);
    }
    close(pipeEnds[1]);
    long grown = -1;
    if (child < 0 || read(pipeEnds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return grown;
}

void BM_FirstEntryOfChangedDirectory(benchmark::State& state) {
    const std::string dir = tree().directory(state.range(0));
    const std::string host = tree().hostPath(dir);
    boot(false);
    for (auto _ : state)
        if (!firstEntryOfChanged(dir, host)) state.SkipWithError("no first entry");
    state.counters["peak_bytes"] = static_cast<double>(peakBytesOf([&] { firstEntryOfChanged(dir, host); }));
}
BENCHMARK(BM_FirstEntryOfChangedDirectory)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_ReaddirKeepingNames(benchmark::State& state) {
    const std::string host = tree().hostPath(tree().directory(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<std::string> names = readdirKeepingNames(host);
        found = names.size();
        benchmark::DoNotOptimize(names.data());
    }
    if (found != static_cast<std::size_t>(state.range(0)) + 2) state.SkipWithError("readdir missed entries");
    state.counters["peak_bytes"] = static_cast<double>(peakBytesOf([&] {
        const std::vector<std::string> names = readdirKeepingNames(host);
        benchmark::DoNotOptimize(names.data());
    }));
}
BENCHMARK(BM_ReaddirKeepingNames)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
