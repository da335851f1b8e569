// The shell lexer's spans, case by case.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "OmbryLibrary/library/ShellHighlighter.h"

namespace OmbryLibrary {

void PrintTo(const ShellHighlighter::Span& span, std::ostream* out) {
    *out << "{" << span.location << "," << span.length << "," << int(span.kind) << "}";
}

namespace {

using Kind = ShellHighlighter::Kind;
using Span = ShellHighlighter::Span;

constexpr Kind command = Kind::command;
constexpr Kind flag = Kind::flag;
constexpr Kind string = Kind::string;
constexpr Kind variable = Kind::variable;
constexpr Kind op = Kind::op;
constexpr Kind comment = Kind::comment;

TEST(ShellHighlighter, SpansTable) {
    const struct {
        std::u16string text;
        std::vector<Span> expected;
    } cases[] = {
        {u"", {}},
        {u"ls foo -l \"a b\" # note",
         {{0, 2, command}, {7, 2, flag}, {10, 5, string}, {16, 6, comment}}},
        {u"sudo -u root x -v", {{0, 4, command}, {5, 2, command}, {15, 2, flag}}},
        {u"A=1 B=2 make -j", {{8, 4, command}, {13, 2, flag}}},
        {u"cat f | grep $X && wc > out",
         {{0, 3, command},
          {6, 1, op},
          {8, 4, command},
          {13, 2, variable},
          {16, 2, op},
          {19, 2, command},
          {22, 1, op}}},
        {u"echo a#b #c", {{0, 4, command}, {9, 2, comment}}},
        {u"echo 'a''b'", {{0, 4, command}, {5, 3, string}, {8, 3, string}}},
        {u"echo \"a\\\"b\" x", {{0, 4, command}, {5, 6, string}}},
        {u"echo \"abc", {{0, 4, command}, {5, 4, string}}},
        {u"echo ${HOME", {{0, 4, command}, {5, 6, variable}}},
        {u"echo $?", {{0, 4, command}, {5, 1, variable}}},
        {u"echo $1a", {{0, 4, command}, {5, 3, variable}}},
        {u"$X -v", {{0, 2, variable}, {3, 2, command}}},
        {u"((", {{0, 1, op}, {1, 1, op}}},
        {u"ls >>out", {{0, 2, command}, {3, 2, op}}},
        {u"x # c\\\ny", {{0, 1, command}, {2, 4, comment}}},
        {u"x # c\ny", {{0, 1, command}, {2, 3, comment}, {6, 1, command}}},
        {u"a\\ b -c", {{0, 4, command}, {5, 2, flag}}},
        {u"echo \U0001F600 -x", {{0, 4, command}, {8, 2, flag}}},
        {u"echo \U0001F600\"s\"", {{0, 4, command}, {7, 3, string}}},
        {u"\\", {{0, 1, command}}},
        {u"$", {{0, 1, variable}}},
        {u"$\U0001F600", {{0, 1, variable}, {1, 2, command}}},
        {u"echo ${A}b", {{0, 4, command}, {5, 4, variable}}},
        {u"env FOO=1 ls", {{0, 3, command}, {10, 2, command}}},
        {u"a;b\nc", {{0, 1, command}, {1, 1, op}, {2, 1, command}, {4, 1, command}}},
        {u"a \\\nb", {{0, 1, command}}},
        {u"cat <in x", {{0, 3, command}, {4, 1, op}}},
        {u"#x\nls", {{0, 2, comment}, {3, 2, command}}},
        {u"ls\v-x", {{0, 5, command}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShellHighlighter::spans(c.text), c.expected)
            << "case of length " << c.text.size();
    }
}

TEST(ShellHighlighter, HostileUnitsAlwaysGiveOrderedSpansInsideTheText) {
    std::u16string text;
    for (char16_t unit : {u'"', u'\'', u'\\', u'$', u'{', u'}', u'#', u'|', u'<', u'(', u'\n', u' ',
                          u'a', u'-', u'=', char16_t(0xD800), char16_t(0xDC00), u'\0'}) {
        for (int repeat = 0; repeat < 3; ++repeat) text.push_back(unit);
    }
    for (std::size_t start = 0; start < text.size(); ++start) {
        const auto view = std::u16string_view(text).substr(start);
        std::int64_t previousEnd = 0;
        for (const auto& span : ShellHighlighter::spans(view)) {
            EXPECT_GE(span.location, previousEnd);
            EXPECT_GT(span.length, 0);
            previousEnd = span.location + span.length;
            EXPECT_LE(previousEnd, std::int64_t(view.size()));
        }
    }
}

// The whole text's spans cut at its line breaks (the breaks themselves dropped).
std::vector<Span> cutAtLineBreaks(std::u16string_view text, const std::vector<Span>& spans) {
    std::vector<Span> pieces;
    for (const auto& span : spans) {
        std::int64_t from = span.location;
        const std::int64_t end = span.location + span.length;
        while (from < end) {
            const auto lineEnd = std::min<std::int64_t>(
                end, std::int64_t(std::min(text.find(u'\n', std::size_t(from)), text.size())));
            if (lineEnd > from) pieces.push_back({from, lineEnd - from, span.kind});
            from = lineEnd + 1;
        }
    }
    return pieces;
}

// The spans of every line lexed on its own from the state of the line before, in whole-text
// locations; the state goes through its integer form as a block state would.
std::vector<Span> lineByLine(std::u16string_view text) {
    std::vector<Span> spans;
    int blockState = -1;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        auto state = ShellHighlighter::LineState::decoded(blockState);
        for (auto span : ShellHighlighter::lineSpans(text.substr(start, end - start), state)) {
            span.location += std::int64_t(start);
            spans.push_back(span);
        }
        EXPECT_EQ(ShellHighlighter::LineState::decoded(state.encoded()), state);
        blockState = state.encoded();
        if (end == text.size()) return spans;
        start = end + 1;
    }
}

TEST(ShellHighlighter, LineByLineEqualsTheWholeTextCutAtLineBreaks) {
    const std::u16string scripts[] = {
        u"#!/bin/sh\nset -eu\nfor f in *.txt; do\n    echo \"$f\" >> log\ndone\n",
        u"echo 'one\ntwo' next\nls\n",
        u"printf \"a\\\nb $X\" -v\nrm -f x\n",
        u"echo ${HOME\n}/x && make\n",
        u"sudo \\\n  make -j4 install\nA=1 \\\n  cc -O2\n",
        u"cmd --fla\\\ng arg\nnext\n",
        u"# comment ending in \\\nnot-a-command\nls\n",
        u"ls |\n  wc -l\n\n\ncat <<EOF\nbody\nEOF\n",
        u"x\\",
        u"\"",
    };
    for (const auto& script : scripts)
        EXPECT_EQ(lineByLine(script), cutAtLineBreaks(script, ShellHighlighter::spans(script)))
            << "script of length " << script.size();

    // Random texts of the units that open, close and escape things. Without "=", a word broken
    // by a backslash-newline is of the same kind on both sides of the break.
    const std::u16string_view alphabet = u"ab -$'\"{}#;|&<>()\\\n\t";
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text(random() % 40, u' ');
        for (auto& unit : text) unit = alphabet[random() % alphabet.size()];
        EXPECT_EQ(lineByLine(text), cutAtLineBreaks(text, ShellHighlighter::spans(text)))
            << "round " << round;
    }
}

}  // namespace
}  // namespace OmbryLibrary
