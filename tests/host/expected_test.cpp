// TRY across error types: the sign-in's typed errors travel through it as the plain text errors do,
// and a mapped TRY turns one kind into another without unwrapping by hand.

#include "common/expected.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fv {
namespace {

struct Refusal {
    enum class Kind { Rejected, Transient };
    Kind kind;
    std::string message;
};

using Refused = std::expected<int, Refusal>;

Refused answer(bool ok, Refusal::Kind kind = Refusal::Kind::Rejected) {
    if (!ok) return std::unexpected(Refusal{kind, "no"});
    return 7;
}

// Typed error in, the same typed error out.
Refused doubled(bool ok) {
    return TRY(answer(ok, Refusal::Kind::Transient)) * 2;
}

// Text in, typed error out.
std::expected<std::string, Refusal> named(Result<std::string> text) {
    auto value = TRY(std::move(text), [](std::string error) { return Refusal{Refusal::Kind::Transient, error}; });
    return "name: " + value;
}

// Typed error in, text out.
Result<int> said(bool ok) {
    return TRY(answer(ok), [](Refusal error) { return "refused: " + error.message; }) + 1;
}

// A value that can only move, and a Status of a typed error.
std::expected<std::unique_ptr<int>, Refusal> owned(bool ok) {
    auto p = std::make_unique<int>(TRY(answer(ok)));
    return p;
}

std::expected<void, Refusal> checked(bool ok) {
    std::expected<void, Refusal> step =
        ok ? std::expected<void, Refusal>{} : std::unexpected(Refusal{Refusal::Kind::Rejected, "x"});
    TRY(std::move(step));
    return {};
}

TEST(Try, PassesTheValueOnAndTheErrorBackWhateverItsType) {
    EXPECT_EQ(doubled(true).value(), 14);
    ASSERT_FALSE(doubled(false));
    EXPECT_EQ(doubled(false).error().kind, Refusal::Kind::Transient);
    EXPECT_EQ(doubled(false).error().message, "no");

    EXPECT_EQ(named(std::string("a")).value(), "name: a");
    ASSERT_FALSE(named(fail("gone")));
    EXPECT_EQ(named(fail("gone")).error().message, "gone");

    EXPECT_EQ(said(true).value(), 8);
    EXPECT_EQ(said(false).error(), "refused: no");

    EXPECT_EQ(*owned(true).value(), 7);
    EXPECT_FALSE(owned(false));

    EXPECT_TRUE(checked(true));
    EXPECT_EQ(checked(false).error().message, "x");
}

}  // namespace
}  // namespace fv
