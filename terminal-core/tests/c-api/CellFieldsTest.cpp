/*
 * Fixes the bit positions of packed row and cell words, and the widths of codepoint clusters, as
 * the C getters report them. The words are built by hand with shifts, so no terminal is needed.
 * The getters write through an untyped pointer whose expected type depends on the field, which is
 * why bool, integer and colour results are read into different variables.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zaririrovi.h"

namespace {

TEST(CellFields, RowFieldsReadTheirBits) {
    struct Case {
        TesseltRowField field;
        uint64_t word;
        uint32_t expected;
    };
    // The inverted word has every bit set except 32, so reading a neighbouring bit or using too
    // wide a mask would give 1. In the same way bit 39 alone must not show up as dirty, which is
    // bit 40.
    const Case cases[] = {
        {TESSELT_ROW_SOFT_WRAPPED, uint64_t{1} << 32, 1},
        {TESSELT_ROW_SOFT_WRAPPED, ~(uint64_t{1} << 32), 0},
        {TESSELT_ROW_WRAP_CONTINUATION, uint64_t{1} << 33, 1},
        {TESSELT_ROW_HAS_GRAPHEMES, uint64_t{1} << 34, 1},
        {TESSELT_ROW_HAS_STYLES, uint64_t{1} << 35, 1},
        {TESSELT_ROW_HAS_HYPERLINKS, uint64_t{1} << 36, 1},
        {TESSELT_ROW_SEMANTIC_PROMPT, uint64_t{3} << 37, 3},
        {TESSELT_ROW_SEMANTIC_PROMPT, uint64_t{2} << 37 | 0xFFFFFFFF, 2},
        {TESSELT_ROW_KITTY_PLACEHOLDER, uint64_t{1} << 39, 1},
        {TESSELT_ROW_DIRTY, uint64_t{1} << 40, 1},
        {TESSELT_ROW_DIRTY, uint64_t{1} << 39, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // This field has two bits and is written as a 32-bit value, while the others are written
        // as bool. No case expects the preset 99, so an output left untouched would fail.
        if (c.field == TESSELT_ROW_SEMANTIC_PROMPT) {
            uint32_t value = 99;
            ASSERT_EQ(tesselt_row_get(c.word, c.field, &value), TESSELT_SUCCESS);
            EXPECT_EQ(value, c.expected);
        } else {
            bool value = true;
            ASSERT_EQ(tesselt_row_get(c.word, c.field, &value), TESSELT_SUCCESS);
            EXPECT_EQ(value, c.expected != 0);
        }
    }
    bool flag = false;
    // Field 0 is an invalid value, whereas an id past the known ones is an unknown id.
    EXPECT_EQ(tesselt_row_get(0, 0, &flag), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_row_get(0, 9, &flag), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_row_get(0, 1, nullptr), TESSELT_INVALID_VALUE);
}

TEST(CellFields, CellFieldsReadTheirBits) {
    // The low two bits hold the content tag, here 0 for a codepoint. The codepoint starts at bit
    // 2, the style id at 26, the wide kind at 42 and the semantic content at 46; bits 44 and 45
    // are single flags.
    const uint64_t wideStyledText = uint64_t{'A'} << 2 | uint64_t{0x1234} << 26 |
                                    uint64_t{1} << 42 | uint64_t{1} << 44 | uint64_t{1} << 45 |
                                    uint64_t{3} << 46;
    // With tag 3 the bits from 2 up hold red, green and blue, 8 bits each; with tag 2 they hold a
    // palette index.
    const uint64_t rgb = 3 | uint64_t{0x11} << 2 | uint64_t{0x22} << 10 | uint64_t{0x33} << 18;
    const uint64_t palette = 2 | uint64_t{200} << 2;
    struct Case {
        uint64_t word;
        TesseltCellField field;
        uint32_t expected;
    };
    // The rgb word has bits set where a codepoint would be, yet must report codepoint 0 and no
    // text, so the getter has to look at the tag first.
    const Case cases[] = {
        {wideStyledText, TESSELT_CELL_CODEPOINT, 'A'},
        {wideStyledText, TESSELT_CELL_CONTENT_TAG, 0},
        {wideStyledText, TESSELT_CELL_WIDE, 1},
        {wideStyledText, TESSELT_CELL_HAS_TEXT, 1},
        {wideStyledText, TESSELT_CELL_HAS_STYLE, 1},
        {wideStyledText, TESSELT_CELL_HYPERLINK, 1},
        {wideStyledText, TESSELT_CELL_PROTECTED, 1},
        {wideStyledText, TESSELT_CELL_SEMANTIC_CONTENT, 3},
        {rgb, TESSELT_CELL_CODEPOINT, 0},
        {rgb, TESSELT_CELL_HAS_TEXT, 0},
        {rgb, TESSELT_CELL_CONTENT_TAG, 3},
        {palette, TESSELT_CELL_BG_PALETTE_INDEX, 200},
        {0, TESSELT_CELL_HAS_STYLE, 0},
        {0, TESSELT_CELL_HAS_TEXT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        uint32_t value = 0;  // every field fits; the bytes not written stay 0
        ASSERT_EQ(tesselt_cell_get(c.word, c.field, &value), TESSELT_SUCCESS);
        EXPECT_EQ(value, c.expected);
    }
    uint16_t style = 0;
    ASSERT_EQ(tesselt_cell_get(wideStyledText, TESSELT_CELL_STYLE_ID, &style), TESSELT_SUCCESS);
    EXPECT_EQ(style, 0x1234);
    TesseltColorRgb color{};
    ASSERT_EQ(tesselt_cell_get(rgb, TESSELT_CELL_BG_RGB, &color), TESSELT_SUCCESS);
    EXPECT_EQ(color.r, 0x11);
    EXPECT_EQ(color.g, 0x22);
    EXPECT_EQ(color.b, 0x33);
    EXPECT_EQ(tesselt_cell_get(0, 12, &style), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_cell_get(0, 0, &style), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_cell_get(0, TESSELT_CELL_WIDE, nullptr), TESSELT_INVALID_VALUE);
}

TEST(CellFields, ClusterWidths) {
    struct Case {
        std::vector<uint32_t> codepoints;
        size_t taken;
        uint8_t width;
    };
    // Only the first cluster is measured: taken is how many codepoints it uses, width how many
    // cells it fills. Three regional indicators take 2, as flags are pairs, and 'a' with a skin
    // tone takes 1, as the tone does not attach to a letter. The emoji selector 0xFE0F widens '1'
    // but not 'a'.
    const Case cases[] = {
        {{}, 0, 0},
        {{'e', 0x301}, 2, 1},
        {{0x2764, 0xFE0F}, 2, 2},
        {{0x2764, 0xFE0E}, 2, 1},
        {{'a', 0xFE0F}, 2, 1},
        {{'1', 0xFE0F}, 2, 2},
        {{0x1F468, 0x200D, 0x1F469}, 3, 2},
        {{'a', 0x1F3FB}, 1, 1},
        {{0x1F44D, 0x1F3FB}, 2, 2},
        {{0x1100, 0x1161}, 2, 2},
        {{0x301}, 1, 0},
        {{0x110000, 'a'}, 1, 1},
        {{'a', 0x110000}, 1, 1},
        {{'\r', '\n'}, 1, 0},
        {{0x1F1E9, 0x1F1EA, 0x1F1EB}, 2, 2},
        {{'a', 'b'}, 1, 1},
    };
    for (const Case& c : cases) {
        // An empty list has no first codepoint to use as the trace label.
        SCOPED_TRACE(c.codepoints.empty() ? 0 : c.codepoints[0]);
        uint8_t width = 77;
        EXPECT_EQ(tesselt_codepoints_width(c.codepoints.data(), c.codepoints.size(), &width),
                  c.taken);
        EXPECT_EQ(width, c.width);
        // The width output is optional; the count must be the same without it.
        EXPECT_EQ(tesselt_codepoints_width(c.codepoints.data(), c.codepoints.size(), nullptr),
                  c.taken);
    }
    uint8_t width = 5;
    // A null list counts as empty whatever its length says, and the width is still written.
    EXPECT_EQ(tesselt_codepoints_width(nullptr, 3, &width), 0u);
    EXPECT_EQ(width, 0);
}

}  // namespace
