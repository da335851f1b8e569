/*
 * Fixes the exact output of the tokenizer for given lines, without running a shell. A line goes
 * through tokenize, which yields tokens and the reasons why it cannot be fully read, and
 * simpleCommands then groups those tokens into commands with words, redirections and pipe links. A
 * table covers the first step, and separate tests cover the grouping and the byte positions of
 * tokens. Doubtful input still yields tokens, so callers have to look at the reasons as well.
 */
#include "OmbryLibrary/safety/ShellTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OmbryLibrary::ShellTokenizer;
using Token = ShellTokenizer::Token;

// Short builders keep the table readable. The flag of a word says that the shell would still
// expand it, so its text is not final.
Token w(std::string text, bool expands = false) { return Token::word(std::move(text), expands); }
Token c(std::string text) { return Token::control(std::move(text)); }
Token r(std::string text) { return Token::redirect(std::move(text)); }

// Empty reasons are a claim too: the line must then count as not opaque.
struct TokenCase {
    std::string line;
    std::vector<Token> tokens;
    std::vector<std::string> reasons;
};

class TokenizeTable : public testing::TestWithParam<TokenCase> {};

// Tokens and reasons are compared as whole lists, so an extra, missing or reordered entry fails.
TEST_P(TokenizeTable, GivesTokensAndReasons) {
    const auto& example = GetParam();
    const auto result = ShellTokenizer::tokenize(example.line);
    EXPECT_EQ(result.tokens, example.tokens) << example.line;
    EXPECT_EQ(result.opaqueReasons, example.reasons) << example.line;
    EXPECT_EQ(result.isOpaque(), !example.reasons.empty());
}

// Digits join a redirection only when they stand alone: 2>&1 gives the operator 2>& and the word
// 1, while a2>x keeps a2 as a word. Quotes decide expansion: $(date) is marked as expanding inside
// double quotes but is plain text inside single ones. A tilde counts at the start of a word, not
// in x=~/bin. An open quote keeps its text and adds a reason. A reason appears once, in order of
// first occurrence, so two process substitutions give one entry, and their contents are reduced to
// <().
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenizeTable,
    testing::Values(
        TokenCase{"ls -la | wc -l", {w("ls"), w("-la"), c("|"), w("wc"), w("-l")}, {}},
        TokenCase{"echo $(rm -rf /tmp/x)",
                  {w("echo"), w("$(rm -rf /tmp/x)", true)},
                  {"command substitution"}},
        TokenCase{"make 2>&1 | tee log",
                  {w("make"), r("2>&"), w("1"), c("|"), w("tee"), w("log")},
                  {}},
        TokenCase{"cat <<EOF", {w("cat"), r("<<"), w("EOF")}, {"here-document"}},
        TokenCase{"cat <<< x", {w("cat"), r("<<<"), w("x")}, {"here-document"}},
        TokenCase{"diff <(ls a) <(ls b)",
                  {w("diff"), w("<()"), w("<()")},
                  {"process substitution"}},
        TokenCase{"arr=(a b)", {w("arr=(a"), w("b"), c(")")}, {"array or substitution"}},
        TokenCase{"{ ls; }", {c("{"), w("ls"), c(";"), c("}")}, {}},
        TokenCase{"echo {a,b}", {w("echo"), w("{a,b}", true)}, {}},
        TokenCase{"x=~/bin", {w("x=~/bin")}, {}},
        TokenCase{"~/bin", {w("~/bin", true)}, {}},
        TokenCase{"*.tmp", {w("*.tmp", true)}, {}},
        TokenCase{"echo 'it''s'", {w("echo"), w("its")}, {}},
        TokenCase{"echo \"a\\\"b\"", {w("echo"), w("a\"b")}, {}},
        TokenCase{"echo 'abc", {w("echo"), w("abc")}, {"unbalanced quote"}},
        TokenCase{"echo \"", {w("echo"), w("")}, {"unbalanced quote"}},
        TokenCase{"echo \"ab", {w("echo"), w("ab")}, {"unbalanced quote"}},
        TokenCase{"ls \\", {w("ls"), w("")}, {}},
        TokenCase{"ls\\\n-l", {w("ls-l")}, {}},
        TokenCase{"# note", {}, {}},
        TokenCase{"a # note\nb", {w("a"), c("\n"), w("b")}, {}},
        TokenCase{"echo a#b", {w("echo"), w("a#b")}, {}},
        TokenCase{"a\r\nb", {w("a\r\nb")}, {"control or invisible characters"}},
        TokenCase{"echo '\u202E'", {w("echo"), w("\u202E")}, {"control or invisible characters"}},
        TokenCase{"\"\"", {w("")}, {}},
        TokenCase{"", {}, {}},
        TokenCase{"a && b || c; d & e |& f",
                  {w("a"), c("&&"), w("b"), c("||"), w("c"), c(";"), w("d"), c("&"), w("e"),
                   c("|&"), w("f")},
                  {}},
        TokenCase{"cmd &> out &>> log", {w("cmd"), r("&>"), w("out"), r("&>>"), w("log")}, {}},
        TokenCase{"cmd 1>&2 <&- >| f <> g 2>> h",
                  {w("cmd"), r("1>&"), w("2"), r("<&"), w("-"), r(">|"), w("f"), r("<>"),
                   w("g"), r("2>>"), w("h")},
                  {}},
        TokenCase{"cmd >&file", {w("cmd"), r(">"), c("&"), w("file")}, {}},
        TokenCase{"''>x", {w(""), r(">"), w("x")}, {}},
        TokenCase{"a2>x", {w("a2"), r(">"), w("x")}, {}},
        TokenCase{"echo $'x'", {w("echo"), w("$x", true)}, {"ANSI-C quoting"}},
        TokenCase{"echo `date` x", {w("echo"), w("`date`", true), w("x")},
                  {"command substitution"}},
        TokenCase{"echo `date", {w("echo"), w("`date", true)}, {"command substitution"}},
        TokenCase{"echo \"$(date)\"", {w("echo"), w("$(date)", true)},
                  {"command substitution"}},
        TokenCase{"echo '$(date)'", {w("echo"), w("$(date)")}, {}},
        TokenCase{"echo $((1+(2)))x y", {w("echo"), w("$((1+(2)))x", true), w("y")},
                  {"command substitution"}},
        TokenCase{"a{b c}", {w("a{b", true), w("c}")}, {}},
        TokenCase{"{x", {w("{x", true)}, {}},
        // A cluster with a combining mark is ordinary text, not a quote.
        TokenCase{"echo '\u0301x", {w("echo"), w("'\u0301x")}, {}},
        // Invalid UTF-8 is read as U+FFFD.
        TokenCase{"echo \xff", {w("echo"), w("\uFFFD")}, {}},
        TokenCase{"cat <(a) >(b)x", {w("cat"), w("<()"), w(">()x")},
                  {"process substitution"}},
        TokenCase{"\u0663>f", {r("\u0663>"), w("f")}, {}},
        TokenCase{"cat <<EOF $(x) 'y", {w("cat"), r("<<"), w("EOF"), w("$(x)", true), w("y")},
                  {"here-document", "command substitution", "unbalanced quote"}}));

// A link needs a pipe directly between two commands, and it is recorded on both sides: pipesTo on
// the left one, pipedFrom on the right one.
TEST(ShellTokenizerTest, SimpleCommandsLinkOnlyThroughPipes) {
    const auto commands =
        ShellTokenizer::simpleCommands(ShellTokenizer::tokenize("ls -la | wc -l").tokens);
    ASSERT_EQ(commands.size(), 2U);
    EXPECT_TRUE(commands[0].pipesTo);
    EXPECT_FALSE(commands[0].pipedFrom);
    EXPECT_TRUE(commands[1].pipedFrom);
    EXPECT_FALSE(commands[1].pipesTo);

    // The semicolon follows the pipe with no command between them, so b starts afresh and must not
    // be taken for a reader of a's output.
    const auto broken = ShellTokenizer::simpleCommands(ShellTokenizer::tokenize("a | ; b").tokens);
    ASSERT_EQ(broken.size(), 2U);
    EXPECT_FALSE(broken[1].pipedFrom);

    // The line break is a control token of its own and ends the link just as the semicolon does.
    const auto lineBreak =
        ShellTokenizer::simpleCommands(ShellTokenizer::tokenize("a |\nb").tokens);
    ASSERT_EQ(lineBreak.size(), 2U);
    EXPECT_FALSE(lineBreak[1].pipedFrom);
}

TEST(ShellTokenizerTest, RedirectionsTakeTheFollowingWordAsTarget) {
    const auto make =
        ShellTokenizer::simpleCommands(ShellTokenizer::tokenize("make 2>&1 | tee log").tokens);
    ASSERT_EQ(make.size(), 2U);
    // The 1 of 2>&1 is used up as the target, so it does not turn up as an argument of make.
    EXPECT_EQ(make[0].words, (std::vector<ShellTokenizer::Word>{{"make", false}}));
    EXPECT_EQ(make[0].redirects, (std::vector<ShellTokenizer::Redirect>{{"2>&", "1"}}));

    // With no word left, the redirection is kept with an empty target. Code that reads the target
    // has to test it first.
    const auto dangling = ShellTokenizer::simpleCommands(ShellTokenizer::tokenize("ls >").tokens);
    ASSERT_EQ(dangling.size(), 1U);
    EXPECT_EQ(dangling[0].redirects, (std::vector<ShellTokenizer::Redirect>{{">", std::nullopt}}));

    // A redirection without a command name still makes a command, so the first word may be read
    // only after checking that the list is not empty.
    const auto onlyRedirect = ShellTokenizer::simpleCommands(ShellTokenizer::tokenize("> f").tokens);
    ASSERT_EQ(onlyRedirect.size(), 1U);
    EXPECT_TRUE(onlyRedirect[0].words.empty());
}

}  // namespace

// Where each token was typed: a word with its quotes and escapes, an operator empty at the
// character that made it, in bytes of the line (a character of several bytes counts whole).
TEST(ShellTokenizerTest, SpansCoverEachWordAsTyped) {
    using Span = ShellTokenizer::Span;
    // Spans are half-open, start included and end excluded. In "make 2>&1 >log" the first operator
    // sits at 6, on the > and not on the digit at 5, and its target 1 covers 8 to 9. Quotes count:
    // g"t"i starts at 2 and ends at 7, although its text is only gti. In the accented line the
    // first word has three letters but five bytes. Comments and blanks get no span.
    const struct {
        std::string line;
        std::vector<Span> spans;
    } cases[] = {
        {"ls -la", {{0, 2}, {3, 6}}},
        {"  g\"t\"i  x", {{2, 7}, {9, 10}}},
        {"a&&'b c'|d\\ e", {{0, 1}, {1, 1}, {3, 8}, {8, 8}, {9, 13}}},
        {"make 2>&1 >log", {{0, 4}, {6, 6}, {8, 9}, {10, 10}, {11, 14}}},
        {"(gti)", {{0, 0}, {1, 4}, {4, 4}}},
        {"\u00e9t\u00e9 x\u0301y", {{0, 5}, {6, 10}}},
        {"echo # x", {{0, 4}}},
        {"a\\", {{0, 2}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto located = ShellTokenizer::tokenizeLocated(c.line);
        // Locating must not change the reading: both entry points have to agree on tokens and
        // reasons, or the spans would describe other tokens than the ones callers hold.
        EXPECT_EQ(located.result, ShellTokenizer::tokenize(c.line)) << c.line;
        EXPECT_EQ(located.spans, c.spans) << c.line;
    }
}
