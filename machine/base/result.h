// Result<T>: a value, or the reason it could not be had. The one way this
// code base says "this failed, and why" (DOS's own error codes aside, which
// are DOS's answers to the program, not failures of ours).
//
// A function that can fail returns `Result<T>`; it fails with
// `return Failure{"why, in words a user can read"};`. The caller asks
// `ok()` (or tests the result as a bool) and then takes `value()` or
// `error()`. Taking the value of a failure, or the error of a success, is a
// programming error and aborts. `Result<void>` carries only the outcome.
//
// The reason is for people. Where a caller must tell one failure from
// another, the failure says so by its `kind`, never by its words. A caller
// that only hands a failure on writes `KVIS_TRY(call());` or, for a value,
// `KVIS_TRY_ASSIGN(name, call());`.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace machine {

// What a caller may do about a failure, where it differs.
enum class FailureKind {
    Plain,
    // A setting the user gave cannot be used as it is (a scale that the
    // desktop cannot show): the run ends as a bad setting does.
    RefusedSetting,
    // The host took the window away (the connection lost, the window
    // destroyed), as opposed to a desktop that could not give one: the run
    // ends as a lost window does.
    WindowGone,
};

struct Failure {
    std::string reason;
    FailureKind kind = FailureKind::Plain;
};

namespace result_detail {
[[noreturn]] inline void misuse(const char* what) {
    std::fprintf(stderr, "kvis: internal error: %s\n", what);
    std::abort();
}
}  // namespace result_detail

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        if (!ok()) result_detail::misuse("value of a failed result");
        return std::get<0>(state_);
    }
    const T& value() const& {
        if (!ok()) result_detail::misuse("value of a failed result");
        return std::get<0>(state_);
    }
    T&& value() && {
        if (!ok()) result_detail::misuse("value of a failed result");
        return std::get<0>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return failure().reason; }
    const Failure& failure() const {
        if (ok()) result_detail::misuse("error of a successful result");
        return std::get<1>(state_);
    }

private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return failure().reason; }
    const Failure& failure() const {
        if (!failed_) result_detail::misuse("error of a successful result");
        return failure_;
    }

private:
    Failure failure_;
    bool failed_ = false;
};

}  // namespace machine

// Returns the failure of `expr`, a Result, from the function it is in.
#define KVIS_TRY(expr)                                             \
    do {                                                           \
        if (auto kvis_try_result_ = (expr); !kvis_try_result_)     \
            return ::machine::Failure{kvis_try_result_.failure()}; \
    } while (false)

// Declares `name` as the value of `expr`, a Result, or returns its failure
// from the function it is in.
#define KVIS_TRY_ASSIGN(name, expr)                                           \
    auto name##_result_ = (expr);                                             \
    if (!name##_result_) return ::machine::Failure{name##_result_.failure()}; \
    auto name = std::move(name##_result_).value()
