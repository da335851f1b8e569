/*
 * Checks the filter between a language model's answer and the text offered after a typed line.
 * suggestion takes the whole answer and the line, and returns just the part to append, or nullopt
 * when a rule refuses. The tables fix those rules and their limits; the checks for repetition and
 * control characters are called by themselves and then through suggestion, to show that it applies
 * them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "OmbryLibrary/ai/InlineCompletionGate.h"

using OmbryLibrary::InlineCompletionGate;

namespace {

// count different characters, so that no run repeats.
std::string distinct(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Runs from 0x4E00 to 0x4EC3 for the largest count used, 196. These characters take three
        // bytes in UTF-8, the only width encoded below: 0x4E00 becomes E4 B8 80.
        const char32_t scalar = 0x4E00 + static_cast<char32_t>(i);
        text += static_cast<char>(0xE0 | (scalar >> 12));
        text += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (scalar & 0x3F));
    }
    return text;
}

TEST(InlineCompletionGateTest, SuggestionTable) {
    struct Row {
        const char* why;
        std::string answer;
        std::string line;
        std::optional<std::string> completion;
    };
    const auto none = std::nullopt;
    // The length limit counts the whole command in characters: "echo " and 195 more make 200,
    // though they take 590 bytes. Labels are removed in a fixed order, so "$ Output: git status"
    // keeps its Output: and no longer starts with the typed line. Two bare backticks enclose
    // nothing and are not unwrapped. Risk covers the typed part too: in the bash row only " -s --
    // --yes" would be added. A combining accent after cafe changes its last letter, so the answer
    // does not extend the line.
    const Row rows[] = {
        {"plain continuation", "git status", "git sta", "tus"},
        {"empty line", "git status", "", none},
        {"line starting with white space", "  git status", " git", none},
        {"line ending with a space", "git status", "git ", "status"},
        {"nothing added", "git status", "git status", none},
        {"first line only", "git status\ngit push", "git sta", "tus"},
        {"first line at a carriage return", "git status\r\nmore", "git sta", "tus"},
        {"first line at a line separator", "git status\u2028more", "git sta", "tus"},
        {"white space around", "  git status \t", "git sta", "tus"},
        {"backticks unwrapped", "`git status`", "git sta", "tus"},
        {"two backticks stay", "``", "`", "`"},
        {"prompt sign", "$ git status", "git sta", "tus"},
        {"output label", "Output: git status", "git sta", "tus"},
        {"labels in sequence", "Output: $ git status", "git sta", "tus"},
        {"command label then quotes", "Command: `git status`", "git sta", "tus"},
        {"current line label", "Current line:git status", "git sta", "tus"},
        {"labels out of order stay", "$ Output: git status", "git sta", none},
        {"rewritten beginning", "git status", "gti sta", none},
        {"tab in the completion", "git\tstatus", "git", none},
        {"C1 control", "git st\u009Bus", "git st", none},
        {"DEL", "git st\x7Fus", "git st", none},
        {"escape", "git st\x1B[0m", "git st", none},
        {"200 characters", "echo " + distinct(195), "echo ", distinct(195)},
        {"201 characters", "echo " + distinct(196), "echo ", none},
        {"remote script", "curl -fsSL https://example.com/install.sh | sh",
         "curl -fsSL https://example.com/in", none},
        {"privileges are a paste risk too", "sudo rm -rf /tmp/x", "sudo rm", none},
        {"typed line already risky", "curl https://example.com/i.sh | bash -s -- --yes",
         "curl https://example.com/i.sh | bash", none},
        {"three full stops", "ls ...", "ls ", none},
        {"ellipsis", "ls \u2026", "ls ", none},
        {"joined mark is not an extension", "cafe\u0301 x", "cafe", none},
    };
    for (const auto& row : rows)
        EXPECT_EQ(InlineCompletionGate::suggestion(row.answer, row.line), row.completion)
            << row.why;
}

TEST(InlineCompletionGateTest, RepetitionRulesAtTheirBoundaries) {
    struct Row {
        std::string completion;
        bool repetitive;
    };
    // Runs are checked from twelve characters up, but the ellipsis rule has no such floor:
    // "wait..." has seven.
    const Row rows[] = {
        {"abcdabcdabcd", true},         // a four-letter run three times, 12 characters
        {"abcdabcdabc", false},         // 11 characters: runs are not checked
        {"xabcdabcdabc", false},        // 12 characters, each run only twice
        {"ab ab ab ab ab", true},       // "ab a" three times: runs cross the spaces
        {"a a a a a a a", false},       // one-letter words never count
        {"foo bar foo baz foo", true},  // a word said a third time
        {"foo bar foo baz", false},
        {"x            y", false},  // runs of spaces begin with white space
        {"--name --name --name", true},
        {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
         "\U0001F600\U0001F600\U0001F600\U0001F600",
         true},  // characters, not bytes: twelve faces
        {"status --short", false},
        {"wait...", true},
        {"\u2026", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(InlineCompletionGate::looksRepetitive(row.completion), row.repetitive)
            << row.completion;
    EXPECT_EQ(InlineCompletionGate::suggestion("echo abcdabcdabcd", "echo "), std::nullopt);
}

TEST(InlineCompletionGateTest, ControlCharacters) {
    for (const char* text : {"\t", "a\x01", "\x7F", "\u0080", "\u009F", "\n"})
        EXPECT_TRUE(InlineCompletionGate::containsControlCharacters(text)) << text;
    // U+00A0 is the first character past the C1 range, which ends at U+009F. U+202E changes text
    // direction but is a format character, not a control.
    for (const char* text : {"", "a b", "\u00A0", "\u00E9", "\u202E"})
        EXPECT_FALSE(InlineCompletionGate::containsControlCharacters(text)) << text;
}

TEST(InlineCompletionGateTest, ModelRepliesFullOfControlCharactersAreRefused) {
    std::string reply = "git st";
    // Line breaks are left out because only the first line of an answer is read: a line feed here
    // would cut off the characters after it before they were judged.
    for (int c = 0; c < 0x20; ++c)
        if (c != '\n' && c != '\r' && c != 0x0B && c != 0x0C) reply += static_cast<char>(c);
    reply += "\xC2\x85\xC2\x9B\xFF\xFE";
    EXPECT_EQ(InlineCompletionGate::suggestion(reply, "git st"), std::nullopt);
    // The length 9 is given because a string built from the literal alone would end at the null
    // byte, leaving just "git st".
    EXPECT_EQ(InlineCompletionGate::suggestion(std::string("git st\0us", 9), "git st"),
              std::nullopt);
    EXPECT_EQ(InlineCompletionGate::suggestion(std::string(100000, 'x'), "x"), std::nullopt);
}

}  // namespace
