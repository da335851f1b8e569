// 256-colour output that gives every cell its own foreground and background, through the whole
// stream: its pages grow until their style sets index palette pairs directly, and the cells,
// the counts and the sets stay what the output asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/PageLayout.h"
#include "support/StreamCorpus.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi {
namespace {

using testing::StreamTerminal;

struct ColouredCell {
    uint8_t fg;
    uint8_t bg;
    char text;
};

// One line of `cells` cells, each after its own SGR; every 16th cell also bold (a style beside
// the palette pairs, kept in the table), every 7th line ends with a reset before the newline.
std::string colouredLine(ombry::corpus::Random& random, int line, int cells,
                         std::vector<ColouredCell>& sent) {
    std::string out;
    sent.clear();
    for (int i = 0; i < cells; ++i) {
        const ColouredCell cell{static_cast<uint8_t>(random.below(256)),
                                static_cast<uint8_t>(random.below(256)),
                                static_cast<char>('!' + random.below(94))};
        out += "\x1b[0;" + std::string(i % 16 == 0 ? "1;" : "") + "38;5;" +
               std::to_string(cell.fg) + ";48;5;" + std::to_string(cell.bg) + "m";
        out += cell.text;
        sent.push_back(cell);
    }
    out += line % 7 == 0 ? "\x1b[m\r\n" : "\r\n";
    return out;
}

Style expectedStyle(const ColouredCell& cell, bool bold) {
    Style style;
    style.set_fg_color(StyleColor::palette(cell.fg));
    style.set_bg_color(StyleColor::palette(cell.bg));
    style.set(Style::bold, bold);
    return style;
}

TEST(PalettePairStyles, EveryCellKeepsItsColoursAndEveryPageStaysConsistent) {
    struct Case {
        uint16_t cols, rows;
        int cellsPerLine;
    };
    for (const Case c : {Case{160, 50, 120}, Case{80, 24, 120}}) {
        SCOPED_TRACE(::testing::Message() << c.cols << "x" << c.rows);
        StreamTerminal t(c.cols, c.rows, heapAllocator(), pageAllocator(), 64ull << 20);
        ombry::corpus::Random random(7);
        std::vector<ColouredCell> sent;
        // The cells of the last lines, as the screen shows them at the end.
        std::vector<std::vector<ColouredCell>> lastLines;
        constexpr int lines = 1200;
        for (int line = 0; line < lines; ++line) {
            t.feed(colouredLine(random, line, c.cellsPerLine, sent));
            lastLines.push_back(sent);
        }

        int indexedPages = 0;
        const ScreenCursor& cursor = t.cursor();
        for (PageNode* node = t.screen().pages().first(); node != nullptr; node = node->next) {
            const Page& page = node->access();
            PageOutsideReferences outside;
            if (node == cursor.pin->node) outside.cursorStyleId = cursor.styleId;
            ASSERT_EQ(page.verifyIntegrity(outside), Status::success());
            indexedPages += page.styles.directSlots != 0;
        }
        EXPECT_GT(indexedPages, 0);

        // The screen's rows above the cursor's show the last lines, each wrapped at the
        // screen's width; the cursor stands at the start of the bottom row.
        const int rowsPerLine = (c.cellsPerLine + c.cols - 1) / c.cols;
        const int shownLines = (c.rows - 1) / rowsPerLine;
        for (int back = 1; back <= shownLines; ++back) {
            const std::vector<ColouredCell>& line = lastLines[lines - back];
            const int top = c.rows - 1 - back * rowsPerLine;
            for (int i = 0; i < c.cellsPerLine; ++i) {
                const auto y = static_cast<uint16_t>(top + i / c.cols);
                const auto x = static_cast<uint16_t>(i % c.cols);
                const Screen::RowRef ref = t.screen().activeRow(y);
                const Cell cell = ref.cells()[x];
                ASSERT_EQ(cell.codepoint(), static_cast<uint32_t>(line[i].text)) << y << "," << x;
                ASSERT_NE(cell.style_id(), 0);
                ASSERT_EQ(ref.page().style(cell.style_id()), expectedStyle(line[i], i % 16 == 0))
                    << y << "," << x;
            }
        }
    }
}

// Every page's integrity, with the cursor's reference on its own page.
void expectPagesConsistent(StreamTerminal& t) {
    const ScreenCursor& cursor = t.cursor();
    for (PageNode* node = t.screen().pages().first(); node != nullptr; node = node->next) {
        PageOutsideReferences outside;
        if (node == cursor.pin->node) outside.cursorStyleId = cursor.styleId;
        ASSERT_EQ(node->access().verifyIntegrity(outside), Status::success());
    }
}

// Coloured cells overwritten in place, pass after pass, on a page whose set indexes palette
// pairs: their styles die, leave the index and come back (from a small range of pairs, so the
// same pair is often dead and wanted again, or still live in another cell), beside bold and
// default cells; every cell shows what was last written over it.
TEST(PalettePairStyles, OverwrittenCellsLetTheirStylesDieAndComeBack) {
    constexpr uint16_t cols = 160;
    constexpr uint16_t rows = 50;
    StreamTerminal t(cols, rows, heapAllocator(), pageAllocator(), 64ull << 20);
    ombry::corpus::Random random(11);
    std::vector<ColouredCell> sent;
    for (int line = 0; line < 200; ++line) t.feed(colouredLine(random, line, 120, sent));
    ASSERT_NE(t.cursor().pin->node->access().styles.directSlots, 0u);

    enum class Kind { pair, bold, plain };
    struct Expected {
        ColouredCell cell;
        Kind kind;
    };
    std::vector<Expected> screen(size_t{cols} * rows);
    for (int pass = 0; pass < 12; ++pass) {
        SCOPED_TRACE(::testing::Message() << "pass " << pass);
        std::string out = "\x1b[H";
        for (Expected& e : screen) {
            e.cell = {static_cast<uint8_t>(random.below(32)), static_cast<uint8_t>(random.below(32)),
                      static_cast<char>('!' + random.below(94))};
            const uint32_t pick = random.below(16);
            e.kind = pick == 0 ? Kind::plain : pick == 1 ? Kind::bold : Kind::pair;
            out += e.kind == Kind::plain  ? "\x1b[m"
                   : e.kind == Kind::bold ? "\x1b[0;1;38;5;" + std::to_string(e.cell.fg) +
                                                ";48;5;" + std::to_string(e.cell.bg) + "m"
                                          : "\x1b[0;38;5;" + std::to_string(e.cell.fg) +
                                                ";48;5;" + std::to_string(e.cell.bg) + "m";
            out += e.cell.text;
        }
        t.feed(out);
        expectPagesConsistent(t);
        if (::testing::Test::HasFatalFailure()) return;
        for (uint16_t y = 0; y < rows; ++y) {
            const Screen::RowRef ref = t.screen().activeRow(y);
            for (uint16_t x = 0; x < cols; ++x) {
                const Expected& e = screen[size_t{y} * cols + x];
                const Cell cell = ref.cells()[x];
                ASSERT_EQ(cell.codepoint(), static_cast<uint32_t>(e.cell.text)) << y << "," << x;
                if (e.kind == Kind::plain) {
                    ASSERT_EQ(cell.style_id(), 0) << y << "," << x;
                } else {
                    ASSERT_EQ(ref.page().style(cell.style_id()),
                              expectedStyle(e.cell, e.kind == Kind::bold))
                        << y << "," << x;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi
