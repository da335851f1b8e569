#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/paste/PasteCleaner.h"

namespace {

using OmbryLibrary::PasteCleaner::clean;
using OmbryLibrary::PasteCleaner::Fix;
using OmbryLibrary::PasteCleaner::fixName;
using OmbryLibrary::PasteCleaner::Result;

struct Case {
    std::string input;
    std::string cleaned;
    std::vector<Fix> fixes;
    std::string summary;
};

// The steps, each alone and together, with the summary the user reads.
TEST(PasteCleanerTest, StepsAndSummaries) {
    const std::vector<Case> cases = {
        {"", "", {}, ""},
        {"ls -la", "ls -la", {}, ""},
        {"ls\r\n",
         "ls",
         {Fix::lineEndings, Fix::trailingNewline},
         "Fixed Windows line endings and final line break"},
        {"a\rb", "a\nb", {Fix::lineEndings}, "Fixed Windows line endings"},
        {"echo \u201Chi\u201D", "echo \"hi\"", {Fix::smartQuotes}, "Fixed typographic quotes"},
        {"it\u2019s \u00ABx\u00BB \u2032\u2033",
         "it's \"x\" '\"",
         {Fix::smartQuotes},
         "Fixed typographic quotes"},
        {"ls \u2014all", "ls --all", {Fix::dashes}, "Fixed long dashes in options"},
        {"x=\u2013y", "x=--y", {Fix::dashes}, "Fixed long dashes in options"},
        {"\u2012v\n\u2015w", "--v\n--w", {Fix::dashes}, "Fixed long dashes in options"},
        {"a\u2014b", "a\u2014b", {}, ""},
        {"ls \u2014 1", "ls \u2014 1", {}, ""},
        {"$ git status", "git status", {Fix::promptMarkers}, "Fixed copied prompt markers"},
        {"  $ git status", "  $ git status", {}, ""},
        {"$git", "$git", {}, ""},
        {"$ $ x", "$ x", {Fix::promptMarkers}, "Fixed copied prompt markers"},
        {"% a\n\u276F b\n\u279C c", "a\nb\nc", {Fix::promptMarkers}, "Fixed copied prompt markers"},
        {"a\u00A0b\u2007c\u2009d\u200Ae\u202Ff\u3000g",
         "a b c d e f g",
         {Fix::invisibleSpaces},
         "Fixed invisible or non-breaking spaces"},
        {"a\u200Bb\u2060c\uFEFFd\u00ADe",
         "abcde",
         {Fix::invisibleSpaces},
         "Fixed invisible or non-breaking spaces"},
        {"a\u200Db", "ab", {Fix::invisibleSpaces}, "Fixed invisible or non-breaking spaces"},
        {"\u200C", "", {Fix::invisibleSpaces}, "Fixed invisible or non-breaking spaces"},
        // A joiner inside an emoji sequence stays; so do the wider spaces.
        {"\U0001F468\u200D\U0001F469", "\U0001F468\u200D\U0001F469", {}, ""},
        {"a\u2000b\u2008c", "a\u2000b\u2008c", {}, ""},
        {"a\n\n\n", "a", {Fix::trailingNewline}, "Fixed final line break"},
        // Each kind once, in step order, whatever the order in the text.
        {"$ echo \u201Cx\u201D \u2014v\u00A0y\r\n",
         "echo \"x\" --v y",
         {Fix::lineEndings, Fix::invisibleSpaces, Fix::smartQuotes, Fix::dashes, Fix::promptMarkers,
          Fix::trailingNewline},
         "Fixed Windows line endings, invisible or non-breaking spaces, typographic quotes, long "
         "dashes in options, copied prompt markers and final line break"},
        // Invalid UTF-8 reads as U+FFFD.
        {"a\xFF", "a\uFFFD", {}, ""},
    };
    for (const auto& c : cases) {
        const Result result = clean(c.input);
        EXPECT_EQ(result.text, c.cleaned) << c.input;
        EXPECT_EQ(result.fixes, c.fixes) << c.input;
        EXPECT_EQ(result.summary(), c.summary) << c.input;
        EXPECT_EQ(result.changed(), !c.fixes.empty()) << c.input;
    }
}

std::string repeated(std::string_view piece, std::size_t size) {
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size) text += piece;
    return text;
}

// Line endings of a long paste, mixed with lone CRs, in one pass (the figures are the
// benchmark's).
TEST(PasteCleanerTest, LongCRLFTextIsCleanedWhole) {
    const Result result = clean(repeated("ab\r\ncd\r", 4 << 20));
    EXPECT_EQ(result.text.size(), (4u << 20) / 7 * 6 + 5);
    EXPECT_EQ(result.text.find('\r'), std::string::npos);
    EXPECT_EQ(result.text.substr(0, 12), "ab\ncd\nab\ncd\n");
    EXPECT_EQ(result.fixes, (std::vector{Fix::lineEndings, Fix::trailingNewline}));
}

// Past the size limit the text is passed on as it is, without fixes.
TEST(PasteCleanerTest, TextPastTheLimitIsLeftAsItIs) {
    std::string text = repeated("x\r\n", OmbryLibrary::PasteCleaner::maximumBytes);
    text.resize(OmbryLibrary::PasteCleaner::maximumBytes + 1);
    const Result result = clean(text);
    EXPECT_FALSE(result.changed());
    EXPECT_TRUE(result.text == text);
}

TEST(PasteCleanerTest, FixNamesAreThePhrasesShown) {
    EXPECT_EQ(fixName(Fix::smartQuotes), "typographic quotes");
    EXPECT_EQ(fixName(Fix::dashes), "long dashes in options");
    EXPECT_EQ(fixName(Fix::invisibleSpaces), "invisible or non-breaking spaces");
    EXPECT_EQ(fixName(Fix::promptMarkers), "copied prompt markers");
    EXPECT_EQ(fixName(Fix::lineEndings), "Windows line endings");
    EXPECT_EQ(fixName(Fix::trailingNewline), "final line break");
}

}  // namespace
