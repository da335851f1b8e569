#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/ai/CommandModelContext.h"
#include "OmbryLibrary/ai/ModelText.h"
#include "privacy/redaction/Redactor.h"

using OmbryLibrary::CommandModelContext;
using Recent = CommandModelContext::Recent;

namespace {

bool nothing(std::string_view) {
    return false;
}

TEST(CommandModelContextTest, BareContextHasTheDirectoryAndTheCurrentLine) {
    const CommandModelContext context{"project", std::nullopt, {}, std::nullopt, "git st"};
    EXPECT_EQ(context.promptText(nothing), "Directory: project\n\nCurrent line: git st");
}

TEST(CommandModelContextTest, AllPartsInOrderWithExitSuffixes) {
    const CommandModelContext context{
        "~/src",
        "main",
        {{"make", 0}, {"make test", 2}, {"ls", std::nullopt}, {"false", -1}},
        "error: one\n\n\nerror: two\n",
        "make"};
    EXPECT_EQ(
        context.promptText(nothing),
        "Directory: ~/src\n\nGit branch: main\n\nRecent commands:\n$ make\n$ make test  (exit "
        "2)\n$ ls\n$ false  (exit -1)\n\nLast error output:\nerror: one\nerror: two\n\nCurrent "
        "line: make");
}

TEST(CommandModelContextTest, LeadingSpaceAndRejectedCommandsAreSkippedAfterChoosingFive) {
    // Six commands; the last five are all rejected or typed with a leading space, so the first,
    // although it would pass, is not among the five considered.
    const CommandModelContext context{
        "d",
        std::nullopt,
        {{"ok", 0}, {" secret", 0}, {"bad 1", 0}, {"bad 2", 0}, {"bad 3", 0}, {"bad 4", 0}},
        std::nullopt,
        ""};
    std::vector<std::string> asked;
    const auto rejectBad = [&](std::string_view text) {
        asked.emplace_back(text);
        return text.starts_with("bad");
    };
    EXPECT_EQ(context.promptText(rejectBad), "Directory: d\n\nCurrent line: ");
    // The leading-space command never reaches the test; the directory never does.
    EXPECT_EQ(asked, (std::vector<std::string>{"bad 1", "bad 2", "bad 3", "bad 4", ""}));
}

TEST(CommandModelContextTest, SecretsRejectedByTheDetectorNeverAppear) {
    const std::string token = "ghp_" + std::string(36, 'a');
    const CommandModelContext context{
        "d", token, {{"export GITHUB_TOKEN=" + token, 0}, {"ls", 0}}, "bad token " + token, token};
    const auto containsSecret = [](std::string_view text) {
        return TermPrivacy::Redactor::containsSecrets(text);
    };
    const auto text = context.promptText(containsSecret);
    EXPECT_EQ(text, "Directory: d\n\nRecent commands:\n$ ls\n\nCurrent line: ");
}

TEST(CommandModelContextTest, ErrorLinesCountOnlyTheFirstEightNonEmpty) {
    std::string output;
    for (int i = 1; i <= 8; ++i) output += "noise " + std::to_string(i) + "\n\n";
    output += "the real cause\n";
    const CommandModelContext context{"d", std::nullopt, {}, output, ""};
    const auto text = context.promptText(nothing);
    EXPECT_NE(text.find("noise 8"), std::string::npos);
    EXPECT_EQ(text.find("the real cause"), std::string::npos);

    const CommandModelContext rejected{"d", std::nullopt, {}, "a\nb", ""};
    EXPECT_EQ(rejected.promptText([](std::string_view t) { return t == "a" || t == "b"; }),
              "Directory: d\n\nCurrent line: ");
}

TEST(CommandModelContextTest, PrintableFormDropsC0ButKeepsLineFeedDelAndC1) {
    EXPECT_EQ(CommandModelContext::printable("a\tb\x1b[0m\nc\x7f\u0085\r\x01"),
              "ab[0m\nc\x7f\u0085");
    const CommandModelContext context{"d\tir", std::nullopt, {{"ls\t-l", 0}}, std::nullopt, "x\ny"};
    EXPECT_EQ(context.promptText(nothing),
              "Directory: dir\n\nRecent commands:\n$ ls-l\n\nCurrent line: x\ny");
}

TEST(CommandModelContextTest, CarriageReturnLineFeedIsOneCharacterAndNoSplitPoint) {
    const CommandModelContext context{"d", std::nullopt, {}, "one\r\ntwo\nthree", ""};
    EXPECT_EQ(context.promptText(nothing),
              "Directory: d\n\nLast error output:\none\ntwo\nthree\n\nCurrent line: ");
    std::vector<std::string> asked;
    (void)context.promptText([&](std::string_view t) {
        asked.emplace_back(t);
        return false;
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"one\r\ntwo", "three", ""}));
}

TEST(CommandModelContextTest, LongTextKeepsItsLastCharactersWithoutSplittingOne) {
    // "Directory: " + name + "\n\nCurrent line: " is 11 + n + 16 characters.
    const std::string name(1201 - 27, 'x');
    const CommandModelContext context{name, std::nullopt, {}, std::nullopt, ""};
    const auto text = context.promptText(nothing);
    EXPECT_EQ(text, "irectory: " + name + "\n\nCurrent line: ");
    EXPECT_EQ(OmbryLibrary::ModelText::characterCount(text), 1200u);

    // The cut falls inside a run of family emoji (several scalars, many bytes each): only whole
    // characters are kept.
    std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    std::string line;
    for (int i = 0; i < 1300; ++i) line += family;
    const CommandModelContext emoji{"d", std::nullopt, {}, std::nullopt, line};
    const auto cut = emoji.promptText(nothing);
    EXPECT_EQ(OmbryLibrary::ModelText::characterCount(cut), 1200u);
    EXPECT_EQ(cut.size(), 1200 * family.size());
    EXPECT_TRUE(cut.starts_with(family));
}

}  // namespace
