// Where a program started without KVIS_HOME looks for the driver's files:
// beside an installed bin/ (wherever that prefix was moved), the kit it was
// built against, the build tree, or the configured prefix; and, when none
// holds them, every place it looked in.
#include "machine/host/driver_home.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One row of the table: only the kit's home and the program's path vary, while the build tree, its
// data, the relative path and the configured prefix are the same for every row.
struct HomeCase {
    const char* what;
    // Empty when the program names no kit.
    std::string programHome;
    std::string executable;
    // The answer need not hold the files: /usr/local/share/kvis is absent from `holding`, so rows
    // expecting it check the fallback when every lookup fails.
    std::string expected;
};

TEST(DriverHome, TheFirstPlaceThatHoldsTheFilesWins) {
    // Directories that hold Cursor.f16 in this made-up file system.
    const std::set<std::string> holding = {"/kit/share/kvis", "/moved/prefix/share/kvis", "/src/data",
                                           "/work/build/inst/share/kvis"};
    // Rows that fit several places fix the order between them. /moved/prefix/bin/shop finds its
    // own ../share/kvis although the kit holds the files too; /work/build/demos/x has nothing
    // beside it, so the kit wins over /src/data.
    const HomeCase cases[] = {
        {"the kit a program was built against", "/kit/share/kvis", "/home/me/shop/build/shop",
         "/kit/share/kvis"},
        {"the kit first, even for a program in the build tree", "/kit/share/kvis", "/work/build/demos/x",
         "/kit/share/kvis"},
        {"a kit without the files is passed over", "/gone/share/kvis", "/work/build/demos/filepick",
         "/src/data"},
        {"a program in the build tree", "", "/work/build/demos/filepick", "/src/data"},
        {"a copy installed under the build tree uses its own files", "", "/work/build/inst/bin/filepick",
         "/work/build/inst/share/kvis"},
        {"a tree whose name only starts like the build tree's", "", "/work/build-asan/demos/filepick",
         "/usr/local/share/kvis"},
        {"an installed program in a moved prefix", "", "/moved/prefix/bin/iconshow",
         "/moved/prefix/share/kvis"},
        {"an installed program with no data beside it", "", "/opt/elsewhere/bin/iconshow",
         "/usr/local/share/kvis"},
        {"a program whose path is unknown", "", "", "/usr/local/share/kvis"},
        {"a program installed with its own copy, built against a kit", "/kit/share/kvis",
         "/moved/prefix/bin/shop", "/moved/prefix/share/kvis"},
        {"a moved kit: the program still names where the kit was", "/gone/share/kvis",
         "/home/me/shop/build/shop", "/gone/share/kvis"},
    };
    for (const auto& c : cases) {
        // Filled by position with strings throughout, so two swapped entries would still compile
        // and only change the results.
        machine::HomePlaces places{c.programHome, c.executable,    "/work/build",
                                   "/src/data",   "../share/kvis", "/usr/local/share/kvis"};
        const std::string home = machine::chooseHome(places, [&](const std::filesystem::path& dir) {
                                     // The lookup compares exact text:
                                     // /moved/prefix/bin/../share/kvis would not be found, so
                                     // chooseHome has to pass the path with its ".." already
                                     // resolved.
                                     return holding.count(dir.string()) > 0;
                                 }).home;
        EXPECT_EQ(home, c.expected) << c.what;
    }
}

TEST(DriverHome, NamesEveryPlaceLookedInInOrder) {
    const machine::HomePlaces places{"/gone/share/kvis", "/home/me/shop/build/shop",
                                     "/work/build",      "/src/data",
                                     "../share/kvis",    "/usr/local/share/kvis"};
    const auto nothingHolds = [](const std::filesystem::path&) { return false; };
    const auto choice = machine::chooseHome(places, nothingHolds);
    // With nothing found, the kit's home is the answer, ahead of the configured prefix, although
    // it was not the first place tried.
    EXPECT_EQ(choice.home, "/gone/share/kvis");
    // /src/data is not listed, because this executable lies outside /work/build.
    EXPECT_EQ(choice.searched, (std::vector<std::string>{"/home/me/shop/share/kvis", "/gone/share/kvis",
                                                         "/usr/local/share/kvis"}));
    // Found at once: only the place that held them was looked in.
    const auto found = machine::chooseHome(
        places, [](const std::filesystem::path& dir) { return dir == "/home/me/shop/share/kvis"; });
    EXPECT_EQ(found.searched, std::vector<std::string>{"/home/me/shop/share/kvis"});
}

}  // namespace
