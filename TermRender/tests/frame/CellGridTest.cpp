#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/CellGrid.h"
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/frame/QuadLayout.h"
#include "TermRender/overlay/ViewportHighlight.h"

namespace TermRender {
namespace {

using TermEngine::CellFlags;
using TermEngine::RGB;

constexpr RGB frameBackground{0, 0, 0};
constexpr RGB textColour{255, 255, 255};

// The background CellGrid stores for an opaque colour: red, green, blue, alpha in memory order.
std::uint32_t opaqueTexelOf(RGB c) {
    const std::uint8_t bytes[4] = {c.r, c.g, c.b, 255};
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A visible block cursor at the cell, in a colour of its own.
TermEngine::CursorInfo blockCursorAt(std::uint16_t col, std::uint16_t row) {
    TermEngine::CursorInfo cursor;
    cursor.visible = cursor.inViewport = true;
    cursor.col = col;
    cursor.row = row;
    cursor.style = TermEngine::CursorInfo::Style::block;
    cursor.color = RGB{9, 8, 7};
    return cursor;
}

class CellGridTest : public ::testing::Test {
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
    // A cell of `scalar` (none for 0).
    void cell(std::uint16_t col, std::uint16_t row, std::optional<RGB> bg, std::uint16_t flags = 0,
              std::uint32_t scalar = 'x') {
        builder.visitCell(col, {row}, scalar ? &scalar : nullptr, scalar ? 1 : 0, textColour, bg,
                          CellFlags{flags}, std::nullopt);
    }
    // The quads drawn besides the grid's rectangle (every quad without one).
    std::vector<Quad> drawnQuads(const CellGrid* grid) const {
        std::vector<Quad> drawn;
        visitDrawnQuadGroups(builder, grid, [&](std::span<const Quad> quads) {
            drawn.insert(drawn.end(), quads.begin(), quads.end());
        });
        if (grid) drawn.erase(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(grid->quads().size()));
        return drawn;
    }

    GlyphAtlas atlas{GlyphAtlas::FontConfig{}, 1.0};
    FrameBuilder builder;
};

// Opaque cell backgrounds (plain, reversed, wide, under a block cursor) become one texel each;
// a cell without one shows the frame's background; a row with a translucent selection keeps its
// quads and is left to them, and the drawn groups skip exactly the rows the texture holds.
TEST_F(CellGridTest, OpaqueCellsBecomeTexelsAndOtherRowsKeepTheirQuads) {
    const RGB a{10, 20, 30}, b{200, 100, 50}, c{1, 2, 3};
    const TermEngine::CursorInfo cursor = blockCursorAt(5, 0);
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
    CellGrid grid;
    ASSERT_TRUE(grid.take(builder));
    const CellGrid* fills = &grid;
    EXPECT_EQ(fills->columns(), 6);
    EXPECT_EQ(fills->rows(), 3);
    const std::uint32_t bg = opaqueTexelOf(frameBackground);
    const std::vector<std::uint32_t> expected{
        opaqueTexelOf(a), bg, opaqueTexelOf(b), opaqueTexelOf(b), opaqueTexelOf(textColour), opaqueTexelOf(RGB{9, 8, 7}),  // row 0
        bg,       bg, bg,       bg,       bg,           bg,                    // row 1: its quads
        bg,       bg, bg,       bg,       bg,           bg};
    std::vector<std::uint32_t> backgrounds;
    for (const CellGrid::Texel& texel : fills->texels()) backgrounds.push_back(texel.background);
    EXPECT_EQ(backgrounds, expected);
    EXPECT_TRUE(fills->holdsRow(0));
    EXPECT_FALSE(fills->holdsRow(1));

    const Float2 cell{atlas.metrics().cellWidth, atlas.metrics().cellHeight};
    // A rectangle a row over the cells with backgrounds of their own (row 1 has none: its quads
    // draw it; row 2 has no backgrounds: its glyph stays a quad).
    const auto rectangle = [&](float column, float row, float columns) {
        Quad quad;
        quad.origin = {10 + column * cell.x, 4 + row * cell.y};
        quad.size = {columns * cell.x, cell.y};
        quad.uv = {column * cell.x, row * cell.y, (column + columns) * cell.x, (row + 1) * cell.y};
        quad.color = {1, 1, 1, 1};
        quad.mode = Quad::cellGrid;
        return quad;
    };
    EXPECT_EQ(fills->quads(), (std::vector<Quad>{rectangle(0, 0, 6)}));
    // Then row 1's backgrounds (its fill, selection and fill), its glyphs and row 2's: every
    // glyph of row 0 is the texture's.
    const std::vector<Quad> drawn = drawnQuads(fills);
    std::vector<Quad> expectedQuads;
    for (const auto* row : {&builder.rowBackgrounds()[1], &builder.rowForegrounds()[1],
                            &builder.rowForegrounds()[2]})
        expectedQuads.insert(expectedQuads.end(), row->begin(), row->end());
    EXPECT_EQ(builder.rowBackgrounds()[1].size(), 3u);
    EXPECT_EQ(drawn, expectedQuads);
    EXPECT_EQ(fills->heldGlyphs(), builder.rowForegrounds()[0].size());
}

// Nothing is taken where a texel could not stand for its quad's pixels, or where no row has a
// cell background at all (text alone costs a software rasteriser less as quads).
TEST_F(CellGridTest, NothingIsTakenOffTheWholePixelGridOrWithoutCellBackgrounds) {
    struct Case {
        const char* name;
        Float2 padding;
        bool backgrounds;
        std::uint32_t scalar;
        bool taken;
    };
    for (const Case& c : {Case{"half-pixel padding", {10.5f, 4}, true, 'x', false},
                          Case{"half-pixel top", {10, 4.25f}, true, 'x', false},
                          Case{"default backgrounds, no glyphs", {10, 4}, false, 0, false},
                          Case{"default backgrounds, text", {10, 4}, false, 'x', false},
                          Case{"coloured cells, text", {10, 4}, true, 'x', true}}) {
        builder = FrameBuilder();
        builder.atlas = &atlas;
        builder.padding = c.padding;
        atlas.withLock([&] {
            frame(2, [&](std::uint16_t row) {
                for (std::uint16_t col = 0; col < 6; ++col)
                    cell(col, row, c.backgrounds ? std::optional(RGB{1, 2, 3}) : std::nullopt, 0,
                         c.scalar);
            });
        });
        EXPECT_EQ(CellGrid().take(builder), c.taken) << c.name;
    }
}

// A few opaque backgrounds (an idle prompt's block cursor, a coloured prompt) stay quads, with
// any number of glyphs: the grid is taken from one background quad in four cells of the 6x3
// grid on (5 of its 18 cells).
TEST_F(CellGridTest, AFewCellBackgroundsStayQuads) {
    const TermEngine::CursorInfo cursor = blockCursorAt(2, 1);
    struct Case {
        const char* name;
        std::uint16_t colouredCells;
        std::uint16_t glyphs;
        bool withCursor;
        bool taken;
    };
    for (const Case& c : {Case{"a block cursor alone", 0, 0, true, false},
                          Case{"four coloured cells", 4, 0, false, false},
                          Case{"four coloured cells and the cursor", 4, 0, true, true},
                          Case{"a coloured row", 6, 0, false, true},
                          Case{"four coloured cells and text", 4, 6, false, false},
                          Case{"a coloured row and text", 6, 6, false, true}}) {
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
                                                               : std::nullopt,
                             0, row == 2 && col < c.glyphs ? 'x' : 0);
                },
                c.withCursor ? std::optional(cursor) : std::nullopt);
        });
        EXPECT_EQ(CellGrid().take(builder), c.taken) << c.name;
    }
}

// Which glyphs the texture draws: a plain glyph in its cell (faint, reversed, under the block
// cursor too) is a texel's, with its atlas rectangle, place and colour; a glyph under a
// decoration, a highlight, the hollow cursor, in a row with a translucent selection, or one
// that leaves its cell (a wide character) keeps its quad, in its order.
TEST_F(CellGridTest, GlyphsInsideTheirCellsBecomeTexelsAndTheRestKeepTheirQuads) {
    using F = CellFlags;
    const RGB fill{30, 60, 90};
    struct Cell {
        std::uint16_t col, row;
        std::optional<RGB> bg;
        std::uint16_t flags;
        std::uint32_t scalar;
        bool held;
    };
    // Row 0 spans columns 1-4 (its coloured cells), row 1 all of them; row 2 has a selection.
    const std::vector<Cell> cells{
        {0, 0, std::nullopt, 0, 'a', false},  // outside its row's rectangle
        {1, 0, fill, 0, 'b', true},
        {2, 0, std::nullopt, F::underline, 'c', false},
        {3, 0, std::nullopt, F::faint, 'd', true},
        {4, 0, std::nullopt, F::inverse, 'e', true},
        {5, 0, std::nullopt, 0, 'f', false},  // outside
        {0, 1, fill, 0, 'g', true},
        {1, 1, fill, 0, 'h', false},  // highlighted
        {2, 1, fill, 0, 'i', false},  // highlighted
        {3, 1, fill, 0, 'j', true},   // under the block cursor
        {4, 1, fill, F::wide | F::strikethrough, 0x4E2D, false},
        {0, 2, fill, 0, 'k', false},
        {1, 2, fill, F::selected, 'l', false},
        {2, 2, fill, 0, 'm', false},
        {3, 2, fill, 0, 'n', false},
    };
    for (const bool hollow : {false, true}) {
        SCOPED_TRACE(hollow ? "hollow cursor" : "block cursor");
        TermEngine::CursorInfo cursor;
        cursor.visible = cursor.inViewport = true;
        cursor.col = 3;
        cursor.row = 1;
        cursor.style = hollow ? TermEngine::CursorInfo::Style::hollowBlock : TermEngine::CursorInfo::Style::block;
        builder = FrameBuilder();
        builder.atlas = &atlas;
        builder.padding = {10, 4};
        CellGrid grid;
        std::vector<std::vector<Quad>> glyphsOf(cells.size());
        atlas.withLock([&] {
            frame(
                3,
                [&](std::uint16_t row) {
                    for (std::size_t i = 0; i < cells.size(); ++i) {
                        const Cell& c = cells[i];
                        if (c.row != row) continue;
                        const std::size_t before = builder.rowForegrounds()[row].size();
                        cell(c.col, c.row, c.bg, c.flags, c.scalar);
                        const auto& after = builder.rowForegrounds()[row];
                        glyphsOf[i].assign(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
                    }
                },
                cursor);
            const ViewportHighlight highlight{1, 1, 3, {1, 0, 0, 0.5f}};
            builder.setHighlights({&highlight, 1});
            ASSERT_TRUE(grid.take(builder));
        });
        const std::vector<Quad> drawn = drawnQuads(&grid);
        const auto isDrawn = [&](const Quad& quad) { return std::find(drawn.begin(), drawn.end(), quad) != drawn.end(); };
        const float atlasSize = static_cast<float>(atlas.grayTexture().size());
        const Float2 cellSize{atlas.metrics().cellWidth, atlas.metrics().cellHeight};
        std::size_t held = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = cells[i];
            const bool expected = c.held && !(hollow && c.col == cursor.col && c.row == cursor.row);
            ASSERT_FALSE(glyphsOf[i].empty()) << "cell " << i;
            const Quad& glyph = glyphsOf[i].front();
            EXPECT_EQ(isDrawn(glyph), !expected) << "cell " << i;
            for (std::size_t q = 1; q < glyphsOf[i].size(); ++q) EXPECT_TRUE(isDrawn(glyphsOf[i][q])) << "cell " << i;
            const CellGrid::Texel& texel = grid.texels()[c.row * 6u + c.col];
            if (!expected) {
                EXPECT_EQ(texel.glyphBox, 0u) << "cell " << i;
                continue;
            }
            ++held;
            // The bitmap's part inside its cell (its margin outside it is empty).
            const Float2 cellAt{10 + c.col * cellSize.x, 4 + c.row * cellSize.y};
            const float left = std::max(glyph.origin.x, cellAt.x), top = std::max(glyph.origin.y, cellAt.y);
            const float right = std::min(glyph.origin.x + glyph.size.x, cellAt.x + cellSize.x);
            const float bottom = std::min(glyph.origin.y + glyph.size.y, cellAt.y + cellSize.y);
            const auto byte = [](float value) { return static_cast<std::uint32_t>(value); };
            EXPECT_EQ(texel.glyphBox, byte(left - cellAt.x) | byte(top - cellAt.y) << 8 |
                                          byte(right - left) << 16 | byte(bottom - top) << 24)
                << "cell " << i;
            EXPECT_EQ(texel.atlasAt, byte(glyph.uv.x * atlasSize + left - glyph.origin.x) |
                                         byte(glyph.uv.y * atlasSize + top - glyph.origin.y) << 16)
                << "cell " << i;
            const std::uint8_t alpha = c.flags == F::faint ? 153 : 255;
            const RGB colour = c.flags == F::inverse || (!hollow && c.col == 3 && c.row == 1) ? frameBackground : textColour;
            EXPECT_EQ(texel.background, opaqueTexelOf(c.flags == F::inverse ? textColour
                                                      : !hollow && c.col == 3 && c.row == 1 ? textColour
                                                      : c.bg ? *c.bg : frameBackground))
                << "cell " << i;
            EXPECT_EQ(texel.foreground, (opaqueTexelOf(colour) & 0x00ffffffu) | std::uint32_t{alpha} << 24) << "cell " << i;
        }
        EXPECT_EQ(grid.heldGlyphs(), held);
        // The quads drawn are the frame's, in order, less those the texture holds.
        std::vector<Quad> all = drawnQuads(nullptr);
        std::vector<Quad> kept;
        std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [&](const Quad& quad) {
            return isDrawn(quad);
        });
        EXPECT_EQ(kept, drawn);
    }
}

// A small redraw (a key's echo) keeps its quads; a large one or a full frame takes the grid.
TEST_F(CellGridTest, ASmallRedrawKeepsItsQuads) {
    atlas.withLock([&] {
        frame(3, [&](std::uint16_t row) {
            for (std::uint16_t col = 0; col < 6; ++col) cell(col, row, RGB{1, 2, 3});
        });
    });
    const int height = 100;
    struct Case {
        const char* name;
        int top, bottom;
        bool taken;
    };
    for (const Case& c : {Case{"a row of 24 pixels", 10, 34, false}, Case{"25 pixels", 10, 35, true}}) {
        RedrawRegion region;
        region.add(c.top, c.bottom);
        EXPECT_EQ(CellGrid().take(builder, region, height), c.taken) << c.name;
    }
    EXPECT_TRUE(CellGrid().take(builder));
}

}  // namespace
}  // namespace TermRender
