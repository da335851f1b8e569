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

// The semantic prompt marks a shell sends, or none.
struct Marks {
    std::string a, b, c, d;
    explicit Marks(const ShellRun& run)
        : a(run.marks ? "\x1b]133;A\x07" : ""),
          b(run.marks ? "\x1b]133;B\x07" : ""),
          c(run.marks ? "\x1b]133;C\x07" : ""),
          d(run.marks ? "\x1b]133;D;0\x07" : "") {}
};

void startShell(StreamTerminal& t, const ShellRun& run) {
    if (run.savedAtBottom)
        t.feed(
            "\x1b[999;1H\x1b"
            "7\x1b[H");
    // Through the C interface a terminal starts without prompt redraw, as the bash
    // integration leaves it.
    t.terminal.inputReporting.promptRedraw = PromptRedraw::none;
}

// What a shell prints for `clear; echo KEEP3; seq 1 3`, ending at a fresh prompt.
void runCommand(StreamTerminal& t, const ShellRun& run) {
    const Marks m(run);
    startShell(t, run);
    t.feed(m.a + "$ " + m.b + "clear; echo KEEP3; seq 1 3\r\n" + m.c);
    t.feed("\x1b[H\x1b[2J\x1b[3J");
    t.feed("KEEP3\r\n1\r\n2\r\n3\r\n" + m.d + m.a);
}

const std::string prompt = "root@vm:~# ";
const std::string echoLine = prompt + "echo top-right-pane";

// What a shell prints for `echo top-right-pane` after its prompt, ending at a fresh prompt.
void runEcho(StreamTerminal& t, const ShellRun& run) {
    const Marks m(run);
    startShell(t, run);
    t.feed(m.a + prompt + m.b + "echo top-right-pane\r\n" + m.c + "top-right-pane\r\n" + m.d + m.a +
           prompt + m.b);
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

// The engine keeps a tracked pin on the list's last row (its command-block anchor); a pin the
// resize carries like the saved cursor's.
Pin* pinLastRow(StreamTerminal& t) {
    PageList& pages = t.screen().pages();
    const std::optional<Pin> last =
        pages.pin(Point{PointTag::screen, 0, static_cast<uint32_t>(pages.totalRows() - 1)});
    Result<Pin*> tracked = pages.trackPin(*last);
    return tracked ? *tracked : nullptr;
}

uint32_t activeRowOf(StreamTerminal& t, const Pin& pin) {
    const std::optional<Point> at = t.screen().pages().pointFromPin(PointTag::active, pin);
    return at ? at->y : UINT32_MAX;
}

// A narrower screen wraps a command line into more rows: they stay on screen while blank rows
// below the prompt can make room, whatever pins those blank rows carry, and a wider screen
// joins them again.
TEST(TerminalResizeKeepsOutputTest, NarrowerScreenKeepsAWrappedLineOnScreen) {
    for (const ShellRun& run : shellRuns) {
        for (const bool pinned : {false, true}) {
            SCOPED_TRACE(std::string(run.name) + (pinned ? ", last row pinned" : ""));
            StreamTerminal t(56, 29);
            runEcho(t, run);
            Pin* bottom = pinned ? pinLastRow(t) : nullptr;
            ASSERT_TRUE(!pinned || bottom != nullptr);
            ASSERT_TRUE(t.terminal.resize({.cols = 24, .rows = 29}).ok());
            EXPECT_EQ(historyRows(t), 0u);
            EXPECT_EQ(firstActiveRows(t, 4),
                      (std::vector<std::string>{"root@vm:~# echo top-righ", "t-pane",
                                                "top-right-pane", "root@vm:~#"}));
            EXPECT_EQ(t.cursor().y, 3);
            if (bottom != nullptr) {
                EXPECT_EQ(activeRowOf(t, *bottom), 28u);
            }
            if (run.savedAtBottom) {
                EXPECT_EQ(t.screen().savedCursor->y, 28);
            }
            const std::vector<std::string> joined = {echoLine, "top-right-pane", "root@vm:~#"};
            for (const uint16_t cols : {40, 56}) {
                ASSERT_TRUE(t.terminal.resize({.cols = cols, .rows = 29}).ok());
                EXPECT_EQ(historyRows(t), 0u) << cols;
                EXPECT_EQ(firstActiveRows(t, 3), joined) << cols;
                EXPECT_EQ(t.cursor().y, 2) << cols;
            }
            if (bottom != nullptr) {
                t.screen().pages().untrackPin(bottom);
            }
        }
    }
}

// Pins on the blank rows below the cursor keep their distance below it through a reflow; one
// that would fall past the end stays on the last row.
TEST(TerminalResizeKeepsOutputTest, PinsBelowTheCursorKeepTheirDistance) {
    StreamTerminal t(56, 29);
    runEcho(t, shellRuns[1]);
    PageList& pages = t.screen().pages();
    std::vector<Pin*> pins;
    for (const uint32_t y : {3u, 7u, 28u}) {
        Result<Pin*> tracked = pages.trackPin(*pages.pin(Point{PointTag::active, 50, y}));
        ASSERT_TRUE(tracked);
        pins.push_back(*tracked);
    }
    auto rows = [&] {
        std::vector<uint32_t> out;
        for (Pin* pin : pins) out.push_back(activeRowOf(t, *pin));
        return out;
    };
    ASSERT_TRUE(t.terminal.resize({.cols = 24, .rows = 29}).ok());
    EXPECT_EQ(t.cursor().y, 3);
    EXPECT_EQ(rows(), (std::vector<uint32_t>{4, 8, 28}));
    for (Pin* pin : pins) {
        EXPECT_EQ(pin->x, 23);
        EXPECT_FALSE(pin->garbage);
    }
    ASSERT_TRUE(t.terminal.resize({.cols = 56, .rows = 29}).ok());
    EXPECT_EQ(t.cursor().y, 2);
    EXPECT_EQ(rows(), (std::vector<uint32_t>{3, 7, 27}));
    for (Pin* pin : pins) pages.untrackPin(pin);
}

// When the wrapped rows do not fit, the bottom stays and only what does not fit goes into the
// scrollback, to come back when the screen is wide again.
TEST(TerminalResizeKeepsOutputTest, WrappedRowsThatDoNotFitComeBack) {
    StreamTerminal t(56, 4);
    runEcho(t, shellRuns[1]);
    Pin* bottom = pinLastRow(t);
    ASSERT_NE(bottom, nullptr);
    ASSERT_TRUE(t.terminal.resize({.cols = 12, .rows = 4}).ok());
    EXPECT_EQ(historyRows(t), 2u);
    EXPECT_EQ(firstActiveRows(t, 4),
              (std::vector<std::string>{"t-pane", "top-right-pa", "ne", "root@vm:~#"}));
    EXPECT_EQ(t.cursor().y, 3);
    ASSERT_TRUE(t.terminal.resize({.cols = 56, .rows = 4}).ok());
    EXPECT_EQ(historyRows(t), 0u);
    EXPECT_EQ(firstActiveRows(t, 3),
              (std::vector<std::string>{echoLine, "top-right-pane", "root@vm:~#"}));
    EXPECT_EQ(t.cursor().y, 2);
    t.screen().pages().untrackPin(bottom);
}

// The logical line that starts on active row y, its wrapped rows joined.
std::string logicalLine(StreamTerminal& t, uint16_t y) {
    std::string text;
    for (;; ++y) {
        const Screen::RowRef ref = t.screen().activeRow(y);
        std::string row;
        for (uint16_t x = 0; x < t.terminal.cols(); ++x) {
            const uint32_t c = ref.cells()[x].codepoint();
            row += c == 0 ? ' ' : static_cast<char>(c);
        }
        if (!ref.row().soft_wrapped() || y + 1 >= t.terminal.rows()) {
            row.erase(row.find_last_not_of(' ') + 1);
            return text + row;
        }
        text += row;
    }
}

// The active row on which a logical line reading `text` starts.
std::optional<uint16_t> lineOnScreen(StreamTerminal& t, const std::string& text) {
    for (uint16_t y = 0; y < t.terminal.rows(); ++y) {
        if (!t.screen().activeRow(y).row().continues_previous() && logicalLine(t, y) == text) {
            return y;
        }
    }
    return std::nullopt;
}

// Every narrower width and every partial widening after it, below a cleared screen with or
// without a long (compressed) scrollback and with the engine's pin on the last row: narrowing
// keeps the command line on the top row, wrapped; widening joins it on screen (scrollback rows
// may come into view above it, as the cursor keeps its distance from the bottom).
TEST(TerminalResizeKeepsOutputTest, WrappedLineStaysOnScreenAtEveryWidth) {
    for (const int lines : {0, 3000}) {
        for (uint16_t narrow = 8; narrow < 56; ++narrow) {
            for (const uint16_t wide : {static_cast<uint16_t>(narrow + 1),
                                        static_cast<uint16_t>((narrow + 56) / 2), uint16_t{56}}) {
                SCOPED_TRACE(std::to_string(lines) + " lines, " + std::to_string(narrow) +
                             " then " + std::to_string(wide) + " columns");
                StreamTerminal t(56, 29, heapAllocator(), pageAllocator(), std::nullopt);
                for (int i = 0; i < lines; ++i) t.feed("line " + std::to_string(i) + "\r\n");
                t.feed("\x1b[H\x1b[2J");
                runEcho(t, shellRuns[1]);
                PageList& pages = t.screen().pages();
                for (const uint16_t cols : {narrow, wide}) {
                    Pin* bottom = pinLastRow(t);
                    ASSERT_NE(bottom, nullptr);
                    ASSERT_TRUE(t.terminal.resize({.cols = cols, .rows = 29}).ok());
                    pages.untrackPin(bottom);
                    const std::optional<uint16_t> at = lineOnScreen(t, echoLine);
                    ASSERT_TRUE(at.has_value()) << cols;
                    if (cols == narrow || lines == 0) {
                        EXPECT_EQ(*at, 0) << cols;
                    }
                    pages.compressPages(CompressionMode::fullPass);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
