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
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
    BenchTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvis-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
    }
    ~BenchTree() {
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

}  // namespace

BENCHMARK_MAIN();
