// Colour-dense output (each cell after its own 256-colour SGR), which the stream hands to the
// terminal in runs carried out on a copy of the cursor's style and column, leaves the state that
// the SGRs and characters leave one at a time: fed whole, against one byte a write (the
// parser's steps, one action each) and cut at every point, on a page whose style set has its
// direct index, with the cursor in the states that end or refuse a run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/ScreenStateSupport.h"
#include "support/StreamCorpus.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

std::string paletteSgr(int foreground, int background) {
    std::string sgr = "\x1b[";
    if (foreground >= 0) sgr += "38;5;" + std::to_string(foreground);
    if (foreground >= 0 && background >= 0) sgr += ";";
    if (background >= 0) sgr += "48;5;" + std::to_string(background);
    return sgr + "m";
}

// More distinct palette pairs than a page's set holds before it takes its direct index, each
// in a cell of its own and so alive; then the default style and a fresh line.
constexpr int pairsBeforeTheIndex = 7000;

std::unique_ptr<StreamTerminal> colourDensePage(uint16_t cols, uint16_t rows) {
    auto t = std::make_unique<StreamTerminal>(cols, rows, heapAllocator(), pageAllocator(),
                                              uint64_t{1} << 20);
    std::string prelude;
    for (int i = 0; i < pairsBeforeTheIndex; ++i) {
        prelude += paletteSgr(i % 256, i / 256) + static_cast<char>('!' + i % 90);
    }
    t->feed(prelude + "\x1b[0m\r\n");
    return t;
}

// Cells as the corpus of the benchmarks writes them: random colours, a line of 120.
std::string randomColourCells(int lines) {
    ombry::corpus::Random random(7);
    std::string bytes;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < 120; ++i) {
            const int foreground = static_cast<int>(random.below(256));
            bytes += paletteSgr(foreground, static_cast<int>(random.below(256)));
            bytes += static_cast<char>(0x21 + random.below(94));
        }
        bytes += "\x1b[0m\r\n";
    }
    return bytes;
}

TEST(StreamPaletteCellsTest, RunsOfColouredCellsLeaveTheStateOfOneActionAtATime) {
    // Cut at every point of its first `cuts` bytes in the small window, at rest.
    struct Run {
        const char* name;
        std::string bytes;
        size_t cuts;
    };
    std::string forms;  // one colour or both, one to three digits, past 255, the same again
    for (int i = 0; i < 12; ++i) {
        forms += paletteSgr(i * 37 % 300, -1) + "a" + paletteSgr(-1, i * 11) + "b";
        forms += paletteSgr(i, 255 - i) + "c" + paletteSgr(i, 255 - i) + "d";
    }
    std::string stops;  // what ends a run: controls, UTF-8, DEL, other SGRs, a line's end
    for (const char* after : {"\a", "\xc3\xa9", "\x7f", "\x1b[1m", "\x1b[38;2;1;2;3m",
                              "\x1b[0m\r\n", "\x1b[K", "\x1b[2C"}) {
        for (int i = 0; i < 2; ++i) stops += paletteSgr(i, 40 + i) + static_cast<char>('K' + i);
        stops += paletteSgr(9, -1) + after + "Z";
    }
    const Run runs[] = {
        {"forms", forms, 100},
        {"stops", stops, stops.size()},
        {"lines", randomColourCells(3), 0},
    };
    // At rest; near the right edge; with a wrap pending; with bold (no palette pair); over a
    // wide character; with a hyperlink; in insert mode; with a translating character set; inside
    // left and right margins and right of them; writing protected cells; with autowrap off;
    // over cells of an erased coloured line; with the first colours already the cursor's; as
    // a prompt's text; on the alternate screen (a page without the direct index).
    const char* const starts[] = {
        "\x1b[3;5H",
        "\x1b[3;70H",
        "\x1b[2;999Hx",
        "\x1b[1m\x1b[3;5H",
        "\x1b[3;1H\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\x1b[3;3H",
        "\x1b]8;;http://x/\x1b\\\x1b[3;5H",
        "\x1b[4h\x1b[3;5H",
        "\x1b(0\x1b[3;5H",
        "\x1b[?69h\x1b[5;30s\x1b[3;10H",
        "\x1b[?69h\x1b[5;30s\x1b[3;40H",
        "\x1b[1\"q\x1b[3;5H",
        "\x1b[?7l\x1b[3;70H",
        "\x1b[48;5;3m\x1b[4;1H\x1b[2K\x1b[0m\x1b[4;2H",
        "\x1b[38;5;0m\x1b[3;5H",
        "\x1b]133;A\x07\x1b[3;5H",
        "\x1b[?1049h\x1b[3;5H",
    };
    struct Size {
        uint16_t cols;
        uint16_t rows;
    };
    // Controls after the run, so that the scans have the bytes they read.
    const std::string padding(40, '\a');
    for (const Size size : {Size{80, 6}, Size{80, 24}, Size{160, 50}}) {
        const auto base = colourDensePage(size.cols, size.rows);
        ASSERT_NE(base->cursor().pin->node->access().styles.directSlots, 0u);
        for (const char* start : starts) {
            for (const Run& run : runs) {
                SCOPED_TRACE(::testing::PrintToString(std::to_string(size.cols) + "x" +
                                                      std::to_string(size.rows) + "  " + start +
                                                      "  " + run.name));
                const std::string input = run.bytes + padding;
                const auto prepared = [&] {
                    auto t = colourDensePage(size.cols, size.rows);
                    t->feed(start);
                    clearDirtyRows(*t);
                    return t;
                };
                const bool cut = size.rows == 6 && start == starts[0];
                expectFeedsAgree(prepared, input, cut ? run.cuts : 0);
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
