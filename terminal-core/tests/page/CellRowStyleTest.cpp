/*
 * Pins the 64-bit layouts of cells, rows and styles by comparing whole raw words, so a field that
 * moves or spills into a neighbour fails. The cell tests go on to the scan for text and to the
 * repair of stored words, where damaged input must become a valid cell. The style tests cover the
 * two packed words, the hash over them and the blank cell that an erase leaves behind. Expected
 * values are mostly written as literal shifts, so they do not follow a change in the layout
 * constants.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "page/Cell.h"
#include "page/Row.h"
#include "page/Style.h"

namespace zaririrovi {
namespace {

TEST(Cell, FieldsSitAtTheirSharedBitPositions) {
    struct Case {
        const char* what;
        Cell cell;
        uint64_t raw;
    };
    auto with = [](auto change) {
        Cell c;
        change(c);
        return c;
    };
    // Each case sets one field on an otherwise zero cell. For example, palette index 0xAB is
    // shifted left by 2 to 0x2AC, and the tag value 2 in the low bits makes 0x2AE.
    const Case cases[] = {
        {"codepoint", Cell::text(0x10FFFF), 0x10FFFFull << 2},
        {"grapheme tag", with([](Cell& c) { c.set_content_tag(ContentTag::textWithGrapheme); }), 1},
        {"palette", Cell::backgroundPalette(0xAB), 2 | (0xABull << 2)},
        {"rgb", Cell::backgroundRgb(0x11, 0x22, 0x33),
         3 | (0x11ull << 2) | (0x22ull << 10) | (0x33ull << 18)},
        {"style id", with([](Cell& c) { c.set_style_id(0xFFFF); }), 0xFFFFull << 26},
        {"wide", with([](Cell& c) { c.set_width_kind(WidthKind::wide); }), 1ull << 42},
        {"spacer head", with([](Cell& c) { c.set_width_kind(WidthKind::spacerHead); }), 3ull << 42},
        {"protected", with([](Cell& c) { c.set_protected(true); }), 1ull << 44},
        {"hyperlink", with([](Cell& c) { c.set_has_hyperlink(true); }), 1ull << 45},
        {"prompt", with([](Cell& c) { c.set_semantic_content(SemanticContent::prompt); }), 2ull << 46},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cell.raw, c.raw) << c.what;
    }

    // With all fields set together, a setter that clears or overwrites a neighbour's bits shows up
    // here, which the single-field cases cannot reveal.
    Cell all = Cell::text(0x1F600);
    all.set_style_id(7);
    all.set_width_kind(WidthKind::wide);
    all.set_protected(true);
    all.set_has_hyperlink(true);
    all.set_semantic_content(SemanticContent::input);
    EXPECT_EQ(all.codepoint(), 0x1F600u);
    EXPECT_EQ(all.style_id(), 7);
    EXPECT_EQ(all.width_kind(), WidthKind::wide);
    EXPECT_TRUE(all.is_protected());
    EXPECT_TRUE(all.has_hyperlink());
    EXPECT_EQ(all.semantic_content(), SemanticContent::input);
    // Smaller values replace larger ones, so the setters have to clear the old bits first. Merely
    // or-ing 'a' into 0x1F600 would leave a mixed codepoint.
    all.set_codepoint('a');
    all.set_style_id(0);
    EXPECT_EQ(all.codepoint(), uint32_t{'a'});
    EXPECT_EQ(all.width_kind(), WidthKind::wide);
    // The fields end at bit 47; bits 48 to 63 are reserved and stay zero.
    EXPECT_EQ(all.raw >> 48, 0u);
}

TEST(Cell, BackgroundCellsReadAsHavingNoCodepoint) {
    Cell rgb = Cell::backgroundRgb(0xFF, 0xFF, 0xFF);
    // The colour shares its bits with the codepoint, so a white background has codepoint bits set.
    // The getter must consult the content tag before it trusts them.
    EXPECT_NE(rgb.raw & Cell::codepointMask, 0u);
    EXPECT_EQ(rgb.codepoint(), 0u);
    EXPECT_FALSE(rgb.hasText());
    EXPECT_EQ(rgb.red(), 0xFF);
    EXPECT_EQ(Cell::backgroundPalette(9).codepoint(), 0u);
    EXPECT_EQ(Cell::backgroundPalette(9).palette_index(), 9);
}

TEST(Cell, AnyHasTextIgnoresBackgroundsAndStyles) {
    Cell styledBlank;
    styledBlank.set_style_id(3);
    // 37 cells make four blocks of eight and a remainder of five, so both the block loop and the
    // tail are exercised.
    std::vector<Cell> cells(37);
    for (size_t i = 0; i < cells.size(); ++i) {
        // The colour payloads are all ones: a scan that tested only for nonzero codepoint bits
        // would take these cells for text.
        cells[i] = i % 3 == 0   ? Cell::backgroundRgb(0xFF, 0xFF, 0xFF)
                   : i % 3 == 1 ? Cell::backgroundPalette(0xFF)
                                : styledBlank;
    }
    EXPECT_FALSE(Cell::anyHasText(cells.data(), cells.size()));
    EXPECT_FALSE(Cell::anyHasText(cells.data(), 0));
    // Text in every position: inside the blocks of eight (among backgrounds, and among plain
    // blanks) and in the remainder.
    for (size_t at = 0; at < cells.size(); ++at) {
        std::vector<Cell> mixed = cells;
        mixed[at] = Cell::text('x');
        EXPECT_TRUE(Cell::anyHasText(mixed.data(), mixed.size())) << at;
        std::vector<Cell> blanks(cells.size());
        blanks[at] = Cell::text('x');
        EXPECT_TRUE(Cell::anyHasText(blanks.data(), blanks.size())) << at;
        // The count ends just before the text cell, so the scan must not look one cell too far. At
        // position 0 the range is empty.
        EXPECT_FALSE(Cell::anyHasText(blanks.data(), at)) << at;
    }
}

TEST(Cell, StoredWordsAreMadeValid) {
    struct Case {
        uint64_t stored;
        uint64_t expected;
    };
    // U+FFFD, the replacement character, with tag bits 0. A bad codepoint in a grapheme cell
    // therefore loses the grapheme tag as well.
    const uint64_t fffd = 0xFFFDull << 2;
    const Case cases[] = {
        {0xD800ull << 2, fffd},
        {0xDFFFull << 2, fffd},
        {0x110000ull << 2, fffd},
        {(0x1FFFFFull << 2) | 1, fffd},               // grapheme tag with an invalid codepoint
        {(0xD800ull << 2) | (5ull << 26), fffd | (5ull << 26)},  // the style id stays
        {(0x10EEEEull << 2), 0x10EEEEull << 2},         // valid: unchanged
        {(0x41ull << 2) | (3ull << 46), 0x41ull << 2},  // semantic 3 becomes output
        {(0x41ull << 2) | (0xBEEFull << 48), 0x41ull << 2},
        {2 | (0xD8ull << 2), 2 | (0xD8ull << 2)},       // palette bits are no codepoint
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cell::fromStored(c.stored).raw, c.expected) << std::hex << c.stored;
    }
}

TEST(Cell, RandomStoredWordsAlwaysBecomeValidPageCells) {
    // The fixed seed repeats the same words on each run, so a failure can be reproduced.
    std::mt19937_64 random(17);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t word = random();
        const Cell cell = Cell::fromStored(word);
        ASSERT_EQ(cell.raw & Cell::reservedMask, 0u);
        ASSERT_NE(static_cast<unsigned>(cell.semantic_content()), 3u);
        if (cell.hasTextTag()) {
            ASSERT_TRUE(Cell::isValidCodepoint(cell.codepoint())) << std::hex << word;
        } else {  // background cells keep their colour bits
            // Builds the expected word from the input: reserved bits are dropped, and whatever
            // else is not an invalid semantic value must survive unchanged.
            uint64_t expected = word & ~Cell::reservedMask;
            // Equality with the mask means both semantic bits are set, which is the invalid value
            // 3. Clearing both turns it into 0.
            if ((expected & Cell::semanticContentMask) == Cell::semanticContentMask) {
                expected &= ~Cell::semanticContentMask;
            }
            ASSERT_EQ(cell.raw, expected);
        }
    }
}

TEST(Row, FieldsSitAtTheirSharedBitPositions) {
    Row row;
    // The offset fills the low 32 bits. This value has bit 31 set, so a sign extension on the way
    // to 64 bits would flood the flags above.
    row.set_cells_offset(0xDEADBEEF);
    EXPECT_EQ(row.raw, 0xDEADBEEFull);
    // Bits 37 and 38 are absent from this table because they hold the two-bit prompt kind, checked
    // below.
    const struct {
        void (Row::*set)(bool);
        unsigned bit;
    } flags[] = {
        {&Row::set_soft_wrapped, 32},   {&Row::set_continues_previous, 33},
        {&Row::set_has_graphemes, 34},  {&Row::set_has_styles, 35},
        {&Row::set_has_hyperlinks, 36}, {&Row::set_has_kitty_placeholder, 39},
        {&Row::set_dirty, 40},          {&Row::set_known_blank, 41},
    };
    for (const auto& flag : flags) {
        Row r;
        (r.*flag.set)(true);
        // Comparing the whole word shows that the setter touches its own bit only; clearing must
        // then bring the row back to zero.
        EXPECT_EQ(r.raw, 1ull << flag.bit);
        (r.*flag.set)(false);
        EXPECT_EQ(r.raw, 0u);
    }
    Row prompt;
    prompt.set_prompt_kind(PromptKind::promptContinuation);
    EXPECT_EQ(prompt.raw, 2ull << 37);
    EXPECT_EQ(prompt.prompt_kind(), PromptKind::promptContinuation);
}

TEST(Style, WordsAndColoursSitAtTheirSharedBitPositions) {
    Style style;
    style.set_fg_color(StyleColor::rgb(1, 2, 3));
    style.set_bg_color(StyleColor::palette(200));
    style.set_underline_color(StyleColor::rgb(4, 5, 6));
    style.set(Style::bold, true);
    style.set(Style::overline, true);
    style.set_underline(Underline::dashed);
    // Each colour takes 32 bits with its kind in the lowest byte. The foreground rgb(1, 2, 3) is
    // kind 2 followed by 1, 2, 3, giving 0x03020102; the background palette 200 is kind 1 with
    // 0xC8 above it, giving 0xC801.
    EXPECT_EQ(style.words[0], 0x03020102ull | (0x0000C801ull << 32));
    // The second word holds the underline colour in its low half, the flags from bit 32 and the
    // underline shape from bit 40.
    EXPECT_EQ(style.words[1], 0x06050402ull | (0x81ull << 32) | (5ull << 40));
    EXPECT_EQ(style.words[1] & ~Style::word1SignificantMask, 0u);
    style.set(Style::bold, false);
    EXPECT_EQ(style.flags(), Style::overline);
    EXPECT_EQ(style.bg_color().palette_index(), 200);
}

TEST(Style, OnlyTheAllZeroStyleIsDefault) {
    Style underlineColour;
    // Palette index 0 has a zero payload but a nonzero kind byte, so a style that names colour 0
    // stays distinct from one with no colour.
    underlineColour.set_underline_color(StyleColor::palette(0));
    EXPECT_FALSE(underlineColour.isDefault());
    EXPECT_TRUE(Style{}.isDefault());
    EXPECT_NE(underlineColour.hash(), Style{}.hash());
    EXPECT_NE(underlineColour, Style{});
}

TEST(Style, HashMixesBothWords) {
    // Hash values of a few styles differ in their low bits (the set's buckets).
    std::vector<uint64_t> lows;
    for (uint32_t i = 0; i < 64; ++i) {
        Style s;
        // This style differs only in the first word, and the one below only in the second, so
        // ignoring either word would make 64 hashes collide.
        s.set_fg_color(StyleColor::palette(static_cast<uint8_t>(i)));
        lows.push_back(s.hash() & 127);
        Style t;
        t.set_flags(static_cast<uint8_t>(i));
        lows.push_back(t.hash() & 127);
    }
    std::sort(lows.begin(), lows.end());
    auto distinct = std::unique(lows.begin(), lows.end()) - lows.begin();
    // 128 hashes fall into 128 buckets. An ideal random hash would reach about 81 distinct ones,
    // so 60 leaves room for chance but still rejects clustering.
    EXPECT_GT(distinct, 60);
    // The fixed mixing function, pinned on known words.
    Style known;
    known.words[0] = 1;
    known.words[1] = 2;
    EXPECT_EQ(known.hash(), 0x5FFA157123387323ull);
    // The same words that the layout test above builds from its colours, flags and dashed
    // underline.
    known.words[0] = 0x0000C80103020102ull;
    known.words[1] = 0x0000058106050402ull;
    EXPECT_EQ(known.hash(), 0xBE4DBF18955B9C6Eull);
}

TEST(Style, EraseBlankCarriesOnlyTheBackgroundColour) {
    Style palette;
    palette.set_bg_color(StyleColor::palette(4));
    palette.set_fg_color(StyleColor::rgb(9, 9, 9));
    palette.set(Style::bold, true);
    Style rgb;
    rgb.set_bg_color(StyleColor::rgb(10, 20, 30));
    rgb.set_underline(Underline::curly);
    Style fgOnly;
    fgOnly.set_fg_color(StyleColor::palette(1));

    // The background becomes the content of the cell and the style id stays 0, so a blank holds no
    // reference to the style it came from.
    EXPECT_EQ(eraseBlankCell(5, palette), Cell::backgroundPalette(4));
    EXPECT_EQ(eraseBlankCell(5, rgb), Cell::backgroundRgb(10, 20, 30));
    EXPECT_EQ(eraseBlankCell(5, fgOnly), Cell{});
    // Id 0 decides alone: the background in the style passed along is ignored.
    EXPECT_EQ(eraseBlankCell(0, palette), Cell{});  // the default style id
}

}  // namespace
}  // namespace zaririrovi
