// URLs found in a row's text: what the pattern takes, how the end is trimmed, and which columns
// the link covers.
#include <gtest/gtest.h>

#include "TermEngine/links/LinkDetector.h"

namespace {

using TermEngine::RowTextColumns;
using TermEngine::TerminalLink;

// One column per code unit.
RowTextColumns plainRow(std::u16string text) {
    RowTextColumns row{std::move(text), {}};
    for (std::size_t i = 0; i < row.text.size(); ++i)
        row.columns.push_back(static_cast<std::int64_t>(i));
    return row;
}

struct Case {
    std::u16string text;
    std::int64_t column;
    std::optional<std::string> url;  // none: no link covers the column
    std::int64_t startCol = 0;
    std::int64_t endCol = 0;
};

TEST(LinkDetector, MatchesAndTrimsTheWayTextIsWritten) {
    const Case cases[] = {
        {u"see https://example.com/a_(b). now", 6, "https://example.com/a_(b)", 4, 28},
        {u"(see https://example.com/x) ok", 10, "https://example.com/x", 5, 25},
        {u"[https://example.com/x] ok", 3, "https://example.com/x", 1, 21},
        {u"https://example.com/x[1] ok", 0, "https://example.com/x[1]", 0, 23},
        {u"at https://example.com/x,. end", 3, "https://example.com/x", 3, 23},
        {u"go ftp://host/f?!'\" x", 4, "ftp://host/f", 3, 14},
        {u"mail mailto:someone@example.com: please", 6, "mailto:someone@example.com", 5, 30},
        {u"git://h/r ssh://u@h/p sftp://h file:///tmp/x", 12, "ssh://u@h/p", 10, 20},
        // The column must lie inside the trimmed link.
        {u"https://example.com/x. next", 21, std::nullopt},
        // No "://" (other than mailto:), unknown schemes, and stops at quoting characters.
        {u"https:example.com", 2, std::nullopt},
        {u"gopher://example.com", 10, std::nullopt},
        {u"x <http://a.b/c> y", 8, "http://a.b/c", 3, 14},
        {u"'http://a.b/c{d}'", 5, "http://a.b/c", 1, 12},
        // A match trimmed short of the column does not cover it; a later one still counts.
        {u"http://... http://b.c/", 12, "http://b.c/", 11, 21},
    };
    for (const Case& c : cases) {
        const std::optional<TerminalLink> link =
            TermEngine::LinkDetector::linkAt(plainRow(c.text), c.column, 7);
        const std::string label(c.text.begin(), c.text.end());
        ASSERT_EQ(link.has_value(), c.url.has_value()) << label;
        if (!link) continue;
        EXPECT_EQ(*link, (TerminalLink{*c.url, 7, c.startCol, c.endCol, false})) << label;
    }
}

TEST(LinkDetector, TrimsOnlyWhatTheRulesDrop) {
    EXPECT_EQ(TermEngine::LinkDetector::trimmedLength(u"a.,;:!?'\""), 1);
    EXPECT_EQ(TermEngine::LinkDetector::trimmedLength(u"a(b))"), 5);
    EXPECT_EQ(TermEngine::LinkDetector::trimmedLength(u"ab)]"), 2);
    EXPECT_EQ(TermEngine::LinkDetector::trimmedLength(u"...."), 0);
}

TEST(LinkDetector, HostileRowsStayBoundedAndTextual) {
    // A row-long URL of 65,535 columns with characters of every kind a program might print.
    std::u16string text = u"https://";
    while (text.size() < 65'535) text += u"a$(touch$IFS/tmp/x);%00\u00e9\U0001F600";
    text.resize(65'535);
    const std::optional<TerminalLink> link =
        TermEngine::LinkDetector::linkAt(plainRow(text), 40'000, 0);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->startCol, 0);
    EXPECT_LE(link->endCol, 65'534);
    // Lone surrogates read as text, not as a crash.
    std::u16string broken = u"http://a/";
    broken.push_back(char16_t{0xD800});
    broken += u"b";
    EXPECT_TRUE(TermEngine::LinkDetector::linkAt(plainRow(broken), 2, 0).has_value());
}

}  // namespace
