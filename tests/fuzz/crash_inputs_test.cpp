// The kept crash inputs of the fuzz harnesses: tests/fixtures/crashes/ holds
// one folder per harness, named as the harness's input type (pictures/ for
// fuzz_pictures), and every file there goes through everything that harness
// feeds. A new harness adds its folder and its row in kHarnesses.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "driver/pictures/bmp_decoder.h"
#include "driver/pictures/ico_decoder.h"
#include "driver/pictures/png_decoder.h"
#include "fuzz/fuzz_checks.h"

namespace {

namespace fs = std::filesystem;
namespace images = driver::images;

using Bytes = std::vector<std::uint8_t>;

const fs::path kCrashes = fs::path(KVIS_SOURCE_DIR) / "tests" / "fixtures" / "crashes";

// A decoder's answer must be a failure that says why, or a whole picture.
void expectFailureOrPicture(const machine::Result<images::Picture>& result, const std::string& what) {
    if (!result.ok()) {
        EXPECT_FALSE(result.error().empty()) << what << ": a failure without a reason";
        return;
    }
    const images::Picture& picture = result.value();
    EXPECT_GT(picture.width, 0) << what;
    EXPECT_GT(picture.height, 0) << what;
    EXPECT_EQ(picture.argb.size(),
              static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        << what;
}

// Every picture decoder, with its full limits and with the harness's small ones.
void runPictureDecoders(const Bytes& bytes, const std::string& name) {
    const images::PictureLimits limitSets[] = {{}, {2048, 1 << 20}};
    for (const auto& limits : limitSets) {
        const std::string at = name + " (limits " + std::to_string(limits.maxSide) + ")";
        expectFailureOrPicture(images::decodeBmp(bytes, limits), "bmp " + at);
        expectFailureOrPicture(images::decodeIco(bytes, 32, limits), "ico 32 " + at);
        expectFailureOrPicture(images::decodeIco(bytes, 16, limits), "ico 16 " + at);
        expectFailureOrPicture(images::decodePng(bytes, limits), "png " + at);
    }
}

// A check of fuzz_checks.h, as its harness runs it.
template <std::string (*check)(fuzz_checks::Bytes)>
void runCheck(const Bytes& bytes, const std::string& name) {
    EXPECT_EQ(check(bytes), "") << name;
}

struct Harness {
    const char* folder;
    std::function<void(const Bytes&, const std::string&)> run;
};

const Harness kHarnesses[] = {
    {"pictures", runPictureDecoders},
    {"script", runCheck<fuzz_checks::checkScript>},
    {"settings", runCheck<fuzz_checks::checkSettings>},
    {"cursor", runCheck<fuzz_checks::checkCursorFile>},
    {"list_text", runCheck<fuzz_checks::checkListText>},
    {"short_names", runCheck<fuzz_checks::checkShortNames>},
};

Bytes readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CrashInputs, EveryKeptInputGivesAFailureOrAPicture) {
    for (const Harness& harness : kHarnesses) {
        const fs::path folder = kCrashes / harness.folder;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        int inputs = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            harness.run(readAll(entry.path()),
                        std::string(harness.folder) + "/" + entry.path().filename().string());
            ++inputs;
        }
        EXPECT_GT(inputs, 0) << folder << " keeps no input";
    }
}

// A folder without a harness here would be kept but never run.
TEST(CrashInputs, EveryFolderHasItsHarness) {
    std::set<std::string> known;
    for (const Harness& harness : kHarnesses) known.insert(harness.folder);
    for (const auto& entry : fs::directory_iterator(kCrashes)) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(known.count(entry.path().filename().string()))
            << entry.path() << " has no row in kHarnesses";
    }
}

}  // namespace
