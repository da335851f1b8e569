#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/CellFills.h"
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/frame/QuadLayout.h"

namespace TermRender {
namespace {

using TermEngine::CellFlags;
using TermEngine::RGB;

constexpr RGB frameBackground{0, 0, 0};
constexpr RGB textColour{255, 255, 255};

// The texel CellFills stores for an opaque colour: red, green, blue, alpha in memory order.
std::uint32_t opaqueTexelOf(RGB c) {
    const std::uint8_t bytes[4] = {c.r, c.g, c.b, 255};
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

class CellFillsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        builder.atlas = &atlas;
        builder.padding = {10, 4};
    }
    // A full frame of `rows` rows of 6 columns, each row's cells given by `cells`.
    template <typename Cells>
    void frame(std::uint16_t rows, Cells&& cells, std::optional<TermEngine::CursorInfo> cursor = {}) {
        TermEngine::FrameHeader h;
        h.cols = 6;
        h.rows = rows;
        h.background = frameBackground;
        h.foreground = textColour;
        if (cursor) h.cursor = *cursor;
        builder.beginFrame(h);
        for (std::uint16_t r = 0; r < rows; ++r)
            if (builder.beginRow(r, true)) cells(r);
        builder.endFrame();
    }
    void cell(std::uint16_t col, std::uint16_t row, std::optional<RGB> bg, std::uint16_t flags = 0) {
        const std::uint32_t x = 'x';
        builder.visitCell(col, {row}, &x, 1, textColour, bg, CellFlags{flags}, std::nullopt);
    }

    GlyphAtlas atlas{GlyphAtlas::FontConfig{}, 1.0};
    FrameBuilder builder;
};

// Opaque cell backgrounds (plain, reversed, wide, under a block cursor) become one texel each;
// a cell without one shows the frame's background; a row with a translucent selection keeps its
// quads and is left to them, and the drawn groups skip exactly the rows the texture holds.
TEST_F(CellFillsTest, OpaqueCellsBecomeTexelsAndOtherRowsKeepTheirQuads) {
    const RGB a{10, 20, 30}, b{200, 100, 50}, c{1, 2, 3};
    TermEngine::CursorInfo cursor;
    cursor.visible = cursor.inViewport = true;
    cursor.col = 5;
    cursor.row = 0;
    cursor.style = TermEngine::CursorInfo::Style::block;
    cursor.color = RGB{9, 8, 7};
    atlas.withLock([&] {
        frame(
            3,
            [&](std::uint16_t row) {
                if (row == 0) {
                    cell(0, 0, a);
                    cell(1, 0, std::nullopt);
                    cell(2, 0, b, CellFlags::wide);  // two columns
                    cell(4, 0, std::nullopt, CellFlags::inverse);  // the foreground as its fill
                    cell(5, 0, c);                                  // under the cursor
                } else if (row == 1) {
                    cell(0, 1, a);
                    cell(1, 1, b, CellFlags::selected);
                } else {
                    cell(0, 2, std::nullopt);
                }
            },
            cursor);
    });
    const auto fills = CellFills::of(builder);
    ASSERT_TRUE(fills);
    EXPECT_EQ(fills->columns(), 6);
    EXPECT_EQ(fills->rows(), 3);
    const std::uint32_t bg = opaqueTexelOf(frameBackground);
    const std::vector<std::uint32_t> expected{
        opaqueTexelOf(a), bg, opaqueTexelOf(b), opaqueTexelOf(b), opaqueTexelOf(textColour), opaqueTexelOf(RGB{9, 8, 7}),  // row 0
        bg,       bg, bg,       bg,       bg,           bg,                    // row 1: its quads
        bg,       bg, bg,       bg,       bg,           bg};
    EXPECT_EQ(fills->texels(), expected);
    EXPECT_TRUE(fills->holdsRow(0));
    EXPECT_FALSE(fills->holdsRow(1));

    const Float2 cell{atlas.metrics().cellWidth, atlas.metrics().cellHeight};
    EXPECT_EQ(fills->quad().mode, Quad::cellFills);
    EXPECT_EQ(fills->quad().origin, (Float2{10, 4}));
    EXPECT_EQ(fills->quad().size, (Float2{6 * cell.x, 3 * cell.y}));
    EXPECT_EQ(fills->quad().uv, (Float4{0, 0, 6, 3}));

    std::vector<std::size_t> drawn;
    visitDrawnQuadGroups(builder, &*fills, [&](std::span<const Quad> quads) { drawn.push_back(quads.size()); });
    std::vector<std::size_t> all;
    builder.visitQuadGroups([&](std::span<const Quad> quads) { all.push_back(quads.size()); });
    // The fill rectangle, then every group but row 0's backgrounds.
    ASSERT_EQ(drawn.size(), all.size());
    EXPECT_EQ(drawn[0], 1u);
    EXPECT_EQ(std::vector(drawn.begin() + 1, drawn.end()), std::vector(all.begin() + 1, all.end()));
    EXPECT_EQ(all[1], builder.rowBackgrounds()[1].size());
    EXPECT_EQ(all[1], 3u);  // row 1's fill, selection and fill
}

// Nothing is taken where a texel could not stand for its quad's pixels, or where no row has a
// cell background at all.
TEST_F(CellFillsTest, NothingIsTakenOffTheWholePixelGridOrWithoutCellBackgrounds) {
    struct Case {
        const char* name;
        Float2 padding;
        bool backgrounds;
    };
    for (const Case& c : {Case{"half-pixel padding", {10.5f, 4}, true},
                          Case{"half-pixel top", {10, 4.25f}, true},
                          Case{"default backgrounds only", {10, 4}, false}}) {
        builder = FrameBuilder();
        builder.atlas = &atlas;
        builder.padding = c.padding;
        atlas.withLock([&] {
            frame(2, [&](std::uint16_t row) {
                for (std::uint16_t col = 0; col < 6; ++col)
                    cell(col, row, c.backgrounds ? std::optional(RGB{1, 2, 3}) : std::nullopt);
            });
        });
        EXPECT_FALSE(CellFills::of(builder)) << c.name;
    }
}

// A few opaque backgrounds (an idle prompt's block cursor, a coloured prompt) stay quads: the
// rectangle is taken from one quad in four cells of the 6x3 grid on (5 of its 18 cells).
TEST_F(CellFillsTest, AFewCellBackgroundsStayQuads) {
    TermEngine::CursorInfo cursor;
    cursor.visible = cursor.inViewport = true;
    cursor.col = 2;
    cursor.row = 1;
    cursor.style = TermEngine::CursorInfo::Style::block;
    cursor.color = RGB{9, 8, 7};
    struct Case {
        const char* name;
        std::uint16_t colouredCells;
        bool withCursor;
        bool taken;
    };
    for (const Case& c : {Case{"a block cursor alone", 0, true, false},
                          Case{"four coloured cells", 4, false, false},
                          Case{"four coloured cells and the cursor", 4, true, true},
                          Case{"a coloured row", 6, false, true}}) {
        builder = FrameBuilder();
        builder.atlas = &atlas;
        builder.padding = {10, 4};
        atlas.withLock([&] {
            frame(
                3,
                [&](std::uint16_t row) {
                    for (std::uint16_t col = 0; col < 6; ++col)
                        cell(col, row,
                             row == 0 && col < c.colouredCells ? std::optional(RGB{1, 2, 3})
                                                               : std::nullopt);
                },
                c.withCursor ? std::optional(cursor) : std::nullopt);
        });
        EXPECT_EQ(CellFills::of(builder).has_value(), c.taken) << c.name;
    }
}

}  // namespace
}  // namespace TermRender
