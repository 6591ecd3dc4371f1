// KVIS_SPEED: instructions per millisecond, or max; anything else is refused
// with the one line that names the values it takes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "machine/host/settings.h"

namespace {

using namespace machine;

// Both ends of the range are tried with their neighbours: 1 and 10000000 are taken, 0 and 10000001
// refused. "max" is stored as 0, yet a typed "0" is an error, so the two cannot be confused.
TEST(SpeedSetting, TakesAWholeNumberOrMax) {
    struct Case {
        const char* value;      // null: not set
        int instructionsPerMs;  // -1: refused
    };
    const Case cases[] = {
        {nullptr, kDefaultInstructionsPerMs},
        {"max", 0},
        {"1", 1},
        {"4770", 4770},
        {"10000000", 10000000},
        {"0", -1},
        {"-5", -1},
        {"10000001", -1},
        {"fast", -1},
        {"MAX", -1},
        {"", -1},
        {"12 ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        std::map<std::string, std::string> env;
        if (c.value) env["KVIS_SPEED"] = c.value;
        // Stands in for the environment. The pointer returned belongs to a string in env, which
        // outlives the call.
        const auto parsed = parseSettings([&](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
        if (c.instructionsPerMs < 0) {
            ASSERT_FALSE(parsed);
            // c.value is not null here: the unset case expects the default speed and takes the
            // other branch.
            EXPECT_EQ(parsed.error(),
                      std::string("KVIS_SPEED=") + c.value +
                          " is not understood; KVIS_SPEED takes instructions per millisecond (1 to "
                          "10000000) or max");
        } else {
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed.value().instructionsPerMs, c.instructionsPerMs);
        }
    }
}

}  // namespace
