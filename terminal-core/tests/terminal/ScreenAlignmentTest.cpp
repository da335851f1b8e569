// The screen alignment pattern over an active area that spans pages: every page it fills holds
// the pattern's style in its own style set.
#include <gtest/gtest.h>

#include <string>

#include "support/ScreenIntegrity.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

TEST(ScreenAlignment, EachPageOfTheActiveAreaGetsThePatternStyle) {
    StreamTerminal t(80, 24, heapAllocator(), pageAllocator(), std::nullopt);
    // A hundred true-colour cells on rows that stay in the scrollback of the page the active
    // area starts on, so that page's style ids run high while the next page's stay low.
    t.feed(std::string(560, '\n') + "\x1b[1;1H");
    for (int i = 0; i < 100; ++i) {
        t.feed("\x1b[38;2;" + std::to_string(i) + ";1;2mx");
    }
    t.feed("\x1b[24;1H" + std::string(20, '\n'));
    t.feed("\x1b[0;48;5;4m\x1b#8");
    Screen& s = t.screen();
    ASSERT_NE(s.activeRow(0).node, s.activeRow(23).node) << "the active area must span pages";
    for (uint16_t y = 0; y < 24; ++y) {
        const Screen::RowRef ref = s.activeRow(y);
        const Cell cell = ref.cells()[5];
        ASSERT_EQ(cell.codepoint(), uint32_t{'E'}) << y;
        Style pattern;
        pattern.set_bg_color(StyleColor::palette(4));
        EXPECT_EQ(ref.page().lookupStyle(pattern), std::optional<uint16_t>(cell.style_id()))
            << "row " << y;
    }
    expectScreenPagesIntact(t.screen());
    // Clusters written on the lower rows keep their marks.
    t.feed("\x1b[0m\x1b[20;1Ha\xcc\x81" "b\xcc\x82\xcc\x83");
    const Screen::RowRef row = s.activeRow(19);
    EXPECT_EQ(std::u32string(row.page().grapheme(row.cells()[0]).begin(),
                             row.page().grapheme(row.cells()[0]).end()),
              U"\u0301");
    EXPECT_EQ(std::u32string(row.page().grapheme(row.cells()[1]).begin(),
                             row.page().grapheme(row.cells()[1]).end()),
              U"\u0302\u0303");
    expectScreenPagesIntact(t.screen());
}

}  // namespace
}  // namespace zaririrovi::testing
