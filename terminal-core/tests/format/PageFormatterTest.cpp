// The page traversal with its three formats, fed through the real byte stream; and the cell map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/PageFormatter.h"
#include "page/Page.h"
#include "support/FormatTestSupport.h"

namespace zaririrovi::testing {
namespace {

// Feeds escape sequences into a small terminal and compares the formatted text with exact expected
// strings. A table of cases goes through exportTerminal, while the tests of ranges, carried state
// and cell maps call PageFormatter::format on the first page through formatFirstPage. Blanks and
// line breaks are held back until text follows them, and what is still owed at the end comes back
// as a TrailingState that a later call can take in. Several tests depend on exact column
// positions, so terminal sizes and inputs must be changed together.
struct Case {
    const char* name;
    std::string input;
    ExportOptions options;
    std::string expected;
    // The soft wrap cases narrow this to 5, so that "abc" and two spaces fill the first row and
    // "def" lands on the second.
    uint16_t cols = 10;
};

// The defaults are plain text with trim on and unwrap off, as the table's own results show.
const ExportOptions plain{};
// The values after the format are unwrap, trim, the mask of extra terminal state and the
// selection. The mask is 0 in these sets, so the expected strings hold page content only.
const ExportOptions plainUntrimmed{FormatKind::plain, false, false, 0, {}};
const ExportOptions plainUnwrapped{FormatKind::plain, true, true, 0, {}};
// In VT output a new style starts with a reset followed by all its attributes, and lines end in a
// carriage return and newline. Five blue cells without text become a background colour, \x1b[5X to
// erase in that colour, and \x1b[5C, because erasing does not move the cursor.
const ExportOptions vt{FormatKind::vt, false, true, 0, {}};
const ExportOptions vtUnwrapped{FormatKind::vt, true, true, 0, {}};
// Spans and links must close in reverse order of opening. When bold ends while a link opened
// inside it goes on, the link is closed, then the span, and the link is opened again for the
// remaining text.
const ExportOptions html{FormatKind::html, false, true, 0, {}};

// A macro and not a constant, so that it joins with the string literals next to it.
#define HTML_OPEN "<div style=\"font-family: monospace; white-space: pre;\">"

// The table is built on the first call and then shared by reference.
const std::vector<Case>& cases() {
    // Some literals are split in two, as in "\x8c" "e". A hex escape takes in all hex digits that
    // follow, so an unsplit "\x8ce" would be read as one number.
    static const std::vector<Case> all = {
        {"blanks between text become spaces", "a\x1b[3Cb", plain, "a   b"},
        {"trim off keeps written spaces", "ab  ", plainUntrimmed, "ab  "},
        {"trim on drops trailing spaces", "ab  ", plain, "ab"},
        {"blank rows between text", "x\r\n\r\n\r\ny", plain, "x\n\n\ny"},
        {"blank rows at the end are not written", "x\r\n\r\n", plain, "x"},
        {"soft wrap joined with unwrap", "abc  def", plainUnwrapped, "abc  def", 5},
        {"soft wrap kept without unwrap", "abc  def", plain, "abc\ndef", 5},
        {"wide and combining characters", "\xe4\xb8\x96\xe7\x95\x8c" "e\xcc\x81", plain,
         "\xe4\xb8\x96\xe7\x95\x8c" "e\xcc\x81"},
        {"html escapes", "a<b&\"c'd", html, HTML_OPEN "a&lt;b&amp;&quot;c&#39;d</div>"},
        {"html references above ASCII", "\xc3\xa9", html, HTML_OPEN "&#233;</div>"},
        {"html bold palette span", "\x1b[1;31mhi", html,
         HTML_OPEN "<div style=\"display: inline;color: var(--vt-palette-1);font-weight: "
                   "bold;\">hi</div></div>"},
        {"html rgb and decorations", "\x1b[38;2;205;0;0;4:2;9mw", html,
         HTML_OPEN "<div style=\"display: inline;color: rgb(205, 0, 0);text-decoration-line: "
                   "underline line-through;text-decoration-style: double;\">w</div></div>"},
        {"html span closed before each line break", "\x1b[1ma\r\nb", html,
         HTML_OPEN "<div style=\"display: inline;font-weight: bold;\">a</div>\n"
                   "<div style=\"display: inline;font-weight: bold;\">b</div></div>"},
        {"html link bytes above ASCII percent-encoded",
         "\x1b]8;;https://x/\xc3\xa9?a=1&b=\"\x1b\\go\x1b]8;;\x1b\\", html,
         HTML_OPEN "<a href=\"https://x/%C3%A9?a=1&amp;b=&quot;\">go</a></div>"},
        {"html link of another scheme has no anchor",
         "\x1b]8;;javascript:alert(1)\x1b\\go\x1b]8;;\x1b\\", html, HTML_OPEN "go</div>"},
        {"html link and span stay nested", "\x1b]8;;http://a\x1b\\x\x1b[1my\x1b[0mz", html,
         HTML_OPEN "<a href=\"http://a\">x<div style=\"display: inline;font-weight: bold;\">y"
                   "</div>z</a></div>"},
        {"html span and link stay nested", "\x1b[1mx\x1b]8;;http://a\x1b\\y\x1b[0mz", html,
         HTML_OPEN "<div style=\"display: inline;font-weight: bold;\">x<a href=\"http://a\">y"
                   "</a></div><a href=\"http://a\">z</a></div>"},
        {"vt cursor forward for blanks", "a\x1b[3Cb", vt, "a\x1b[3Cb"},
        {"vt bold then plain", "\x1b[1mx\x1b[0m\r\ny", vt, "\x1b[0m\x1b[1mx\x1b[0m\r\ny"},
        {"vt palette colour", "\x1b[31mx", vt, "\x1b[0m\x1b[38;5;1mx\x1b[0m"},
        {"vt rgb colour", "\x1b[38;2;1;2;3mx", vt, "\x1b[0m\x1b[38;2;1;2;3mx\x1b[0m"},
        {"vt curly underline colour", "\x1b[4:3;58;5;1mx", vt,
         "\x1b[0m\x1b[4:3m\x1b[58;5;1mx\x1b[0m"},
        {"vt colour cells as erase runs", "\x1b[44m\x1b[5X", vt,
         "\x1b[0m\x1b[48;5;4m\x1b[5X\x1b[5C\x1b[0m"},
        {"vt link", "\x1b]8;;http://a\x1b\\go\x1b]8;;\x1b\\", vt,
         "\x1b]8;;http://a\x1b\\go\x1b]8;;\x1b\\"},
        {"vt explicit link id", "\x1b]8;id=k;http://a\x1b\\g\x1b]8;id=m;http://b\x1b\\o", vt,
         "\x1b]8;id=k;http://a\x1b\\g\x1b]8;id=m;http://b\x1b\\o\x1b]8;;\x1b\\"},
        {"an empty page still gets the wrapper", "", html, HTML_OPEN "</div>"},
    };
    return all;
}

TEST(PageFormatterTest, FormatsTableOfScreens) {
    for (const Case& c : cases()) {
        // Four rows are enough for the tallest case, which puts its y on the fourth row, so
        // nothing scrolls off.
        StreamTerminal t(c.cols, 4);
        t.feed(c.input);
        EXPECT_EQ(exportTerminal(t.terminal, c.options), c.expected) << c.name;
    }
}

TEST(PageFormatterTest, VtWritesBlanksCarriedFromWrappedRowAsSpaces) {
    StreamTerminal t(4, 3);
    // The cursor skips x 2, X fills x 3 and "cd" wraps to row 1, which marks row 0 as
    // soft-wrapped. Clearing X then leaves two blanks at the end of a wrapped row. They must be
    // written as spaces, since cursor forward stops at the last column and would not carry "cd" to
    // the next row.
    t.feed("\x1b[1mab\x1b[0m\x1b[CXcd");
    t.screen().activeRow(0).cells()[3] = Cell{};  // row 0: bold a b, two blanks, soft-wrapped
    EXPECT_EQ(exportTerminal(t.terminal, vtUnwrapped), "\x1b[0m\x1b[1mab\x1b[0m  cd");
    // Without unwrap a line break ends the row, so the two blanks before it are dropped.
    EXPECT_EQ(exportTerminal(t.terminal, vt), "\x1b[0m\x1b[1mab\x1b[0m\r\ncd");
}

// Formats the first page of the active screen with the given options.
struct PageRun {
    std::string text;
    Result<TrailingState> state = TrailingState{};
};
// Takes the options by value and sets the page itself, so callers only fill in the range, format
// and state. The text is returned even when formatting fails, so check the state where that
// matters.
PageRun formatFirstPage(StreamTerminal& t, PageFormatterOptions options) {
    options.page = &t.screen().pages().first()->access();
    StringSink sink;
    PageRun run;
    run.state = PageFormatter::format(options, sink);
    run.text = sink.text;
    return run;
}

TEST(PageFormatterTest, TrailingStateCarriesOwedBreaksAndBlanks) {
    StreamTerminal t(3, 4);
    t.feed("x\r\n   ");  // a last row of three spaces: content with trim on, blanks owed
    PageFormatterOptions options;
    // The end row is inclusive: 1 covers rows 0 and 1.
    options.endY = 1;
    PageRun run = formatFirstPage(t, options);
    ASSERT_TRUE(run.state);
    EXPECT_EQ(run.text, "x\n");
    // The break after x is already written because the row of spaces counts as content. That row's
    // own break and its three spaces are still owed, which gives 1 row and 3 blanks.
    EXPECT_EQ(*run.state, (TrailingState{1, 3}));

    options.head.format = FormatKind::html;
    options.endY = 3;
    run = formatFirstPage(t, options);
    EXPECT_EQ(*run.state, (TrailingState{2, 0}));  // spaces are text in HTML; rows L - 1

    // A trailing state in is used only from (0, 0).
    options = PageFormatterOptions{};
    // Two breaks owed by an earlier page come out before the x, since this run starts at the first
    // cell.
    options.trailingIn = TrailingState{2, 0};
    run = formatFirstPage(t, options);
    EXPECT_EQ(run.text, "\n\nx\n");
    // The incoming state stays set, but this run begins at (1, 0).
    options.startX = 1;
    run = formatFirstPage(t, options);
    EXPECT_EQ(run.text.substr(0, 1), "\n");  // row 1 of spaces, after x's row was skipped
}

TEST(PageFormatterTest, EmptyRangesWriteNothing) {
    StreamTerminal t(10, 4);
    t.feed("abc");
    const TrailingState in{3, 2};
    // An end left as nullopt sets no limit of its own on the range.
    struct Range {
        uint16_t startX, startY;
        std::optional<uint16_t> endX, endY;
    };
    // In turn: a start column equal to the width, a start row equal to the height, a start row
    // below the end row, and a start column past the end column on the same row.
    const Range ranges[] = {{10, 0, {}, {}}, {0, 4, {}, {}}, {0, 2, {}, 1}, {5, 0, 2, 0}};
    for (const Range& r : ranges) {
        PageFormatterOptions options;
        // HTML puts a wrapper even around an empty screen, so empty text here shows that not even
        // the wrapper is written for such a range.
        options.head.format = FormatKind::html;
        options.trailingIn = in;
        options.startX = r.startX;
        options.startY = r.startY;
        options.endX = r.endX;
        options.endY = r.endY;
        const PageRun run = formatFirstPage(t, options);
        EXPECT_EQ(run.text, "");
        // An incoming state is handed on only by a range that starts at (0, 0). From other starts
        // an empty range owes nothing.
        const TrailingState expected = r.startX == 0 && r.startY == 0 ? in : TrailingState{};
        EXPECT_EQ(*run.state, expected);
    }
}

TEST(PageFormatterTest, RangeStartsOnWideCharacterOrSkipsSpacerHead) {
    StreamTerminal t(5, 3);
    // Row 0 holds a, b, the wide character at x 2 and 3, and z at x 4. On row 1 only x 4 is left
    // after "abcd", too narrow for the wide character, so it moves to row 2.
    t.feed("ab\xe4\xb8\x96z\r\nabcd\xe4\xb8\x96");  // row 1 ends in a spacer head
    PageFormatterOptions options;
    options.startX = 3;  // the spacer tail of row 0
    options.endY = 0;
    // Starting on the second half steps back to x 2, so the character is written whole and not
    // lost.
    EXPECT_EQ(formatFirstPage(t, options).text, "\xe4\xb8\x96z");
    options.startX = 4;
    options.startY = 1;  // the spacer head of row 1: the row is skipped, no line break
    options.endY = 2;
    EXPECT_EQ(formatFirstPage(t, options).text, "\xe4\xb8\x96");
}

TEST(PageFormatterTest, InvalidCodepointsBecomeReplacementCharacter) {
    StreamTerminal t(5, 2);
    t.feed("ab");
    // 0xD800 is a surrogate, which UTF-8 cannot encode. It is put straight into the cell, past the
    // byte stream, and must come out as U+FFFD, the bytes EF BF BD.
    t.screen().activeRow(0).cells()[1].set_codepoint(0xD800);
    EXPECT_EQ(exportTerminal(t.terminal), "a\xef\xbf\xbd");
}

TEST(PageFormatterTest, CellMapFollowsBlanksAndLineBreaks) {
    StreamTerminal t(10, 8);
    // The text starts at x 3, y 5. After "ab" the cursor moves from x 5 to x 7 for c, and d goes
    // to x 0 of the next row.
    t.feed("\x1b[6;4Hab\x1b[2Cc\r\nd");
    CellMap map(heapAllocator());
    PageFormatterOptions options;
    options.cellMap = &map;
    options.startX = 3;
    options.startY = 5;
    const PageRun run = formatFirstPage(t, options);
    ASSERT_EQ(run.text, "ab  c\nd");
    std::vector<std::pair<int, int>> entries;
    for (const CellCoordinate& c : map) entries.emplace_back(c.x, c.y);
    // The two blanks map to the cells they stand for, x 5 and 6. The line break has no cell of its
    // own and takes that of the last character before it, so (7, 5) appears twice.
    const std::vector<std::pair<int, int>> expected = {{3, 5}, {4, 5}, {5, 5}, {6, 5},
                                                       {7, 5}, {7, 5}, {0, 6}};
    EXPECT_EQ(entries, expected);
}

// Every byte of every format maps to a cell, and the bytes of a text cell are its own text.
TEST(PageFormatterTest, CellMapCoversEveryByte) {
    // Row 0 mixes bold, wide, combining, linked and coloured cells, row 1 is empty, and the 25
    // characters of the last text wrap over rows 2 to 4.
    StreamTerminal t(12, 6);
    t.feed("\x1b[1mab\x1b[0m \xe4\xb8\x96" "e\xcc\x81\x1b]8;;http://q\x1b\\lnk\x1b]8;;\x1b\\"
           "\x1b[44m\x1b[2X\x1b[0m\r\n\r\nwrapped text that runs on");
    for (FormatKind format : {FormatKind::plain, FormatKind::vt, FormatKind::html}) {
        for (bool unwrap : {false, true}) {
            CellMap map(heapAllocator());
            PageFormatterOptions options;
            options.head = PageOptionsHead{format, unwrap, true};
            options.cellMap = &map;
            const PageRun run = formatFirstPage(t, options);
            ASSERT_TRUE(run.state);
            // Bytes of escape sequences, tags and references need an entry too, not only those of
            // the text.
            ASSERT_EQ(map.size(), run.text.size());
            // The other formats also write bytes that are markup, which cannot be compared with a
            // cell's character.
            if (format != FormatKind::plain) continue;
            const Page& page = t.screen().pages().first()->access();
            for (size_t i = 0; i < run.text.size(); ++i) {
                const CellCoordinate at = map[i];
                // The bounds are asserted before the coordinates are used to read a cell.
                ASSERT_LT(at.x, page.cols);
                ASSERT_LT(at.y, page.rows);
                const Cell cell = page.cell(at.x, static_cast<uint16_t>(at.y));
                const auto byte = static_cast<uint8_t>(run.text[i]);
                // Leaves out blanks, line breaks and the bytes of multi-byte characters, none of
                // which equals a codepoint by itself.
                if (byte > ' ' && byte < 0x80) {
                    EXPECT_EQ(byte, cell.codepoint()) << i;
                }
            }
        }
    }
}

// Accepts bytes up to a fixed budget and refuses a write that does not fit whole. A refused write
// uses up nothing, so a shorter one after it may still succeed.
class FailingSink final : public FormatSink {
  public:
    explicit FailingSink(size_t allowed) : allowed_(allowed) {}
    bool write(const uint8_t*, size_t length) noexcept override {
        if (length > allowed_) return false;
        allowed_ -= length;
        return true;
    }

  private:
    // Bytes that can still be accepted.
    size_t allowed_;
};

TEST(PageFormatterTest, WriteFailureIsReported) {
    StreamTerminal t(40, 4);
    t.feed("\x1b[1mhello\x1b[0m world\r\nmore");
    for (FormatKind format : {FormatKind::plain, FormatKind::vt, FormatKind::html}) {
        PageFormatterOptions options;
        options.head.format = format;
        options.page = &t.screen().pages().first()->access();
        // Three bytes are fewer than any of the three formats needs for this screen, so a write is
        // bound to be refused. The sink is new for each format because its budget runs down.
        FailingSink sink(3);
        const Result<TrailingState> state = PageFormatter::format(options, sink);
        // Asserted first, because error() is only meaningful on a failed result.
        ASSERT_FALSE(state);
        EXPECT_EQ(state.error(), CoreError::writeFailed);
    }
}

}  // namespace
}  // namespace zaririrovi::testing
