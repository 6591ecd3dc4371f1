// Result<T>: a value or the reason, and misuse stopping the program.
#include "machine/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using machine::Failure;
using machine::Result;

// Both returns convert to Result<int>. The test is against 0 rather than 1 because -3 % 2 is -1,
// so negative odd numbers fail too.
Result<int> half(int n) {
    if (n % 2 != 0) return Failure{"odd number " + std::to_string(n)};
    return n / 2;
}

TEST(Result, CarriesTheValueOrTheReason) {
    auto good = half(8);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 4);
    auto bad = half(7);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "odd number 7");
}

TEST(Result, MovesAValueThatCannotBeCopied) {
    Result<std::unique_ptr<int>> made = std::make_unique<int>(5);
    // The move lets value() hand the pointer over, as a unique_ptr cannot be copied.
    std::unique_ptr<int> taken = std::move(made).value();
    EXPECT_EQ(*taken, 5);
}

TEST(Result, VoidResultsSayOnlyWhetherAndWhy) {
    Result<void> fine;
    EXPECT_TRUE(fine.ok());
    Result<void> broken = Failure{"disk full"};
    EXPECT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "disk full");
}

// Halves twice, handing any failure on unchanged.
Result<int> quarter(int n) {
    // On failure this returns from quarter at once; otherwise it declares h. quarter(6) gets h = 3
    // and fails in the second half with "odd number 3", while quarter(7) never reaches it.
    KVIS_TRY_ASSIGN(h, half(n));
    return half(h);
}

// Drops the halved value and carries a failure from a Result<int> into a Result<void>.
Result<void> checkEven(int n) {
    KVIS_TRY(half(n));
    return {};
}

// Uses a kind other than Plain, so a kind lost on the way through KVIS_TRY would show.
Result<void> refuse() {
    return Failure{"KVIS_SCALE=9 is too large", machine::FailureKind::RefusedSetting};
}

Result<void> refuseThroughTry() {
    KVIS_TRY(refuse());
    return {};
}

TEST(ResultTry, HandsTheFirstFailureOnWithItsReasonAndKind) {
    struct Case {
        int n;
        bool ok;
        int value;
        const char* reason;
    };
    const Case cases[] = {
        {8, true, 2, ""},
        {6, false, 0, "odd number 3"},
        {7, false, 0, "odd number 7"},
    };
    for (const Case& c : cases) {
        Result<int> r = quarter(c.n);
        ASSERT_EQ(r.ok(), c.ok) << c.n;
        if (c.ok)
            EXPECT_EQ(*r, c.value) << c.n;
        else
            EXPECT_EQ(r.error(), c.reason) << c.n;
        EXPECT_EQ(checkEven(c.n).ok(), c.n % 2 == 0) << c.n;
    }
    const Result<void> refused = refuseThroughTry();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().kind, machine::FailureKind::RefusedSetting);
    EXPECT_EQ(refused.error(), "KVIS_SCALE=9 is too large");
    // half gives only a reason, which leaves the kind at Plain.
    EXPECT_EQ(checkEven(3).failure().kind, machine::FailureKind::Plain);
}

// Each statement runs in a child process that must die with the given text on its error output.
TEST(ResultDeathTest, TakingTheWrongSideAborts) {
    EXPECT_DEATH({ (void)half(3).value(); }, "value of a failed result");
    EXPECT_DEATH({ (void)half(2).error(); }, "error of a successful result");
}

}  // namespace
