// The rules for commands that enter from outside, in the order they are tested.
#include <gtest/gtest.h>

#include "OmbryLibrary/library/CommandHandoff.h"

namespace OmbryLibrary {
namespace {

using Case = CommandHandoff::Failure::Case;

TEST(CommandHandoff, ReturnsTheCommandUnchanged) {
    EXPECT_EQ(CommandHandoff::validated("  ls -la  "), "  ls -la  ");
    EXPECT_EQ(CommandHandoff::validated("echo \u200e\u200f"), "echo \u200e\u200f");
}

TEST(CommandHandoff, RefusesInOrder) {
    const struct {
        std::string command;
        Case expected;
    } cases[] = {
        {"", Case::invalid},
        {" \t\u00a0\u3000", Case::invalid},
        {"ls \xff", Case::invalid},
        {"\t" + std::string(4096, 'x'), Case::tooLong},
        {std::string(4096, 'x') + "\n", Case::tooLong},
        {"ls\n", Case::controls},
        {"ls\r", Case::controls},
        {"ls\x7f", Case::controls},
        {"ls \u0085", Case::controls},
        {"ls \u2028", Case::controls},
        {"ls \u202a", Case::controls},
        {"ls \u2069", Case::controls},
        {"export AWS_SECRET_ACCESS_KEY=abcd\n", Case::controls},
        {"export AWS_SECRET_ACCESS_KEY=abcd", Case::secret},
    };
    for (const auto& c : cases) {
        try {
            (void)CommandHandoff::validated(c.command);
            ADD_FAILURE() << "accepted: " << c.command;
        } catch (const CommandHandoff::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), c.expected) << c.command;
        }
    }
    EXPECT_EQ(CommandHandoff::validated(std::string(4096, 'x')).size(), 4096u);
}

}  // namespace
}  // namespace OmbryLibrary
