/*
 * Builds small made-up frames with a FrameBuilder and checks the quads that come out: their order,
 * place, colour and number, and which rows are built again. Each test fills a header, sends it
 * with its cells through the fixture's frame helper, then reads the builder's lists for rows,
 * overlays, highlights or suggestions. The fixture's atlas and builder are shared by the steps of
 * a test, so a frame can depend on the one before it, as partial frames do. Frames are built
 * inside the atlas's lock. Expected positions start from the padding, 10 across and 4 down unless
 * a test changes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/frame/QuadLayout.h"

namespace TermRender {
namespace {

using TermEngine::CellFlags;
using TermEngine::CursorInfo;
using TermEngine::FrameDamage;
using TermEngine::RGB;

constexpr RGB white{255, 255, 255};
constexpr RGB black{0, 0, 0};
constexpr RGB red{255, 0, 0};

// Scales the 0-255 channels to 0-1, so RGB{0, 0, 255} becomes {0, 0, 1, 1}. The colours are
// compared exactly, so the division has to give the same floats as the builder's own conversion.
Float4 f(RGB c, float a = 1) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, a}; }

// Drives a builder the way the engine's walk does, one frame at a time.
class FrameBuilderTest : public ::testing::Test {
  protected:
    // The builder holds only a pointer to the atlas. The two padding values differ so that a
    // mix-up of x and y shows in the expected origins.
    void SetUp() override {
        builder.atlas = &atlas;
        builder.padding = {10, 4};
    }

    // Damage is full unless a test asks otherwise, so each row is built whatever the list of dirty
    // rows says.
    TermEngine::FrameHeader header(std::uint16_t cols, std::uint16_t rows, FrameDamage damage = FrameDamage::full) {
        TermEngine::FrameHeader h;
        h.cols = cols;
        h.rows = rows;
        h.background = black;
        h.foreground = white;
        h.damage = damage;
        return h;
    }
    // Leaves the colour unset, in which case the tests expect the header's foreground, white, as
    // the cursor's colour.
    static CursorInfo cursor(std::uint16_t col, std::uint16_t row, CursorInfo::Style style = CursorInfo::Style::block) {
        CursorInfo c;
        c.visible = c.inViewport = true;
        c.col = col;
        c.row = row;
        c.style = style;
        return c;
    }
    // Takes the text by value, so the pointer handed to visitCell stays valid for the whole call.
    // The column is a logical one; on a row with a bidi map the builder works out where it is
    // drawn.
    void cell(std::uint16_t col, std::uint16_t row, std::u32string text, RGB fg = white,
              std::optional<RGB> bg = std::nullopt, std::uint16_t flags = 0,
              std::optional<RGB> underlineColor = std::nullopt) {
        builder.visitCell(col, {row}, reinterpret_cast<const std::uint32_t*>(text.data()), text.size(), fg, bg,
                          CellFlags{flags}, underlineColor);
    }
    // One whole frame: the rows in order, each given its cells by `cells`.
    template <typename Cells>
    void frame(const TermEngine::FrameHeader& h, const std::vector<std::uint16_t>& dirty, Cells&& cells) {
        // Clears the search spans so that none carry over from an earlier frame of the same
        // builder.
        builder.setSearchSpans({});
        builder.beginFrame(h);
        for (std::uint16_t r = 0; r < h.rows; ++r) {
            // Rows missing from the list are still offered to beginRow, which has the last word:
            // it accepts them all in a full frame, and the cursor's old and new rows in a partial
            // one.
            const bool isDirty = std::find(dirty.begin(), dirty.end(), r) != dirty.end();
            if (builder.beginRow(r, isDirty)) cells(r);
        }
        // A frame counts as finished only after this call; without it the next frame is a full
        // one.
        builder.endFrame();
    }
    float cw() const { return atlas.metrics().cellWidth; }
    float ch() const { return atlas.metrics().cellHeight; }
    static Quad solid(Float2 origin, Float2 size, Float4 color) { return Quad::solidRect(origin, size, color); }

    // Declared before the builder that points to it, so it is constructed first and destroyed
    // last.
    GlyphAtlas atlas{GlyphAtlas::FontConfig{}, 1.0};
    FrameBuilder builder;
};

// Feeds the same two characters twice, changing only the second one's colour. A run has a single
// colour, so the red cell must close the first run and the ligature falls apart into two glyphs.
TEST_F(FrameBuilderTest, LigatureCandidatesFormOneRunUnlessTheColourChanges) {
    atlas.withLock([&] {
        frame(header(10, 1), {}, [&](std::uint16_t) {
            cell(0, 0, U"-");
            cell(1, 0, U">");
        });
        // The count covers the latest frame alone: it reads 1 here, 2 after the next frame and 0
        // after the plain letters.
        EXPECT_EQ(builder.shapedRuns(), 1);
        ASSERT_EQ(builder.rowForegrounds()[0].size(), 1u);  // one ligature glyph

        frame(header(10, 1), {}, [&](std::uint16_t) {
            cell(0, 0, U"-");
            cell(1, 0, U">", red);
        });
        EXPECT_EQ(builder.shapedRuns(), 2);
        ASSERT_EQ(builder.rowForegrounds()[0].size(), 2u);
        EXPECT_EQ(builder.rowForegrounds()[0][1].color, f(red));
        // The second glyph belongs to column 1; the two pixels of slack allow for a bitmap that
        // starts a little left of its cell.
        EXPECT_GE(builder.rowForegrounds()[0][1].origin.x, 10 + cw() - 2);

        // Plain letters take the ASCII path: no shaping at all.
        frame(header(10, 1), {}, [&](std::uint16_t) { cell(0, 0, U"a"); cell(1, 0, U"b"); });
        EXPECT_EQ(builder.shapedRuns(), 0);
        EXPECT_EQ(builder.rowForegrounds()[0].size(), 2u);
    });
}

// Puts a fill, a selection, an underline and the block cursor on one wide cell. Each has to span
// both columns, and the shaping run has to go on at column 2, the column after the pair, and not
// at column 1.
TEST_F(FrameBuilderTest, WideCellsCoverTwoColumnsAndRunsContinueAfterThem) {
    atlas.withLock([&] {
        auto h = header(10, 1);
        h.cursor = cursor(0, 0);
        frame(h, {}, [&](std::uint16_t) {
            // White is what the cell asks for, but under the block cursor its text is drawn in the
            // frame's background colour, black.
            cell(0, 0, U"\u0915", white, red, CellFlags::wide | CellFlags::selected | CellFlags::underline);
            // Continues the complex-script run at the column after the pair: black is also the
            // colour of the text under the block cursor.
            cell(2, 0, U"\u093F", black);
        });
        const auto& bg = builder.rowBackgrounds()[0];
        // The order is the drawing order: the cell's fill, the selection over it, then the cursor
        // on top. Swapping the last two would tint the cursor with the selection.
        ASSERT_EQ(bg.size(), 3u);
        for (const Quad& q : bg) EXPECT_EQ(q.size, (Float2{2 * cw(), ch()}));
        EXPECT_EQ(bg[0].color, f(red));
        EXPECT_EQ(bg[1].color, builder.theme.selection);
        EXPECT_EQ(bg[2].color, f(white));  // the block cursor, in its cell
        EXPECT_EQ(builder.shapedRuns(), 1);
        // The cursor's cell was visited, so the block went into the row's backgrounds; drawing it
        // as an overlay as well would paint it twice.
        EXPECT_TRUE(builder.overlayBackgrounds().empty());
        // The underline spans both columns; glyphs are drawn in the default background colour.
        const auto& fg = builder.rowForegrounds()[0];
        ASSERT_FALSE(fg.empty());
        // The underline comes before the glyphs here because the run goes on past cell 0. It is as
        // wide as the pair, 2 * cw(), and takes the colour of the text under the cursor.
        EXPECT_EQ(fg.front(), solid({10, 4 + std::round(atlas.metrics().underlineY)}, {2 * cw(), atlas.metrics().lineThickness},
                                    f(black)));
        for (std::size_t i = 1; i < fg.size(); ++i) EXPECT_EQ(fg[i].color, f(black));
    });
}

// Follows the colours through the swap: the text colour becomes the fill, and the cell's
// background, or the frame's where it has none, becomes the text colour.
TEST_F(FrameBuilderTest, InverseAndFaintSwapColoursAndFadeTheText) {
    atlas.withLock([&] {
        frame(header(4, 1), {}, [&](std::uint16_t) {
            cell(0, 0, U"a", red, std::nullopt, CellFlags::inverse);
            cell(1, 0, U"b", red, std::nullopt, CellFlags::inverse | CellFlags::faint);
            cell(2, 0, U"c", red, RGB{0, 0, 255}, CellFlags::inverse);
            // Invisible text loses its glyph but not its line, and with neither a background nor
            // inverse this cell adds no fill, which is why three fills are expected for four
            // cells.
            cell(3, 0, U"d", white, std::nullopt, CellFlags::invisible | CellFlags::strikethrough);
        });
        const auto& bg = builder.rowBackgrounds()[0];
        ASSERT_EQ(bg.size(), 3u);
        // The faint cell's fill is opaque like the others: fading applies to the text after the
        // swap, not to the background.
        for (const Quad& q : bg) EXPECT_EQ(q.color, f(red));
        const auto& fg = builder.rowForegrounds()[0];
        ASSERT_EQ(fg.size(), 4u);  // three glyphs and the strike-through of the invisible cell
        EXPECT_EQ(fg[0].color, f(black));
        // Faint multiplies alpha and leaves the channels alone, so black text becomes {0, 0, 0,
        // 0.6}.
        EXPECT_EQ(fg[1].color, f(black, 0.6f));
        EXPECT_EQ(fg[2].color, f(RGB{0, 0, 255}));
        EXPECT_EQ(fg[3].mode, Quad::solid);
        // The strike-through sits at strikeY as the metrics give it, whereas the single
        // underline's position is rounded to a whole pixel first.
        EXPECT_EQ(fg[3].origin, (Float2{10 + 3 * cw(), 4 + atlas.metrics().strikeY}));
    });
}

// Every underline style is one quad per cell in the underline's colour (the text's when the
// program set none, faded with faint text): the single line a rectangle at the font's underline
// position, the others sprites of the coverage texture inside the cell; a wide cell repeats the
// pattern once per column. Overline is a line along the cell's top.
TEST_F(FrameBuilderTest, UnderlineStylesAreOneQuadPerCellInTheUnderlineColour) {
    using TermEngine::UnderlineStyle;
    // The style is a number stored in the upper bits of the cell's flags, beside the underline bit
    // that turns the line on.
    const auto styled = [](UnderlineStyle style) {
        return static_cast<std::uint16_t>(CellFlags::underline |
                                          (static_cast<int>(style) << CellFlags::underlineStyleShift));
    };
    const RGB blue{0, 0, 255};
    struct Case {
        UnderlineStyle style;
        std::optional<RGB> colour;
        std::uint16_t extra;
        Float4 expected;
    };
    // Faint fades a colour the program set as well (blue at 0.6), while invisible hides the text
    // and leaves the line at full strength.
    const Case cases[] = {
        {UnderlineStyle::single, std::nullopt, 0, f(red)},
        {UnderlineStyle::single, blue, 0, f(blue)},
        {UnderlineStyle::doubled, blue, 0, f(blue)},
        {UnderlineStyle::curly, blue, CellFlags::faint, f(blue, 0.6f)},
        {UnderlineStyle::dotted, std::nullopt, 0, f(red)},
        {UnderlineStyle::dashed, blue, CellFlags::invisible, f(blue)},
    };
    const GlyphAtlas::Metrics& m = atlas.metrics();
    atlas.withLock([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.style));
            for (const bool wide : {false, true}) {
                const std::uint16_t flags = styled(c.style) | c.extra | (wide ? CellFlags::wide : 0);
                // A space draws no glyph, so the row's foregrounds hold nothing but the underline.
                // Column 2 makes sure the offset of the cell is counted in.
                frame(header(6, 1), {}, [&](std::uint16_t) { cell(2, 0, U" ", red, std::nullopt, flags, c.colour); });
                const auto& fg = builder.rowForegrounds()[0];
                const bool patterned = c.style != UnderlineStyle::single;
                // A wide cell with a pattern needs two quads, as a sprite is one column wide; the
                // plain line is one rectangle stretched to both columns.
                ASSERT_EQ(fg.size(), patterned && wide ? 2u : 1u) << "wide " << wide;
                const float x = 10 + 2 * cw();
                if (!patterned) {
                    EXPECT_EQ(fg[0], solid({x, 4 + std::round(m.underlineY)}, {(wide ? 2 : 1) * cw(), m.lineThickness},
                                           c.expected));
                    continue;
                }
                for (std::size_t i = 0; i < fg.size(); ++i) {
                    EXPECT_EQ(fg[i].mode, Quad::coverage);
                    EXPECT_EQ(fg[i].color, c.expected);
                    EXPECT_EQ(fg[i].origin.x, x + static_cast<float>(i) * cw());
                    EXPECT_EQ(fg[i].size.x, cw());
                    // Inside the cell, and reaching the font's underline position.
                    EXPECT_GE(fg[i].origin.y, 4.0f);
                    EXPECT_LE(fg[i].origin.y + fg[i].size.y, 4 + ch());
                    // Together with the next check this asks that the sprite's vertical extent
                    // meet the line's band, without fixing the exact height, which differs between
                    // patterns.
                    EXPECT_LE(fg[i].origin.y, 4 + m.underlineY + m.lineThickness);
                    EXPECT_GE(fg[i].origin.y + fg[i].size.y, 4 + m.underlineY);
                }
            }
        }
        // The sprite of a style is drawn once: every cell of it shares its place in the texture.
        frame(header(6, 1), {}, [&](std::uint16_t) {
            cell(0, 0, U"a", red, std::nullopt, styled(UnderlineStyle::curly));
            cell(1, 0, U"b", red, std::nullopt, styled(UnderlineStyle::curly) | CellFlags::overline);
        });
        const auto& fg = builder.rowForegrounds()[0];
        // The order is glyph, curl, glyph, curl, overline, so the curls are at 1 and 3 and the
        // overline at 4.
        ASSERT_EQ(fg.size(), 5u);  // two glyphs, two curls, the overline
        // Equal texture coordinates show that the second curl reused the first one's sprite.
        EXPECT_EQ(fg[1].uv, fg[3].uv);
        EXPECT_EQ(fg[4], solid({10 + cw(), 4}, {cw(), m.lineThickness}, f(red)));
    });
}

TEST_F(FrameBuilderTest, CursorShapesAreOverlaysAndAnUnreportedBlockGoesBehindTheText) {
    atlas.withLock([&] {
        // The stroke is twice the font's line thickness, but never thinner than two pixels: a
        // thickness of 0.75 would give 1.5 and is raised to 2.
        const float k = std::max(2 * atlas.metrics().lineThickness, 2.0f);
        const Float2 at{10 + 2 * cw(), 4 + ch()};
        struct Case {
            CursorInfo::Style style;
            std::vector<Quad> overlayForegrounds;
            std::size_t overlayBackgrounds;
        };
        const Float4 c = f(white);
        // The lists are compared whole, so the hollow block's sides must come in this order: top,
        // bottom, left, right.
        const std::vector<Case> cases = {
            {CursorInfo::Style::block, {}, 1},
            {CursorInfo::Style::bar, {solid(at, {k, ch()}, c)}, 0},
            {CursorInfo::Style::underline, {solid({at.x, at.y + ch() - k}, {cw(), k}, c)}, 0},
            {CursorInfo::Style::hollowBlock,
             {solid(at, {cw(), k}, c), solid({at.x, at.y + ch() - k}, {cw(), k}, c), solid(at, {k, ch()}, c),
              solid({at.x + cw() - k, at.y}, {k, ch()}, c)},
             0},
        };
        for (const Case& test : cases) {
            auto h = header(5, 2);
            h.cursor = cursor(2, 1, test.style);
            // No cell is visited, so the block cursor has no cell to be drawn in and must come out
            // as an overlay background, still behind the text.
            frame(h, {}, [&](std::uint16_t) {});
            EXPECT_EQ(builder.overlayForegrounds(), test.overlayForegrounds);
            ASSERT_EQ(builder.overlayBackgrounds().size(), test.overlayBackgrounds);
            if (test.overlayBackgrounds) {
                EXPECT_EQ(builder.overlayBackgrounds()[0], solid(at, {cw(), ch()}, c));
            }
        }
    });
}

// The pane's look of the cursor: without the keyboard a still hollow block whatever its shape;
// in a blink's off phase no cursor at all, unless it does not blink; the text under a block
// cursor takes the cursor's colours only while the block is drawn.
TEST_F(FrameBuilderTest, TheCursorLookHollowsAnUnfocusedCursorAndHidesABlinkingOneInItsOffPhase) {
    atlas.withLock([&] {
        struct Case {
            CursorInfo::Style style;
            bool blinking;
            CursorLook look;
            std::optional<CursorInfo::Style> drawn;  // none: no cursor drawn
            bool blinks;
        };
        using S = CursorInfo::Style;
        // A cursor in its off phase still reports that it blinks, though nothing is drawn; one
        // without the keyboard reports false even when the program asked for blinking.
        const std::vector<Case> cases = {
            {S::block, true, {true, false}, S::block, true},
            {S::block, true, {true, true}, std::nullopt, true},
            {S::bar, true, {true, true}, std::nullopt, true},
            {S::block, false, {true, true}, S::block, false},
            {S::block, true, {false, false}, S::hollowBlock, false},
            {S::bar, true, {false, true}, S::hollowBlock, false},
            {S::underline, false, {false, false}, S::hollowBlock, false},
        };
        for (const Case& test : cases) {
            // Has to be set before the frame, since the quads of the cursor and the colour of the
            // text under it are settled while the frame is built.
            builder.cursorLook = test.look;
            auto h = header(5, 2);
            h.cursor = cursor(2, 1, test.style);
            h.cursor.blinking = test.blinking;
            frame(h, {}, [&](std::uint16_t r) {
                if (r == 1) cell(2, 1, U"x");
            });
            const auto label = ::testing::Message() << int(test.style) << " blinking " << test.blinking
                                                    << " focused " << test.look.focused << " off "
                                                    << test.look.blinkOff;
            EXPECT_EQ(builder.cursorBlinks(), test.blinks) << label;
            ASSERT_EQ(builder.cursor().has_value(), test.drawn.has_value()) << label;
            if (test.drawn) {
                EXPECT_EQ(builder.cursor()->style, *test.drawn) << label;
            }
            // The block is drawn in the cell (behind the glyph), the other shapes as overlays.
            const bool block = test.drawn == S::block;
            EXPECT_EQ(builder.rowBackgrounds()[1].size(), block ? 1u : 0u) << label;
            EXPECT_EQ(builder.overlayForegrounds().size(),
                      !test.drawn || block ? 0u : test.drawn == S::hollowBlock ? 4u : 1u)
                << label;
            // The positioned cursor stays, for the caret and suggestions.
            EXPECT_TRUE(builder.positionedCursor().has_value()) << label;
        }
    });
}

// Starts from a full frame, then checks that a partial one touches just the rows that can have
// changed and keeps the quads of the others as they were.
TEST_F(FrameBuilderTest, PartialFramesRebuildOnlyDirtyAndCursorRows) {
    atlas.withLock([&] {
        auto h = header(4, 10);
        h.cursor = cursor(0, 3);
        const auto everyRow = [&](std::uint16_t r) { cell(0, r, U"x"); cell(1, r, U"y"); };
        frame(h, {}, everyRow);
        EXPECT_EQ(builder.rebuiltRows(), 10);
        // A copy, not a reference: the next frame rewrites the builder's own lists.
        const auto kept = builder.rowForegrounds();

        h.damage = FrameDamage::partial;
        h.cursor = cursor(0, 7);
        std::vector<std::uint16_t> visited;
        // No row is marked dirty, yet two are visited: row 3, which the cursor left, and row 7,
        // where it now is.
        frame(h, {}, [&](std::uint16_t r) { visited.push_back(r); everyRow(r); });
        EXPECT_FALSE(builder.fullFrame());
        EXPECT_EQ(builder.rebuiltRows(), 2);
        EXPECT_EQ(visited, (std::vector<std::uint16_t>{3, 7}));
        for (std::size_t r = 0; r < kept.size(); ++r)
            if (r != 3 && r != 7) {
                EXPECT_EQ(builder.rowForegrounds()[r], kept[r]) << r;
            }
        // The x in column 0 was black under the block and is white again.
        EXPECT_NE(builder.rowForegrounds()[3], kept[3]);  // its text is no longer under the cursor
        EXPECT_EQ(builder.rowBackgrounds()[7].size(), 1u);  // the cursor moved in
        EXPECT_TRUE(builder.rowBackgrounds()[3].empty());   // and left this row

        visited.clear();
        // The cursor has not moved, but its row is built again beside the dirty row 5.
        frame(h, {5}, [&](std::uint16_t r) { visited.push_back(r); everyRow(r); });
        EXPECT_EQ(visited, (std::vector<std::uint16_t>{5, 7}));

        // A colour change, an unfinished frame or an invalidation make the next frame full.
        auto recoloured = h;
        recoloured.background = red;
        // The kept rows were built against the old colours, so a new background makes all of them
        // stale even though the header still says partial.
        frame(recoloured, {}, everyRow);
        EXPECT_TRUE(builder.fullFrame());
        // Begins a frame and never ends it, so the rows it would have filled cannot be relied on
        // by the next one.
        builder.beginFrame(h);
        frame(h, {}, everyRow);
        EXPECT_TRUE(builder.fullFrame());
        builder.invalidate();
        frame(h, {}, everyRow);
        EXPECT_TRUE(builder.fullFrame());
        // Kept quads refer to places in the atlas through their uv, so they cannot outlive a
        // reset.
        atlas.reset();
        frame(h, {}, everyRow);
        EXPECT_TRUE(builder.fullFrame());
    });
}

// Reverses a row of four columns, so logical column c is drawn at 3 - c. Cursor, glyphs, link
// underline and highlights must all go through the same map.
TEST_F(FrameBuilderTest, RightToLeftRowsPlaceEverythingAtVisualColumnsAndMirrorBrackets) {
    atlas.withLock([&] {
        // Both index lists read alike because a full reversal is its own inverse.
        const TermEngine::BidiRowMap map{{3, 2, 1, 0}, {3, 2, 1, 0}, {true, true, true, true}};
        auto h = header(4, 1);
        h.cursor = cursor(0, 0);
        // The last column is included here: 1 to 2 means two columns. Highlights differ, as their
        // end column is left out.
        builder.link = LinkHighlight{0, 1, 2};
        frame(h, {}, [&](std::uint16_t r) {
            // The map is given after beginRow accepts the row and before its cells, whose places
            // depend on it.
            builder.rowLayout(r, map);
            cell(0, 0, U"\u05D0");
            cell(1, 0, U"(");
            cell(2, 0, U"\u05D1");
        });
        builder.link.reset();
        // Logical column 0 is drawn at visual column 3: the block cursor lands there.
        ASSERT_FALSE(builder.rowBackgrounds()[0].empty());
        EXPECT_EQ(builder.rowBackgrounds()[0][0].origin, (Float2{10 + 3 * cw(), 4}));
        // The bracket is the ASCII glyph of its partner, at visual column 2.
        const GlyphAtlas::Entry partner = atlas.asciiEntry(')', 0);
        const auto& fg = builder.rowForegrounds()[0];
        // The glyph is recognised by its atlas rectangle, so finding the entry of the closing
        // bracket proves that the opening one was mirrored.
        const auto bracket = std::find_if(fg.begin(), fg.end(), [&](const Quad& q) { return q.uv == partner.uv; });
        ASSERT_NE(bracket, fg.end());
        EXPECT_EQ(bracket->origin.x, 10 + 2 * cw() + partner.offset.x);
        // The Hebrew letters are two runs (the bracket broke the run), each at its visual column.
        EXPECT_EQ(builder.shapedRuns(), 2);
        // The link underline: one segment per column, at visual columns 2 and 1.
        ASSERT_EQ(builder.overlayForegrounds().size(), 2u);
        // Logical columns 1 and 2 land on visual columns 2 and 1, so the segments run from right
        // to left.
        EXPECT_EQ(builder.overlayForegrounds()[0].origin.x, 10 + 2 * cw());
        EXPECT_EQ(builder.overlayForegrounds()[1].origin.x, 10 + 1 * cw());
        // Highlights too.
        const std::vector<ViewportHighlight> highlights{{0, 0, 2, {1, 0, 0, 1}}};
        builder.setHighlights(highlights);
        // Neighbouring columns need not stay neighbours under a map, so the highlight is split
        // into one quad a column: logical 0 and 1, at visual 3 and 2.
        ASSERT_EQ(builder.highlightBackgrounds().size(), 2u);
        EXPECT_EQ(builder.highlightBackgrounds()[0].origin.x, 10 + 3 * cw());
        // No suggestion on a row with a map.
        builder.setSuggestion(ViewportSuggestion{"abc", {3, 0}, "s", [] { return true; }});
        EXPECT_TRUE(builder.suggestionForegrounds().empty());
    });
}

TEST_F(FrameBuilderTest, FoldMarkersSitInTheLeftPadding) {
    atlas.withLock([&] {
        // The wide padding leaves room for the marker, the narrow one does not and brings in the
        // lower limit.
        for (const float pad : {40.0f, 3.0f}) {
            builder.padding = {pad, 0};
            frame(header(4, 2), {}, [&](std::uint16_t r) {
                builder.foldMarker(r, r == 1);
            });
            const Quad open = builder.rowForegrounds()[0].at(0);
            const Quad folded = builder.rowForegrounds()[1].at(0);
            EXPECT_EQ(open.color, FrameBuilder::unfoldedMarkerColor);
            EXPECT_EQ(folded.color, FrameBuilder::foldedMarkerColor);
            EXPECT_NE(open.uv, folded.uv);
            const auto glyph = atlas.shape(u"\u25BE", 0, true);
            // The marker ends two pixels short of the text, but starts no further left than 2.
            // With cells 8 wide, a padding of 40 gives 30, while 3 would give -7 and is held at 2.
            // The glyph's own offset is added after that.
            EXPECT_EQ(open.origin.x, std::max(pad - cw() - 2, 2.0f) + glyph[0].entry.offset.x);
        }
    });
}

TEST_F(FrameBuilderTest, HighlightsAreCappedInCountAndColumnsAndClippedToTheGrid) {
    atlas.withLock([&] { frame(header(100, 300), {}, [](std::uint16_t) {}); });
    std::vector<ViewportHighlight> many;
    for (std::uint16_t i = 0; i < 200; ++i) many.push_back({i, 0, 100, {0, 1, 0, 0.5f}});
    builder.setHighlights(many);
    // 128 considered, but the column budget ends after 40 full rows and 96 columns of the 41st.
    ASSERT_EQ(builder.highlightBackgrounds().size(), 41u);
    // The budget is 4096 columns: 40 rows of 100 use 4000, and the 41st gets the remaining 96.
    EXPECT_EQ(builder.highlightBackgrounds().back().size.x, 96 * cw());

    // In turn: an end past the grid, an empty range, a row past the last one, and a start at the
    // first column outside the grid. Only the first leaves anything, columns 90 to 99.
    const std::vector<ViewportHighlight> odd{{0, 90, 200, {}}, {0, 5, 5, {}}, {400, 0, 1, {}}, {1, 100, 101, {}}};
    builder.setHighlights(odd);
    // One quad and not 42: each call replaces the highlights of the call before.
    ASSERT_EQ(builder.highlightBackgrounds().size(), 1u);
    EXPECT_EQ(builder.highlightBackgrounds()[0].size.x, 10 * cw());
}

TEST_F(FrameBuilderTest, SuggestionsDrawOnlyAtTheirAnchorWhileCurrent) {
    atlas.withLock([&] {
        auto h = header(10, 2);
        h.cursor = cursor(3, 1);
        frame(h, {}, [](std::uint16_t) {});
        bool current = true;
        // The callback reads the local flag by reference, so clearing it below makes this same
        // suggestion out of date.
        const ViewportSuggestion suggestion{"ls -la", {3, 1}, "id", [&] { return current; }};
        builder.setSuggestion(suggestion);
        ASSERT_FALSE(builder.suggestionForegrounds().empty());
        for (const Quad& q : builder.suggestionForegrounds()) {
            EXPECT_EQ(q.color.w, ViewportSuggestion::opacity);
            EXPECT_GE(q.origin.x, 10 + 3 * cw());
            // Six characters from column 3 end at column 9, so no quad may reach past that edge.
            EXPECT_LE(q.origin.x + q.size.x, 10 + 9 * cw());
        }
        current = false;
        // Whether a suggestion is current is asked when it is set, and a refused one also clears
        // the quads of the one before.
        builder.setSuggestion(suggestion);
        EXPECT_TRUE(builder.suggestionForegrounds().empty());
        // One column off the cursor at column 3 is enough for it to be refused.
        builder.setSuggestion(ViewportSuggestion{"ls", {4, 1}, "id"});
        EXPECT_TRUE(builder.suggestionForegrounds().empty());
        EXPECT_EQ(builder.quadCount(), builder.backgroundQuadCount() + builder.overlayForegrounds().size());
    });
}

// Checks the flat copy of the lists: row backgrounds come first and the cursor's bar last, so the
// bar is drawn over the text.
TEST_F(FrameBuilderTest, QuadsCopyOutAsContiguousRecordsInDrawingOrder) {
    atlas.withLock([&] {
        auto h = header(3, 2);
        h.cursor = cursor(2, 1, CursorInfo::Style::bar);
        frame(h, {}, [&](std::uint16_t r) { cell(0, r, U"q", white, red); });
    });
    std::vector<Quad> all;
    builder.collectQuads(all);
    ASSERT_EQ(all.size(), builder.quadCount());
    EXPECT_EQ(all.front(), builder.rowBackgrounds()[0][0]);
    EXPECT_EQ(all.back(), builder.overlayForegrounds().back());
    std::vector<std::byte> bytes(all.size() * sizeof(Quad));
    // Gets only a start address, so the caller must provide room for all the records; the returned
    // pointer is the place just after the last one.
    std::byte* end = FrameBuilder::appendQuads(all, bytes.data());
    EXPECT_EQ(end, bytes.data() + bytes.size());
    EXPECT_EQ(std::memcmp(bytes.data(), all.data(), bytes.size()), 0);
}

// A band of a partial redraw draws the quads that can reach it, in drawing order, and skips
// the rows away from it.
TEST_F(FrameBuilderTest, ABandDrawsEveryQuadThatReachesItAndSkipsTheOtherRows) {
    atlas.withLock([&] {
        auto h = header(6, 10);
        h.cursor = cursor(3, 2, CursorInfo::Style::bar);
        frame(h, {}, [&](std::uint16_t r) {
            for (std::uint16_t c = 0; c < 6; ++c) cell(c, r, U"g", white, c % 2 ? red : black);
        });
    });
    std::vector<Quad> all;
    builder.collectQuads(all);
    const QuadLayout layout(builder);
    const float rowTop = 4 + 2 * ch();
    // The first band covers row 2, where the cursor is; the second ends at 3, above the first row,
    // which starts at 4; the third covers the whole frame.
    for (const RedrawRegion::Band band :
         {RedrawRegion::Band{static_cast<int>(rowTop), static_cast<int>(rowTop + ch())},
          RedrawRegion::Band{0, 3}, RedrawRegion::Band{0, 10'000}}) {
        const auto ranges = layout.rangesFor(band);
        std::vector<bool> drawn(all.size(), false);
        std::size_t next = 0;
        for (const auto& range : ranges) {
            ASSERT_GE(range.first, next);  // in order, not overlapping, not touching
            ASSERT_LE(range.first + range.count, all.size());
            for (std::size_t i = range.first; i < range.first + range.count; ++i) drawn[i] = true;
            // The extra one forces a gap: after a range over quads 0 to 3 the next may start at 5
            // but not at 4, since touching ranges should have been joined.
            next = range.first + range.count + 1;
        }
        std::size_t skipped = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Measures one quad at a time, by its own extent and not its row's, so a glyph that
            // sticks out of its row counts where it really reaches.
            const auto reach = RedrawRegion::reach(std::span<const Quad>(&all[i], 1));
            // Both intervals leave out their bottom edge: a quad whose top is 3 does not reach the
            // band from 0 to 3.
            const bool reaches = reach->bottom > band.top && reach->top < band.bottom;
            if (reaches) {
                // Checked in one direction only: a range may include quads that miss the band, but
                // may not leave out one that reaches it.
                EXPECT_TRUE(drawn[i]) << "quad " << i << " band " << band.top;
            }
            skipped += drawn[i] ? 0 : 1;
        }
        if (band.bottom == 10'000) {
            EXPECT_EQ(ranges, (std::vector{QuadLayout::Range{0, all.size()}}));
        } else {
            // Keeps the layout from passing the check above by drawing everything: a band of one
            // row or less must skip over half the quads.
            EXPECT_GT(skipped, all.size() / 2) << band.top;
        }
    }
}

}  // namespace
}  // namespace TermRender
