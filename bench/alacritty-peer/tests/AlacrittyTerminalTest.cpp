// The alacritty peer keeps what it is fed, so its benchmark figures measure real work: text lands
// in cells, escape sequences move the cursor (also when split between writes), lines scroll into
// a history held to the depth asked for.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bench/AlacrittyTerminal.h"

namespace {

using ombry::bench::AlacrittyTerminal;

void feed(AlacrittyTerminal& terminal, std::string_view bytes) {
    terminal.write(bytes.data(), bytes.size());
}

struct FedCase {
    const char* name;
    std::string bytes;
    uint32_t cursorRow;
    uint32_t cursorCol;
    uint32_t cellRow;
    uint32_t cellCol;
    char32_t cell;
};

TEST(AlacrittyTerminal, KeepsTextAndCursorOfWhatItIsFed) {
    const FedCase cases[] = {
        {"text and a new line", "ab\r\n", 1, 0, 0, 1, U'b'},
        {"cursor position", "\x1b[5;7HZ", 4, 7, 4, 6, U'Z'},
        {"relative motion", "\x1b[3;3H\x1b[2A\x1b[4C\x1b[1B", 1, 6, 0, 0, U' '},
        {"colours around text", "\x1b[38;5;200;48;2;1;2;3mX\x1b[m", 0, 1, 0, 0, U'X'},
        {"two-byte UTF-8", "\xc3\xa9t\xc3\xa9", 0, 3, 0, 2, U'\u00e9'},
    };
    for (const FedCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlacrittyTerminal terminal(24, 80, 100);
        feed(terminal, c.bytes);
        EXPECT_EQ(terminal.cursor().row, c.cursorRow);
        EXPECT_EQ(terminal.cursor().col, c.cursorCol);
        EXPECT_EQ(terminal.cell(c.cellRow, c.cellCol), c.cell);
    }
}

TEST(AlacrittyTerminal, ParserStateCarriesAcrossWrites) {
    AlacrittyTerminal terminal(24, 80, 100);
    const std::string bytes = "\x1b[10;20Hq\xc3\xa9";
    for (char byte : bytes) terminal.write(&byte, 1);
    EXPECT_EQ(terminal.cursor().row, 9u);
    EXPECT_EQ(terminal.cursor().col, 21u);
    EXPECT_EQ(terminal.cell(9, 19), U'q');
    EXPECT_EQ(terminal.cell(9, 20), U'\u00e9');
}

TEST(AlacrittyTerminal, ScrollsLinesIntoHistoryUpToItsDepth) {
    constexpr int kRows = 5;
    AlacrittyTerminal terminal(kRows, 20, 4);
    for (int line = 0; line < kRows + 2; ++line) feed(terminal, std::to_string(line) + "\r\n");
    // Seven lines and the empty one under the cursor: three above the screen.
    EXPECT_EQ(terminal.history(), 3u);
    EXPECT_EQ(terminal.cell(0, 0), U'3');
    for (int line = 0; line < 10; ++line) feed(terminal, "more\r\n");
    EXPECT_EQ(terminal.history(), 4u);
    EXPECT_EQ(terminal.cell(kRows - 2, 0), U'm');
}

}  // namespace
