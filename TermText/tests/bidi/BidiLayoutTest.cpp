/*
 * Checks row maps against positions computed by the fribidi command and against orders worked out
 * by hand. The helpers turn one string into both a row of single-width cells for rowMaps and a
 * UTF-8 argument for the command, so index i means the same character on both sides. The
 * comparison needs a shell with fribidi on its path; the other tests run without it.
 */
#include "TermText/bidi/BidiLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

using TermEngine::BidiRowMap;
namespace BidiLayout = TermEngine::BidiLayout;

namespace {

// Puts one scalar in each cell with the column equal to its index, so a combining mark would get a
// cell of its own.
std::vector<BidiLayout::Cell> row(const std::u32string& text) {
    std::vector<BidiLayout::Cell> cells;
    for (std::size_t i = 0; i < text.size(); ++i) {
        cells.push_back({static_cast<int>(i), 1, {static_cast<std::uint32_t>(text[i])}});
    }
    return cells;
}

// Encodes at most three bytes, so the text must stay below U+10000, as the lines used here do.
std::string utf8(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// fribidi's logical-to-visual positions of one line with a left-to-right base direction.
std::vector<int> fribidiLogicalToVisual(const std::u32string& text) {
    // The text stands between single quotes in the shell command, so a test line must not contain
    // one.
    const std::string command = "printf '%s\\n' '" + utf8(text) + "' | fribidi --ltr --nopad --nobreak --novisual --ltov";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<int> positions;
    // A failed start gives an empty list, and so does a missing fribidi, since nothing is printed;
    // the size check in the test then reports it.
    if (pipe == nullptr) return positions;
    std::array<char, 4096> buffer{};
    std::string output;
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    pclose(pipe);
    std::istringstream in(output);
    int value = 0;
    while (in >> value) positions.push_back(value);
    return positions;
}

TEST(BidiLayout, SingleRowsAgreeWithFribidi) {
    const std::u32string lines[] = {
        U"abc \u05e9\u05dc\u05d5\u05dd 123 def",
        U"\u05d0\u05d1\u05d2 x",
        U"ls \u05e7\u05d5\u05d1\u05e5 12 34 \u05d7\u05d3\u05e9 end",
        U"\u05e9\u05dc\u05d5\u05dd, world",
        U"price: 42 \u05e9\u05e7\u05dc",
    };
    for (const std::u32string& line : lines) {
        const auto expected = fribidiLogicalToVisual(line);
        ASSERT_EQ(expected.size(), line.size()) << "fribidi gave no map for " << utf8(line);
        // Each line is a frame of its own, because rows in one frame would influence each other
        // while fribidi sees a single line.
        const auto maps = BidiLayout::rowMaps({row(line)}, static_cast<int>(line.size()));
        ASSERT_EQ(maps.size(), 1u);
        // Each line has neighbouring Hebrew letters that trade places, so a map must exist.
        ASSERT_TRUE(maps[0].has_value()) << utf8(line);
        for (std::size_t i = 0; i < line.size(); ++i) {
            EXPECT_EQ(maps[0]->visualOfLogical[i], expected[i]) << utf8(line) << " column " << i;
        }
    }
}

TEST(BidiLayout, ThreeRightToLeftLettersSwapTheOuterColumns) {
    auto cells = row(U"\u05d0\u05d1\u05d2");
    const auto maps = BidiLayout::rowMaps({cells}, 6);
    ASSERT_TRUE(maps[0].has_value());
    // Columns 3 to 5 have no cells and are laid out as spaces. Trailing spaces take the
    // left-to-right base direction, so they stay put while the letters take 2, 1, 0.
    EXPECT_EQ(maps[0]->visualOfLogical, (std::vector<std::uint16_t>{2, 1, 0, 3, 4, 5}));
    EXPECT_EQ(maps[0]->rtl, (std::vector<bool>{true, true, true, false, false, false}));
}

TEST(BidiLayout, DigitsBelowARightToLeftRowReorderBecauseTheFrameIsOneParagraph) {
    // Alone, the digits follow no right-to-left letter and the row holds no trigger, so no layout
    // is done.
    const auto lone = BidiLayout::rowMaps({row(U"12 34 56")}, 8);
    EXPECT_FALSE(lone[0].has_value());
    // The first row ends in Hebrew letters, and the digits after them in the paragraph join the
    // right-to-left flow. The second row is shown as "56 34 12", which moves the "1" from column 0
    // to 6.
    const auto together = BidiLayout::rowMaps({row(U"ab \u05d0\u05d1\u05d2\u05d3\u05d4"), row(U"12 34 56")}, 8);
    ASSERT_TRUE(together[1].has_value());
    // The three digit groups are shown in reverse order, each group left to right.
    EXPECT_EQ(together[1]->visualOfLogical, (std::vector<std::uint16_t>{6, 7, 5, 3, 4, 2, 0, 1}));
}

TEST(BidiLayout, WideCellsKeepTheirColumnsInOrderInsideARun) {
    // The wide sign is neutral between two Hebrew letters and joins their run. The slots are shown
    // in the order 3, 1, 0, so visualOfLogical is 3, 1, 2, 0 and logicalOfVisual is 3, 1, 1, 0.
    std::vector<BidiLayout::Cell> cells = {{0, 1, {0x05D0}}, {1, 2, {0xFF01}}, {3, 1, {0x05D1}}};
    const auto maps = BidiLayout::rowMaps({cells}, 4);
    ASSERT_TRUE(maps[0].has_value());
    const BidiRowMap& map = *maps[0];
    EXPECT_EQ(map.visualOfLogical[2], map.visualOfLogical[1] + 1);
    EXPECT_EQ(map.logicalOfVisual[map.visualOfLogical[1]], 1);
    EXPECT_EQ(map.logicalOfVisual[map.visualOfLogical[2]], 1);
}

TEST(BidiLayout, TriggersMarksLookupsAndMirrors) {
    EXPECT_TRUE(BidiLayout::requiresReordering(0x200F));
    EXPECT_FALSE(BidiLayout::requiresReordering(0x200E));
    EXPECT_FALSE(BidiLayout::rowMaps({row(U"a\u200eb")}, 3)[0].has_value());
    // Only the number of entries is checked: a single cell cannot move, so there is no map to look
    // at.
    EXPECT_TRUE(BidiLayout::rowMaps({row(U"\u200f")}, 1).size() == 1);
    EXPECT_TRUE(BidiLayout::rowMaps({}, 5).empty());
    EXPECT_FALSE(BidiLayout::rowMaps({row(U"\u05d0\u05d1")}, 0)[0].has_value());
    // A two-column map with its columns swapped; positions outside it, such as -1 and 5, come back
    // unchanged.
    const BidiRowMap map{{1, 0}, {1, 0}, {true, true}};
    EXPECT_EQ(BidiRowMap::column(-1, map), -1);
    EXPECT_EQ(BidiRowMap::column(5, map), 5);
    EXPECT_EQ(BidiRowMap::column(0, map), 1);
    EXPECT_FALSE(BidiRowMap::isRightToLeft(7, map));
    EXPECT_EQ(BidiLayout::mirrored('('), std::optional<std::uint32_t>(')'));
    EXPECT_EQ(BidiLayout::mirrored(0x3011), std::optional<std::uint32_t>(0x3010));
    EXPECT_EQ(BidiLayout::mirrored('a'), std::nullopt);
    // An empty cell and one of only surrogates are typeset as spaces.
    std::vector<BidiLayout::Cell> cells = {{0, 1, {}}, {1, 1, {0xD800}}, {2, 1, {0x05D0}}, {3, 1, {0x05D1}}};
    // The two letters swap columns 2 and 3, which is why a map exists, while the leading spaces
    // keep the base direction and stay.
    const auto spaced = BidiLayout::rowMaps({cells}, 4);
    ASSERT_TRUE(spaced[0].has_value());
    EXPECT_EQ(spaced[0]->visualOfLogical[0], 0);
}

}  // namespace
