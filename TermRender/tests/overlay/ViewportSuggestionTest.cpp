/*
 * Checks the quads a viewport suggestion lays out from its text, anchor cell and atlas, without
 * any OpenGL context. The tests cover where a row ends, which texture mode and opacity a glyph
 * gets, and how glyphs larger than their space are cut. Expected values come from the atlas's own
 * metrics and entries, so they hold for whatever font is found.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/overlay/ViewportSuggestion.h"

namespace TermRender {
namespace {

constexpr Float4 white{1, 1, 1, 1};
constexpr Float2 padding{5, 3};

class ViewportSuggestionTest : public ::testing::Test {
  protected:
    // Lays out text with its anchor at the given cell, holding the atlas lock for the whole
    // layout; the quads are returned by value.
    std::vector<Quad> quads(const char* text, int column, int row, std::uint16_t columns) {
        return atlas.withLock([&] {
            return ViewportSuggestion{text, {column, row}, "id"}.quads(atlas, columns, padding, white);
        });
    }
    GlyphAtlas atlas{GlyphAtlas::FontConfig{}, 2.0};
};

TEST_F(ViewportSuggestionTest, OnlyClustersThatFitTheRowAreLaidOut) {
    const float cw = atlas.metrics().cellWidth;
    // Column 9 is the last of 10, so a takes it and b, which would need column 10, is dropped.
    const auto atEnd = quads("ab", 9, 0, 10);
    ASSERT_EQ(atEnd.size(), 1u);
    EXPECT_LE(atEnd[0].origin.x + atEnd[0].size.x, padding.x + 10 * cw);
    EXPECT_TRUE(quads("ab", 10, 0, 10).empty());
    EXPECT_TRUE(quads("ab", 12, 0, 10).empty());
    // The literal is split because a hex escape takes every hex digit after it, and a and b are
    // hex digits.
    EXPECT_TRUE(quads("\x01" "ab", 0, 0, 10).empty());  // a control character refuses the text
    EXPECT_EQ(quads("ab", 0, 0, 10).size(), 2u);
}

TEST_F(ViewportSuggestionTest, ColourGlyphsUseTheColourTextureAtTheFadedOpacity) {
    const auto emoji = quads("\xF0\x9F\x98\x80", 2, 1, 10);
    ASSERT_EQ(emoji.size(), 1u);
    EXPECT_EQ(emoji[0].mode, Quad::colour);
    EXPECT_EQ(emoji[0].color, (Float4{1, 1, 1, ViewportSuggestion::opacity}));
    for (const Quad& q : quads("ok", 0, 0, 10)) {
        EXPECT_EQ(q.mode, Quad::coverage);
        EXPECT_EQ(q.color.w, ViewportSuggestion::opacity);
    }
}

TEST_F(ViewportSuggestionTest, GlyphsAreCutToTheAnchorRowWithTexturesCutInProportion) {
    const auto& m = atlas.metrics();
    const int row = 2, column = 1;
    const float left = padding.x + column * m.cellWidth, top = padding.y + row * m.cellHeight;
    // Symbols drawn from a colour face are wider than their one cell: they are cut.
    const std::vector<std::pair<const char*, std::u16string>> texts = {
        {"\xE2\x9D\xA4", u"\u2764"}, {"\xE2\x98\x80", u"\u2600"}, {"\xE2\x9C\x94", u"\u2714"},
        {"gjpq|", u"gjpq|"}};
    // Without at least one cut glyph, the proportion checks below would compare only whole glyphs
    // and prove nothing about cutting.
    bool anyCut = false;
    for (const auto& [utf8, utf16] : texts) {
        const auto laid = quads(utf8, column, row, 20);
        const auto glyphs = atlas.withLock([&] {
            const auto shaped = atlas.shape(utf16, 0, false);
            return std::vector<GlyphAtlas::ShapedGlyph>(shaped.begin(), shaped.end());
        });
        // Pairs each quad with its uncut atlas entry. Empty glyphs produce no quad, so they are
        // skipped to keep the two lists in step.
        std::size_t next = 0;
        for (const Quad& q : laid) {
            EXPECT_GE(q.origin.x, left);
            EXPECT_GE(q.origin.y, top);
            EXPECT_LE(q.origin.y + q.size.y, top + m.cellHeight + 1e-3f);
            while (next < glyphs.size() && glyphs[next].entry.isEmpty) ++next;
            ASSERT_LT(next, glyphs.size());
            const GlyphAtlas::Entry& e = glyphs[next++].entry;
            // A cut must shorten the texture range by the same factor as the quad, or the glyph
            // would be squeezed: a height of 20 cut to 15 leaves three quarters of the range.
            EXPECT_NEAR(q.uv.w - q.uv.y, (e.uv.w - e.uv.y) * q.size.y / e.size.y, 1e-5f);
            EXPECT_NEAR(q.uv.z - q.uv.x, (e.uv.z - e.uv.x) * q.size.x / e.size.x, 1e-5f);
            anyCut = anyCut || q.size.y < e.size.y - 1e-3f || q.size.x < e.size.x - 1e-3f;
        }
    }
    EXPECT_TRUE(anyCut);
}

}  // namespace
}  // namespace TermRender
