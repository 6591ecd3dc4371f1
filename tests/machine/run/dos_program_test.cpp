// A program from a host path: its folder as drive C unless drives are
// mapped, and its arguments as the command tail DOS has room for.
#include "machine/run/dos_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace machine;
namespace fs = std::filesystem;

// Each argument is preceded by one space, and the tail may hold 126 characters: with its length
// byte and closing carriage return that fills the 128 bytes DOS sets aside. One argument of 125
// makes 126 and fits; 62 and 63 make 1 + 62 + 1 + 63 = 127 and do not.
TEST(DosProgram, TheArgumentsBecomeTheCommandTailWhileTheyFit) {
    struct Case {
        std::vector<std::string> arguments;
        // Empty optional when the arguments do not fit: they are refused as a whole, not cut
        // short. No arguments give an empty tail, which is a valid answer.
        std::optional<std::string> tail;
    };
    const Case cases[] = {
        {{}, ""},
        {{"a"}, " a"},
        {{"/X", "B c"}, " /X B c"},
        {{std::string(125, 'x')}, " " + std::string(125, 'x')},
        {{std::string(126, 'x')}, std::nullopt},
        {{std::string(62, 'x'), std::string(62, 'y')},
         " " + std::string(62, 'x') + " " + std::string(62, 'y')},
        {{std::string(62, 'x'), std::string(63, 'y')}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        EXPECT_EQ(commandTail(c.arguments), c.tail);
    }
}

TEST(DosProgram, ItsFolderIsDriveCUnlessDrivesAreMapped) {
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kvis-dos-program-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "P.COM") << "x";
    Settings plain;
    // The detour through ".." shows that the drive's folder is compared in its resolved form.
    const auto found = programSettings(plain, (dir / "sub" / ".." / "sub" / "P.COM").string());
    ASSERT_TRUE(found) << found.error();
    ASSERT_EQ(found.value().drives.size(), 1u);
    EXPECT_EQ(found.value().drives[0].letter, 'C');
    EXPECT_EQ(fs::path(found.value().drives[0].hostDirectory), fs::canonical(dir / "sub"));

    // The program lies in sub, yet no drive C is added beside the mapped D.
    Settings mapped;
    mapped.drives.push_back({'D', dir.string()});
    const auto kept = programSettings(mapped, (dir / "sub" / "P.COM").string());
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept.value().drives.size(), 1u);
    EXPECT_EQ(kept.value().drives[0].letter, 'D') << "mapped drives are the user's";

    const auto missing = programSettings(plain, (dir / "NONE.COM").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (dir / "NONE.COM").string() + ": No such file or directory");
    fs::remove_all(dir);
}

}  // namespace
