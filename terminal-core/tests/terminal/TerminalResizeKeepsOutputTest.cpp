#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// Every row of the primary screen, scrollback first, as trimmed text.
std::vector<std::string> allRows(StreamTerminal& t) {
    std::vector<std::string> out;
    PageList& pages = t.screen().pages();
    for (uint64_t y = 0; y < pages.totalRows(); ++y) {
        std::optional<Pin> pin = pages.pin(Point{PointTag::screen, 0, static_cast<uint32_t>(y)});
        std::string text;
        if (pin) {
            const Page& page = pin->node->access();
            const Cell* cells = page.cells(page.row(pin->y));
            for (uint16_t x = 0; x < page.cols; ++x) {
                const uint32_t c = cells[x].codepoint();
                text += c == 0 ? ' ' : c < 0x80 ? static_cast<char>(c) : '?';
            }
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out.push_back(text);
    }
    return out;
}

struct ShellRun {
    const char* name;
    bool marks;          // the shell sends semantic prompt marks
    bool savedAtBottom;  // a saved cursor (DECSC) on the bottom row: a pin the resize tracks
};

// What a shell prints for `clear; echo KEEP3; seq 1 3`, ending at a fresh prompt.
void runCommand(StreamTerminal& t, const ShellRun& run) {
    const std::string a = run.marks ? "\x1b]133;A\x07" : "";
    const std::string b = run.marks ? "\x1b]133;B\x07" : "";
    const std::string c = run.marks ? "\x1b]133;C\x07" : "";
    const std::string d = run.marks ? "\x1b]133;D;0\x07" : "";
    if (run.savedAtBottom)
        t.feed(
            "\x1b[999;1H\x1b"
            "7\x1b[H");
    t.feed(a + "$ " + b + "clear; echo KEEP3; seq 1 3\r\n" + c);
    t.feed("\x1b[H\x1b[2J\x1b[3J");
    t.feed("KEEP3\r\n1\r\n2\r\n3\r\n" + d + a);
    // Through the C interface a terminal starts without prompt redraw, as the bash
    // integration leaves it.
    t.terminal.inputReporting.promptRedraw = PromptRedraw::none;
}

uint64_t historyRows(StreamTerminal& t) {
    return t.screen().pages().totalRows() - t.terminal.rows();
}

std::vector<std::string> firstActiveRows(StreamTerminal& t, uint16_t count) {
    const std::vector<std::string> rows = allRows(t);
    const auto top = static_cast<std::ptrdiff_t>(historyRows(t));
    return {rows.begin() + top, rows.begin() + top + count};
}

constexpr ShellRun shellRuns[] = {
    {"without marks", false, false},
    {"with marks", true, false},
    {"without marks, saved cursor at the bottom", false, true},
    {"with marks, saved cursor at the bottom", true, true},
};

// A shorter screen drops the blank rows below the cursor first: the output stays on screen,
// nothing goes into the scrollback, and it is all there when the screen grows again.
TEST(TerminalResizeKeepsOutputTest, ShorterScreenKeepsRowsThatFit) {
    const std::vector<std::string> output = {"KEEP3", "1", "2", "3"};
    for (const ShellRun& run : shellRuns) {
        SCOPED_TRACE(run.name);
        StreamTerminal t(116, 32);
        runCommand(t, run);
        ASSERT_TRUE(t.terminal.resize({.cols = 116, .rows = 7}).ok());
        EXPECT_EQ(historyRows(t), 0u);
        EXPECT_EQ(firstActiveRows(t, 4), output);
        EXPECT_EQ(t.cursor().y, 4);
        ASSERT_TRUE(t.terminal.resize({.cols = 116, .rows = 32}).ok());
        EXPECT_EQ(historyRows(t), 0u);
        EXPECT_EQ(firstActiveRows(t, 4), output);
        EXPECT_EQ(t.cursor().y, 4);
    }
}

// Rows that do not fit go into the scrollback, counted, and come back when the screen grows.
TEST(TerminalResizeKeepsOutputTest, RowsThatDoNotFitComeBack) {
    for (const ShellRun& run : shellRuns) {
        SCOPED_TRACE(run.name);
        StreamTerminal t(116, 32);
        runCommand(t, run);
        ASSERT_TRUE(t.terminal.resize({.cols = 116, .rows = 2}).ok());
        EXPECT_EQ(historyRows(t), 3u);
        EXPECT_EQ(firstActiveRows(t, 1), std::vector<std::string>{"3"});
        EXPECT_EQ(t.cursor().y, 1);
        ASSERT_TRUE(t.terminal.resize({.cols = 116, .rows = 32}).ok());
        EXPECT_EQ(historyRows(t), 0u);
        EXPECT_EQ(firstActiveRows(t, 4), (std::vector<std::string>{"KEEP3", "1", "2", "3"}));
        EXPECT_EQ(t.cursor().y, 4);
    }
}

// A saved cursor on a blank row that the trim removes moves up with the last row kept.
TEST(TerminalResizeKeepsOutputTest, SavedCursorOnATrimmedRowStaysOnScreen) {
    StreamTerminal t(116, 32);
    runCommand(t, shellRuns[2]);
    ASSERT_TRUE(t.terminal.resize({.cols = 116, .rows = 7}).ok());
    ASSERT_TRUE(t.screen().savedCursor.has_value());
    EXPECT_EQ(t.screen().savedCursor->y, 6);
    EXPECT_EQ(t.screen().savedCursor->x, 0);
}

}  // namespace
}  // namespace zaririrovi::testing
