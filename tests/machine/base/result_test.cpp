// Result<T>: a value or the reason, and misuse stopping the program.
#include "machine/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using machine::Failure;
using machine::Result;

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

TEST(ResultDeathTest, TakingTheWrongSideAborts) {
    EXPECT_DEATH({ (void)half(3).value(); }, "value of a failed result");
    EXPECT_DEATH({ (void)half(2).error(); }, "error of a successful result");
}

}  // namespace
