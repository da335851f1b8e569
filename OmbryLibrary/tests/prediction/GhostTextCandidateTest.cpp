#include <gtest/gtest.h>

#include "OmbryLibrary/prediction/GhostTextCandidate.h"

namespace OmbryLibrary {
namespace {

TEST(GhostTextCandidateTest, ChecksDecideWhetherARestIsShown) {
    const std::string longest =
        "echo " + std::string(GhostTextCandidate::maximumCommandBytes - 5, 'x');
    struct Case {
        std::string input;
        std::int64_t cursor;
        std::string command;
        std::optional<std::string> suffix;
    };
    const Case cases[] = {
        {"git st", 6, "git status", "atus"},
        {"git st", 3, "git status", std::nullopt},
        {" git", 4, " git status", std::nullopt},
        {"", 0, "git status", std::nullopt},
        {"echo", 4, longest, longest.substr(4)},
        {"echo", 4, longest + "y", std::nullopt},
        {"git status", 10, "git status", std::nullopt},
        {"git", 3, "git   ", std::nullopt},
        {"echo", 4, "echo a\nb", std::nullopt},
        {"echo", 4, "echo \x1b[31m", std::nullopt},
        {"echo", 4,
         "echo \xE2\x80\xAE"
         "abc",
         std::nullopt},                              // right-to-left override
        {"echo", 4, "echo \xC2\x85", std::nullopt},  // a C1 control
        {"curl", 4, "curl -H 'Authorization: Bearer abcdefghijklmnopqrstuvwxyz0123456789'",
         std::nullopt},
        {"e", 1, "e\xCC\x81 x", std::nullopt},  // inside a character
        {"Git", 3, "git status", std::nullopt},
        {"git", 3, "git \xC3\xA9t\xC3\xA9", " \xC3\xA9t\xC3\xA9"},
        // Typed text that is not clean gets nothing; a multi-line command's line feed is fine.
        {"git\xff", 4, "git\xff status", std::nullopt},
        {"echo \xE2\x80\xAE", 8,
         "echo \xE2\x80\xAE"
         "abc",
         std::nullopt},
        {"echo \x1b", 6,
         "echo \x1b"
         "abc",
         std::nullopt},
        {"echo a\n", 7, "echo a\nls -l", "ls -l"},
        {"echo\t", 5, "echo\tx", "x"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.command.substr(0, 40));
        const auto made = GhostTextCandidate::make(each.input, each.cursor, each.command);
        ASSERT_EQ(made.has_value(), each.suffix.has_value());
        if (made) {
            EXPECT_EQ(made->suffix, *each.suffix);
        }
    }
}

TEST(GhostTextCandidateTest, NextWordKeepsLeadingBlanks) {
    struct Case {
        const char* text;
        const char* word;
    };
    for (const Case& each :
         {Case{" --all files", " --all"}, Case{"status", "status"}, Case{"  ", "  "}, Case{"", ""},
          Case{"a\xE2\x80\x83"
               "b",
               "a"}}) {
        EXPECT_EQ(GhostTextCandidate::nextWord(each.text), each.word) << each.text;
    }
}

}  // namespace
}  // namespace OmbryLibrary
