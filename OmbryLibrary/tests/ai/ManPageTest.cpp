/*
 * Feeds text directly to the page parser and its helper functions, without starting any program.
 * Most tests are tables of input and expected result: parse() finds the NAME summary and the
 * option entries by indentation, shorten() makes an entry's summary from its details, and
 * expandingTabs() and indentation() provide the columns that the entry rules rest on. The last
 * test gives the parser very large and malformed pages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OmbryLibrary/ai/ManPage.h"

using OmbryLibrary::ManPage;
using Entry = ManPage::Entry;

namespace {

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t index = 0; index < times; ++index) text += piece;
    return text;
}

// An entry starts at a line indented by two or more spaces whose header contains a flag. The
// header ends at a gap of several spaces or at the line's end, and deeper lines supply the
// description.
TEST(ManPageTest, EntriesFollowTheIndentationRules) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
    };
    const std::string dot = "Include directory entries whose names begin with a dot (.).";
    // In the cases with several words, a flag begins with a dash at the start of a word and ends
    // before "=", so --color=auto gives --color, -x9 stays whole and a-b gives none. A header
    // without any description, like -q, is dropped. In "same indentation ends the entry", the line
    // "more" closes -a, so the deeper line after it is not added either.
    const std::vector<Case> cases{
        {"header and text on one line", "     -a      " + dot, {{"-a", {"-a"}, dot, dot}}},
        {"header continued deeper",
         "     -A num, --after-context=num\n             Print num lines\n             of trailing "
         "context.\n",
         {{"-A num, --after-context=num",
           {"-A", "--after-context"},
           "Print num lines of trailing context.",
           "Print num lines of trailing context."}}},
        {"blank lines between header and text",
         "       --all\n\n\n              do not ignore\n\n       -b  next",
         {{"--all", {"--all"}, "do not ignore", "do not ignore"}, {"-b", {"-b"}, "next", "next"}}},
        {"indented by one space", " -x  text", {}},
        {"indentation 0", "-x  text", {}},
        {"no description", "       -q\n\n       -r  runs", {{"-r", {"-r"}, "runs", "runs"}}},
        {"no flag in the header",
         "       - lone dash  text\n       -@  at sign",
         {{"-@", {"-@"}, "at sign", "at sign"}}},
        {"same indentation ends the entry",
         "    -a  first\n    more\n      deeper",
         {{"-a", {"-a"}, "first", "first"}}},
        {"a value of an option and other words",
         "  --color=auto, -x9, ls-like a-b  text",
         {{"--color=auto, -x9, ls-like a-b", {"--color", "-x9"}, "text", "text"}}},
        {"white space runs", "  -w  a\t b  \t c\n      d", {{"-w", {"-w"}, "a b c d", "a b c d"}}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ManPage::parse(test.text).entries(), test.entries) << test.name;
}

// The second -v repeats the header and flags of the first and is dropped, while "-v, --verbose"
// has other flags and stays. In the options map -v keeps the text of its first entry; --verbose
// first appears in the third line and takes its text from there.
TEST(ManPageTest, DuplicatesAreDroppedAndOptionsKeepTheFirstSummary) {
    const auto page = ManPage::parse(
        "  -v  first verbose.\n"
        "  -v  second verbose.\n"
        "  -v, --verbose  third verbose.\n");
    ASSERT_EQ(page.entries().size(), 2u);
    EXPECT_EQ(page.entries()[0].summary, "first verbose.");
    EXPECT_EQ(page.entries()[1].flags, (std::vector<std::string>{"-v", "--verbose"}));
    EXPECT_EQ(page.options().at("-v"), "first verbose.");
    EXPECT_EQ(page.options().at("--verbose"), "third verbose.");
}

// The cut starts above 220 characters, not above 217: the text of 219 letters and a full stop
// stays whole, while 230 characters become 217 and an ellipsis. The full stops in "1.2" and "(.)"
// end no sentence, as no space follows them.
TEST(ManPageTest, ShortenKeepsTwoSentencesOrCutsAt217Characters) {
    const std::string words300 = repeated("abcd ", 60);  // 300 characters, no sentence end
    const std::string words220 = repeated("x", 219) + ".";
    struct Case {
        std::string details, summary;
    };
    const std::vector<Case> cases{
        {words300, words300.substr(0, 217) + "\u2026"},
        {words220, words220},
        {"One. Two. Three.", "One. Two."},
        {"Version 1.2 and (.) stay. Next one. Gone.", "Version 1.2 and (.) stay. Next one."},
        {"  spaced \t out  ", "spaced out"},
        {repeated("\u00e9", 230), repeated("\u00e9", 217) + "\u2026"},  // counted in characters
        {"", ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ManPage::shorten(test.details), test.summary) << test.details;
}

// The summary is made of the indented lines below NAME, up to a blank line or a line that is not
// indented. Blank lines directly after the heading are skipped, and spaces around the heading do
// not matter. Text at the margin gives no summary.
TEST(ManPageTest, NameSummaryJoinsItsIndentedLines) {
    struct Case {
        std::string text;
        std::optional<std::string> summary;
    };
    const std::vector<Case> cases{
        {"NAME\n     ls - list\n     directory contents\n\nSYNOPSIS",
         "ls - list directory contents"},
        {"NAME\n\n     grep - print\nSYNOPSIS\n     other", "grep - print"},
        {"NAME\nls - list", std::nullopt},
        {"SYNOPSIS\n    ls", std::nullopt},
        {"  NAME  \n   a\n", "a"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ManPage::parse(test.text).summary(), test.summary) << test.text;
}

// After "a" the tab fills 7 columns up to column 8; after eight characters it fills 8, up to 16. A
// letter with a combining accent takes one column despite its several bytes. In the parsed line
// the tab becomes four spaces, enough of a gap to end the header.
TEST(ManPageTest, TabsExpandToTheNextMultipleOfEight) {
    EXPECT_EQ(ManPage::expandingTabs("a\tb"), "a       b");
    EXPECT_EQ(ManPage::expandingTabs("12345678\tb"), "12345678        b");
    EXPECT_EQ(ManPage::expandingTabs("\u00e9\u0301\tb"), "\u00e9\u0301       b");  // one character
    EXPECT_EQ(ManPage::parse("  -t\tone").entries().front().details, "one");
}

// A leading tab counts as 0, so tabs have to be expanded before a line is measured.
TEST(ManPageTest, IndentationCountsSpacesOnly) {
    EXPECT_EQ(ManPage::indentation("     -a"), 5u);
    EXPECT_EQ(ManPage::indentation("\t-a"), 0u);
    EXPECT_EQ(ManPage::indentation("   "), 3u);
}

TEST(ManPageTest, PageMadeFromSummaryAndOptionsHasNoEntries) {
    const ManPage page("ls - list", {{"-l", "long"}});
    EXPECT_EQ(page.summary(), "ls - list");
    EXPECT_EQ(page.options().at("-l"), "long");
    EXPECT_TRUE(page.entries().empty());
    EXPECT_EQ(ManPage::parse(""), ManPage());
}

// Hostile pages: all of these must parse (under the sanitizers too) and keep what is readable.
TEST(ManPageTest, HostilePagesParse) {
    // The description has a million characters and no sentence end, so the summary is cut; its
    // size is in bytes, 217 letters and 3 for the ellipsis in UTF-8.
    const std::string megabyteLine = "  -m  " + repeated("word ", 200'000);
    const auto wide = ManPage::parse(megabyteLine);
    ASSERT_EQ(wide.entries().size(), 1u);
    EXPECT_EQ(wide.entries()[0].summary.size(), 217u + 3u);

    // A megabyte header with no gap: every option name in it, and a description below.
    const auto longHeader = ManPage::parse("  -" + repeated("a -b ", 200'000) + "\n     text");
    ASSERT_EQ(longHeader.entries().size(), 1u);
    // Flags repeated within one header are all kept; dropping duplicates concerns whole entries.
    EXPECT_EQ(longHeader.entries()[0].flags.size(), 200'001u);  // -a, then -b each time

    std::string many = "NAME\n   many - options\n";
    for (int index = 0; index < 5000; ++index)
        many += "  --option-" + std::to_string(index) + "  does " + std::to_string(index) + ".\n";
    const auto thousands = ManPage::parse(many);
    EXPECT_EQ(thousands.entries().size(), 5000u);
    EXPECT_EQ(thousands.options().at("--option-4999"), "does 4999.");

    // The bytes ff and fe become one replacement character each. c3 announces a second byte that
    // does not follow, so it alone is replaced and the "(" after it survives.
    const std::string invalid = "NAME\n   bad \xff\xfe - x\n\n  -z  \xc3\x28 broken\n";
    const auto replaced = ManPage::parse(invalid);
    EXPECT_EQ(replaced.summary(), "bad \ufffd\ufffd - x");
    ASSERT_EQ(replaced.entries().size(), 1u);
    EXPECT_EQ(replaced.entries()[0].details, "\ufffd( broken");

    // The explicit length carries the text past its NULs. 26 stops just before the final newline,
    // so the last entry ends with the text itself.
    const std::string nuls("NAME\n   n\0l - x\n\n  -n  a\0b\n", 26);
    const auto withNul = ManPage::parse(nuls);
    EXPECT_EQ(withNul.summary(), std::string("n\0l - x", 7));
    EXPECT_EQ(withNul.entries().size(), 1u);

    // Nothing usable comes from tabs alone, from dashes without a name, or from a header followed
    // by 50,000 blank lines and no description.
    EXPECT_FALSE(ManPage::parse(repeated("\t", 100'000)).summary());
    EXPECT_TRUE(ManPage::parse(repeated("  -", 100'000)).entries().empty());
    EXPECT_TRUE(
        ManPage::parse(repeated("  -a\n", 1) + repeated("      \n", 50'000)).entries().empty());
}

}  // namespace
