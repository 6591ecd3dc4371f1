// The kit for DOS programs as a user meets it: the example copied into an
// empty folder builds with its Makefile, told where the staged kit (kvis.h
// and libkvis.a only) is, and the program it makes is a DOS program: under
// DOSBox, with no driver, it says so and ends with exit code 1; under
// `kvis run`, headless with its script, it shows its window, takes the OK
// press and says so, with exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dos/dosbox_run.h"

namespace {

using namespace dos_tests;

TEST(DosKit, TheExampleBuildsWithItsMakefileAndRunsUnderDos) {
    if (dosBuildDir().empty()) GTEST_SKIP() << "bcc was not found at configure time: no DOS kit";
    if (!haveDosbox()) GTEST_SKIP() << "dosbox is not installed (tools/setup.sh installs it)";
    const fs::path kit = dosBuildDir() / "kit";
    const auto folder = testing_support::scratchDirectory("dos-kit-example");
    for (const char* file : {"hello.c", "hello.txt", "Makefile"})
        fs::copy_file(kit / "example" / file, folder / file);
    const std::string make = "make -s -C '" + folder.string() + "' KVIS_DOS='" + kit.string() + "' >'" +
                             (folder / "make.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << testing_support::readWholeFile(folder / "make.log");
    ASSERT_TRUE(fs::exists(folder / "HELLO.COM"));
    fs::remove(folder / "make.log");
    ASSERT_TRUE(runDosbox(folder, {"HELLO.COM > OUT.TXT", "if errorlevel 1 echo one > EXIT1.TXT"}));
    EXPECT_EQ(dosOutput(folder, "OUT.TXT"), "K_VIS is not installed\n");
    EXPECT_TRUE(fs::exists(folder / "EXIT1.TXT")) << "exit code not 1";

    if (!fs::exists(testing_support::binaryPath("kvis"))) GTEST_SKIP() << "the runner kvis is not built";
    const auto run = testing_support::runProgram("kvis",
                                                 {{"KVIS_DISPLAY", "headless"},
                                                  {"KVIS_SCRIPT", (folder / "hello.txt").string()},
                                                  {"KVIS_DRIVES", "<unset>"},
                                                  {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"}},
                                                 folder, 60, {}, {"run", (folder / "HELLO.COM").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "OK pressed\n");
    EXPECT_TRUE(fs::exists(folder / "hello.png"));
}

}  // namespace
