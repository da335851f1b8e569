// Text between colour changes through the whole stream: however the writes cut it, the screen
// ends the same, so the short runs read a word at a time never take a byte from past a write.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/StreamTerminalSupport.h"
#include "support/TestRandom.h"

namespace zaririrovi::testing {
namespace {

using testsupport::TestRandom;

constexpr uint16_t kCols = 20;
constexpr uint16_t kRows = 6;

// Colour changes before runs of 1 to 12 printable cells, with what the short runs must leave to
// the general path now and then: cursor moves, insert mode, a translating character set, a
// hyperlink, wide characters and controls.
std::string colourDenseText(uint64_t seed, size_t size) {
    TestRandom rng(seed);
    static constexpr std::array<std::string_view, 12> interruptions = {
        "\r\n",          "\x1b[3;15H",        "\x1b[4h",   "\x1b[4l", "\x1b(0",
        "\x1b(B",        "\x1b]8;;https://h/\x1b\\",      "\x1b]8;;\x1b\\",
        "\xe4\xb8\xad",  "\x1b[1;19H",        "\x08\x08",  "\x1b[?7l\x1b[?7h"};
    std::string out;
    while (out.size() < size) {
        switch (rng.below(4)) {
            case 0: out += "\x1b[0m"; break;
            case 1: out += "\x1b[" + std::to_string(31 + rng.below(7)) + "m"; break;
            case 2: out += "\x1b[1;48;5;" + std::to_string(rng.below(256)) + "m"; break;
            default:
                out += "\x1b[38;2;" + std::to_string(rng.below(256)) + ";1;2m";
                break;
        }
        const size_t run = 1 + rng.below(12);
        for (size_t i = 0; i < run; ++i) out += static_cast<char>(0x20 + rng.below(0x5F));
        if (rng.chance(15)) out += rng.pick(interruptions);
    }
    return out;
}

// The first difference between the active screens (cells, row flags, cursor, previous character).
::testing::AssertionResult sameScreen(StreamTerminal& a, StreamTerminal& b) {
    const ScreenCursor& ca = a.cursor();
    const ScreenCursor& cb = b.cursor();
    if (ca.x != cb.x || ca.y != cb.y || ca.pendingWrap != cb.pendingWrap ||
        a.terminal.previousChar != b.terminal.previousChar) {
        return ::testing::AssertionFailure() << "cursor " << ca.x << "," << ca.y << " vs " << cb.x
                                             << "," << cb.y;
    }
    for (uint16_t y = 0; y < kRows; ++y) {
        const Screen::RowRef ra = a.screen().activeRow(y);
        const Screen::RowRef rb = b.screen().activeRow(y);
        if ((ra.row().raw & Row::flagsMask) != (rb.row().raw & Row::flagsMask)) {
            return ::testing::AssertionFailure() << "row flags differ at row " << y;
        }
        for (uint16_t x = 0; x < kCols; ++x) {
            if (ra.cells()[x].raw != rb.cells()[x].raw) {
                return ::testing::AssertionFailure()
                       << "cell differs at row " << y << " column " << x << ": " << a.row(y)
                       << " vs " << b.row(y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(StreamPrintTest, WritesCutAnywhereLeaveTheSameScreen) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        const std::string text = colourDenseText(seed, 700);
        StreamTerminal whole(kCols, kRows);
        whole.feed(text);
        for (size_t cut = 1; cut < text.size(); ++cut) {
            StreamTerminal split(kCols, kRows);
            split.feed(std::string_view(text).substr(0, cut));
            split.feed(std::string_view(text).substr(cut));
            ASSERT_TRUE(sameScreen(whole, split)) << "seed " << seed << " cut at " << cut;
        }
        StreamTerminal bytewise(kCols, kRows);
        for (char c : text) bytewise.feed(std::string_view(&c, 1));
        ASSERT_TRUE(sameScreen(whole, bytewise)) << "seed " << seed << " byte by byte";
    }
}

// One cell after each colour change, its colours as 256-colour forms (both, one of them, three
// digits, past 255), the way colour-dense output comes, with what the fast paths leave to the
// general one now and then.
std::string paletteCellText(uint64_t seed, size_t size) {
    TestRandom rng(seed);
    static constexpr std::array<std::string_view, 6> interruptions = {
        "\r\n", "\x1b[2;7H", "\x1b[0m", "\x1b[1;38;5;4m", "\x1b[38;5;1000m", "\x1b[48;5;3;1m"};
    const auto index = [&] { return std::to_string(rng.chance(10) ? 256 + rng.below(700)
                                                                   : rng.below(256)); };
    std::string out;
    while (out.size() < size) {
        switch (rng.below(4)) {
            case 0: out += "\x1b[38;5;" + index() + "m"; break;
            case 1: out += "\x1b[48;5;" + index() + "m"; break;
            case 2: out += "\x1b[48;5;" + index() + ";38;5;" + index() + "m"; break;
            default: out += "\x1b[38;5;" + index() + ";48;5;" + index() + "m"; break;
        }
        const size_t run = rng.chance(80) ? 1 : 2 + rng.below(4);
        for (size_t i = 0; i < run; ++i) out += static_cast<char>(0x20 + rng.below(0x5F));
        if (rng.chance(8)) out += rng.pick(interruptions);
    }
    return out;
}

// The first cell whose style (its value, not its id) differs between the active screens, or the
// cursor's style.
::testing::AssertionResult sameStyles(StreamTerminal& a, StreamTerminal& b) {
    if (!(a.cursor().style == b.cursor().style)) {
        return ::testing::AssertionFailure() << "the cursor's style differs";
    }
    for (uint16_t y = 0; y < kRows; ++y) {
        const Screen::RowRef ra = a.screen().activeRow(y);
        const Screen::RowRef rb = b.screen().activeRow(y);
        for (uint16_t x = 0; x < kCols; ++x) {
            const Style sa = ra.page().style(ra.cells()[x].style_id());
            const Style sb = rb.page().style(rb.cells()[x].style_id());
            if (!(sa == sb)) {
                return ::testing::AssertionFailure()
                       << "style differs at row " << y << " column " << x;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Fed whole, the palette forms and the single cells take the fast paths; one byte at a time
// (nothing readable past the byte) and cut at each place, the general ones.
TEST(StreamPrintTest, PaletteCellsCutAnywhereLeaveTheSameScreenAndStyles) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        const std::string text = paletteCellText(seed, 900);
        StreamTerminal whole(kCols, kRows);
        whole.feed(text);
        StreamTerminal bytewise(kCols, kRows);
        for (char c : text) bytewise.feed(std::string_view(&c, 1));
        ASSERT_TRUE(sameScreen(whole, bytewise)) << "seed " << seed << " byte by byte";
        ASSERT_TRUE(sameStyles(whole, bytewise)) << "seed " << seed << " byte by byte";
        for (size_t cut = 1; cut < text.size(); ++cut) {
            StreamTerminal split(kCols, kRows);
            split.feed(std::string_view(text).substr(0, cut));
            split.feed(std::string_view(text).substr(cut));
            ASSERT_TRUE(sameScreen(whole, split)) << "seed " << seed << " cut at " << cut;
            ASSERT_TRUE(sameStyles(whole, split)) << "seed " << seed << " cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
