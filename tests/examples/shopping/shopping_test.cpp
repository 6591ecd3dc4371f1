// The example program of examples/shopping, run headless through its own
// script as its README says: what it prints and its screen before Done.
#include <gtest/gtest.h>

#include <string>

#include "support/program_session.h"
#include "support/run_program.h"

namespace {

const std::string kExampleDir = std::string(KVIS_SOURCE_DIR) + "/examples/shopping";

// The script argument is the path of a script file, not its text. KVIS_HOME points at the source
// tree's data, and each test passes its own scratch directory as dir.
testing_support::ProgramRun runShopping(const std::filesystem::path& dir, const std::string& script) {
    return testing_support::runProgram("shopping",
                                       {{"KVIS_DISPLAY", "headless"},
                                        {"KVIS_SCRIPT", script},
                                        {"KVIS_HOME", std::string(KVIS_SOURCE_DIR) + "/data"}},
                                       dir, 60);
}

TEST(ShoppingExample, ItsScriptFillsTheBasketAndDonePrintsIt) {
    auto dir = testing_support::scratchDirectory("shopping-basket");
    const auto run = runShopping(dir, kExampleDir + "/basket.txt");
    // Stops here on a failed run, showing its error output, since the printed basket and the
    // picture mean nothing then.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Cheese\nApples\n");
    // The run itself has to leave basket.png in the scratch directory.
    program_tests::expectMatchesGolden(dir / "basket.png", "shopping_basket.png");
}

TEST(ShoppingExample, TheCloseBoxEndsItWithAnEmptyBasket) {
    auto dir = testing_support::scratchDirectory("shopping-close");
    // The script picks before it closes, so the empty output below holds even after a pick.
    const auto script = testing_support::writeScript(dir, "close.txt", "pick 220 160 1\nclose 140 80\n");
    const auto run = runShopping(dir, script.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
