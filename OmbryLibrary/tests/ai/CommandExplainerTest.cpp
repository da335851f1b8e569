/*
 * Checks how a command line is explained at a given position. tokenize cuts the line into words
 * with character ranges, command finds which command governs a word and what kind of word it is,
 * and flags breaks an option word into single flags. explain gives the combined answer, with the
 * summary and meanings taken from a man page that a callback supplies. The ExplainTest fixture
 * serves those pages from memory and counts the lookups. Large and malformed lines are tried as
 * well.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/CommandExplainer.h"

using OmbryLibrary::CommandExplainer;
using OmbryLibrary::ManPage;
using OmbryLibrary::ManPageSource;
using Token = CommandExplainer::Token;
using Kind = CommandExplainer::Kind;
using Explanation = CommandExplainer::Explanation;

namespace {

// Drops the ranges, for cases where only the words matter.
std::vector<std::string> textsOf(const std::vector<Token>& tokens) {
    std::vector<std::string> texts;
    for (const auto& token : tokens) texts.push_back(token.text);
    return texts;
}

TEST(CommandExplainerTest, TokenizeReadsQuotesEscapesAndSeparators) {
    struct Case {
        std::string line;
        std::vector<Token> tokens;
    };
    // Ranges are half open and cover the word as typed, with its quotes and backslashes, while the
    // text has them removed: the quoted a b has 3 characters but spans 5 to 10. Neighbouring
    // operator characters form one token, so ";|" stays together. An escaped operator is ordinary
    // text, a backslash inside single quotes stays, an open quote runs to the end of the line, and
    // an empty pair of quotes still makes a word.
    const std::vector<Case> cases{
        {"echo \"a b\" c", {{"echo", {0, 4}}, {"a b", {5, 10}}, {"c", {11, 12}}}},
        {"echo a\\ b", {{"echo", {0, 4}}, {"a b", {5, 9}}}},
        {"a&&b", {{"a", {0, 1}}, {"&&", {1, 3}}, {"b", {3, 4}}}},
        {"a;|b", {{"a", {0, 1}}, {";|", {1, 3}}, {"b", {3, 4}}}},
        {"a |& b;c", {{"a", {0, 1}}, {"|&", {2, 4}}, {"b", {5, 6}}, {";", {6, 7}}, {"c", {7, 8}}}},
        {"ab\\", {{"ab\\", {0, 3}}}},  // a trailing backslash stays
        {"echo 'it\\s' \"x'y\"", {{"echo", {0, 4}}, {"it\\s", {5, 11}}, {"x'y", {12, 17}}}},
        {"echo \"open ended", {{"echo", {0, 4}}, {"open ended", {5, 16}}}},
        {"'' x", {{"", {0, 2}}, {"x", {3, 4}}}},
        {"a\\|b \\;", {{"a|b", {0, 4}}, {";", {5, 7}}}},
        {" \t\n", {}},
        // Positions count characters: the flag emoji and the family are one character each.
        {"echo \U0001F1E9\U0001F1EA \U0001F468\u200D\U0001F469\u200D\U0001F467 -x",
         {{"echo", {0, 4}},
          {"\U0001F1E9\U0001F1EA", {5, 6}},
          {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {7, 8}},
          {"-x", {9, 11}}}},
        {"a\u00A0b\u3000c", {{"a", {0, 1}}, {"b", {2, 3}}, {"c", {4, 5}}}},  // Unicode white space
    };
    for (const auto& test : cases)
        EXPECT_EQ(CommandExplainer::tokenize(test.line), test.tokens) << test.line;
}

TEST(CommandExplainerTest, CommandLooksPastAssignmentsAndWrappers) {
    // index counts tokens, not characters. No answer means the word has nothing to explain.
    struct Case {
        std::string line;
        std::size_t index;
        std::optional<std::pair<std::string, Kind>> answer;
    };
    using Answer = std::pair<std::string, Kind>;
    // The tokens are sudo 0, -u 1, root 2, env 3, FOO=1 4, nice 5, -n 6, 5 7, ls 8 and -la 9.
    const std::string wrapped = "sudo -u root env FOO=1 nice -n 5 ls -la";
    // A wrapper is itself a command when it is the word asked about, but its options, their values
    // and the assignments give nothing. Words after the wrapped command belong to that command.
    // The search starts anew after a separator, so grep governs what follows the pipe. A lone "-"
    // or "--" is an argument, not a flag, and "=x" is a command because no name stands before the
    // equals sign. An index past the last token gives no answer.
    const std::vector<Case> cases{
        {wrapped, 8, Answer{"ls", Kind::command}},
        {wrapped, 9, Answer{"ls", Kind::flag}},
        {wrapped, 0, Answer{"sudo", Kind::command}},
        {wrapped, 3, Answer{"env", Kind::command}},
        {wrapped, 5, Answer{"nice", Kind::command}},
        {wrapped, 1, std::nullopt},  // -u
        {wrapped, 2, std::nullopt},  // root
        {wrapped, 4, std::nullopt},  // FOO=1
        {wrapped, 6, std::nullopt},  // -n
        {wrapped, 7, std::nullopt},  // 5
        {"FOO=1 BAR=2 make -j8", 2, Answer{"make", Kind::command}},
        {"FOO=1 BAR=2 make -j8", 3, Answer{"make", Kind::flag}},
        {"cat file | grep x", 3, Answer{"grep", Kind::command}},
        {"cat file | grep x", 2, std::nullopt},
        {"cat file | grep x", 1, Answer{"cat", Kind::argument}},
        {"a && b ; c |& d", 6, Answer{"d", Kind::command}},
        {"/usr/bin/grep -e - --", 0, Answer{"grep", Kind::command}},
        {"/usr/bin/grep -e - --", 1, Answer{"grep", Kind::flag}},
        {"/usr/bin/grep -e - --", 2, Answer{"grep", Kind::argument}},
        {"/usr/bin/grep -e - --", 3, Answer{"grep", Kind::argument}},
        {"./grep x", 0, Answer{"grep", Kind::command}},
        {"/usr/bin/sudo ls", 1,
         Answer{"sudo", Kind::argument}},  // a wrapper with a path is the command
        {"sudo", 0, Answer{"sudo", Kind::command}},
        {"sudo -u", 1, std::nullopt},
        {"time -p", 1, std::nullopt},
        {"a;|b", 2, Answer{"a", Kind::argument}},  // ";|" is no separator
        {"ls", 5, std::nullopt},
        {"=x ls", 0, Answer{"=x", Kind::command}},
    };
    for (const auto& test : cases) {
        const auto tokens = CommandExplainer::tokenize(test.line);
        EXPECT_EQ(CommandExplainer::command(test.index, tokens), test.answer)
            << test.line << " @" << test.index;
    }
}

TEST(CommandExplainerTest, FlagsSplitClustersUnlessThePageKnowsTheWholeFlag) {
    struct Case {
        std::string text;
        // std::less<> lets the set be searched with a string view without building a string first.
        std::set<std::string, std::less<>> known;
        std::vector<std::string> names;
    };
    // A long option ends at its first equals sign. A single dash is a cluster unless the page
    // lists the word whole: -name stays one flag for a page that knows it and becomes -n, -a, -m
    // and -e otherwise. A lone "-" and a word without a dash hold no flags.
    const std::vector<Case> cases{
        {"--color=auto", {}, {"--color"}},
        {"--", {}, {"--"}},
        {"--a=b=c", {}, {"--a"}},
        {"-la", {}, {"-l", "-a"}},
        {"-x9", {}, {"-x", "-9"}},
        {"-e", {}, {"-e"}},
        {"-name", {"-name"}, {"-name"}},
        {"-name", {}, {"-n", "-a", "-m", "-e"}},
        {"-", {}, {}},
        {"x", {}, {}},
        {"-\u00e9\u0301", {}, {"-\u00e9\u0301"}},  // two characters
    };
    for (const auto& test : cases)
        EXPECT_EQ(CommandExplainer::flags(test.text, test.known), test.names) << test.text;
}

// GoogleTest builds a new fixture for each test, so the pages and the counter start fresh.
class ExplainTest : public testing::Test {
  protected:
    // The ls page has three entries, one of them with two names; the git and sudo pages have a
    // summary but no options.
    std::map<std::string, ManPageSource::Page> pages{
        {"ls", std::make_shared<const ManPage>(
                   ManPage::parse("NAME\n   ls - list\n\n  -l  long.\n  -a, --all  all.\n"
                                  "  --color[=WHEN]  colour.\n"))},
        {"find", std::make_shared<const ManPage>(
                     ManPage::parse("NAME\n   find - search\n\n  -name pattern  base.\n"))},
        {"git",
         std::make_shared<const ManPage>(ManPage::parse("NAME\n   git - content tracker\n"))},
        {"sudo",
         std::make_shared<const ManPage>(ManPage::parse("NAME\n   sudo - run as another user\n"))},
    };
    // Lookups made by the latest call of explain, which sets it back to 0; read it before the next
    // call.
    int asked = 0;

    std::optional<Explanation> explain(const std::string& line, std::size_t position) {
        asked = 0;
        return CommandExplainer::explain(line, position,
                                         [&](const std::string& name) -> ManPageSource::Page {
                                             ++asked;
                                             // find, unlike operator[], adds no entry for an
                                             // unknown name, so a command without a page stays
                                             // without one. The null page returned below stands
                                             // for that.
                                             const auto found = pages.find(name);
                                             return found == pages.end() ? nullptr : found->second;
                                         });
    }
};

TEST_F(ExplainTest, ExplanationsTakeSummaryAndMeaningsFromThePage) {
    struct Case {
        std::string line;
        std::size_t position;
        std::optional<Explanation> explanation;
    };
    // Position 4 in "ls -la" falls inside the cluster, and the answer covers both of its flags. A
    // command or flag is explained even without a page, only with no summary or meaning, as for
    // grep. An argument needs a page for its command: the same /tmp/x is explained after ls but
    // not after rm. The pipe, a space between words and a position past the end give nothing.
    const std::vector<Case> cases{
        {"ls -la", 4,
         Explanation{"ls", "ls - list", Kind::flag, {{"-l", "long."}, {"-a", "all."}}}},
        {"ls -lz", 3,
         Explanation{"ls", "ls - list", Kind::flag, {{"-l", "long."}, {"-z", std::nullopt}}}},
        {"ls --color=auto", 6,
         Explanation{"ls", "ls - list", Kind::flag, {{"--color", "colour."}}}},
        {"git --no-pager log", 5,
         Explanation{"git", "git - content tracker", Kind::flag, {{"--no-pager", std::nullopt}}}},
        {"grep -e", 6, Explanation{"grep", std::nullopt, Kind::flag, {{"-e", std::nullopt}}}},
        {"find . -name x", 8,
         Explanation{"find", "find - search", Kind::flag, {{"-name", "base."}}}},
        {"cat file | ls", 11, Explanation{"ls", "ls - list", Kind::command, {}}},
        {"cat file | ls", 9, std::nullopt},
        {"ls  x", 2, std::nullopt},  // on a space
        {"ls x", 4, std::nullopt},   // past the end
        {"sudo -u root rm -rf /tmp/x", 9, std::nullopt},
        {"sudo -u root rm -rf /tmp/x", 21, std::nullopt},  // rm has no page here
        {"sudo -u root ls -rf /tmp/x", 21, Explanation{"ls", "ls - list", Kind::argument, {}}},
        {"sudo", 2, Explanation{"sudo", "sudo - run as another user", Kind::command, {}}},
        {"nopage", 0, Explanation{"nopage", std::nullopt, Kind::command, {}}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(explain(test.line, test.position), test.explanation)
            << test.line << " @" << test.position;
        // One explanation may ask for a page once at most, however many flags the word holds.
        EXPECT_LE(asked, 1) << test.line;
    }
    // Counts entries, not names: -a and --all share one, so the page gives 3. A command without a
    // page gives 0.
    EXPECT_EQ(explain("ls -l", 3)->optionCount, 3u);
    EXPECT_EQ(explain("grep", 0)->optionCount, 0u);
}

// Positions are characters: the hovered word after emoji is found by its character position.
TEST_F(ExplainTest, PositionsCountCharactersWithEmojiInTheLine) {
    // The family counts as one character at position 5, so the pipe is at 7, ls at 9 and -a at 12.
    // Counted in bytes, position 9 would still lie inside the emoji.
    const std::string line = "echo \U0001F468\u200D\U0001F469\u200D\U0001F467 | ls -a";
    EXPECT_EQ(explain(line, 9), (Explanation{"ls", "ls - list", Kind::command, {}}));
    EXPECT_EQ(explain(line, 7), std::nullopt);  // the pipe
    EXPECT_EQ(explain(line, 12), (Explanation{"ls", "ls - list", Kind::flag, {{"-a", "all."}}}));
    EXPECT_EQ(explain(line, 5), std::nullopt);  // an argument of echo, which has no page
}

// Hostile lines: unbalanced quotes, thousands of separators, control characters and long
// lines tokenize without trouble (and in linear time: the sizes here would take minutes if not).
TEST(CommandExplainerTest, HostileLinesTokenize) {
    // Each round adds a word and a separator, which gives 200,000 tokens. The last token is a
    // separator, so the last word sits at size - 2.
    std::string separators;
    for (int index = 0; index < 100'000; ++index) separators += "a;";
    const auto many = CommandExplainer::tokenize(separators);
    EXPECT_EQ(many.size(), 200'000u);
    EXPECT_EQ(CommandExplainer::command(many.size() - 2, many),
              (std::pair<std::string, Kind>{"a", Kind::command}));

    // The quotes form 150,000 empty pairs with no space between them, which join into a single
    // empty word.
    const std::string quotes(300'000, '"');
    EXPECT_EQ(textsOf(CommandExplainer::tokenize(quotes)), std::vector<std::string>{""});
    const std::string unbalanced = "echo '" + std::string(300'000, 'x');
    // The open quote takes in the rest of the line. The line is plain ASCII, so its size in bytes
    // equals its length in characters.
    EXPECT_EQ(CommandExplainer::tokenize(unbalanced).back().range.second, unbalanced.size());

    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // Control characters neither split words nor disappear; only the space divides this line.
    const std::string controls("a\x01\x02\x1b[31m\x7f b\0c", 13);
    EXPECT_EQ(textsOf(CommandExplainer::tokenize(controls)),
              (std::vector<std::string>{"a\x01\x02\x1b[31m\x7f", std::string("b\0c", 3)}));
    // Each of the two invalid bytes becomes one replacement character, and the word after them is
    // read normally.
    EXPECT_EQ(textsOf(CommandExplainer::tokenize("\xff\xfe ls")),
              (std::vector<std::string>{"\ufffd\ufffd", "ls"}));

    // 50,000 wrappers of three tokens each come before ls, and the search has to get past them all
    // to reach the last token.
    std::string wrappers;
    for (int index = 0; index < 50'000; ++index) wrappers += "sudo -u x ";
    const auto nested = CommandExplainer::tokenize(wrappers + "ls");
    EXPECT_EQ(CommandExplainer::command(nested.size() - 1, nested),
              (std::pair<std::string, Kind>{"ls", Kind::command}));
}

TEST(CommandExplainerTest, LastPathComponent) {
    // A slash at the end is ignored, so "dir/" gives "dir", while a path that is nothing but a
    // slash stays as it is.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/grep", "grep"}, {"./grep", "grep"}, {"grep", "grep"},
        {"dir/", "dir"},           {"/", "/"},         {"", ""}};
    for (const auto& [path, name] : cases)
        EXPECT_EQ(CommandExplainer::lastPathComponent(path), name) << path;
}

}  // namespace
