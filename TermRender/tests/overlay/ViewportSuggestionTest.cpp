#include <gtest/gtest.h>

#include <cmath>

#include "atlas/GlyphAtlas.h"
#include "overlay/ViewportSuggestion.h"

namespace TermRender {
namespace {

constexpr Float4 white{1, 1, 1, 1};
constexpr Float2 padding{5, 3};

class ViewportSuggestionTest : public ::testing::Test {
  protected:
    std::vector<Quad> quads(const char* text, int column, int row, std::uint16_t columns) {
        return atlas.withLock([&] {
            return ViewportSuggestion{text, {column, row}, "id"}.quads(atlas, columns, padding, white);
        });
    }
    GlyphAtlas atlas{GlyphAtlas::FontConfig{}, 2.0};
};

TEST_F(ViewportSuggestionTest, OnlyClustersThatFitTheRowAreLaidOut) {
    const float cw = atlas.metrics().cellWidth;
    const auto atEnd = quads("ab", 9, 0, 10);
    ASSERT_EQ(atEnd.size(), 1u);
    EXPECT_LE(atEnd[0].origin.x + atEnd[0].size.x, padding.x + 10 * cw);
    EXPECT_TRUE(quads("ab", 10, 0, 10).empty());
    EXPECT_TRUE(quads("ab", 12, 0, 10).empty());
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
    const int row = 2;
    const float top = padding.y + row * m.cellHeight;
    const char* text = "gjpq\xF0\x9F\x98\x80|";
    const auto laid = quads(text, 1, row, 20);
    const auto glyphs = atlas.withLock([&] {
        const auto shaped = atlas.shape(u"gjpq\U0001F600|", 0, false);
        return std::vector<GlyphAtlas::ShapedGlyph>(shaped.begin(), shaped.end());
    });
    ASSERT_EQ(laid.size(), glyphs.size());
    bool anyCut = false;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const Quad& q = laid[i];
        const GlyphAtlas::Entry& e = glyphs[i].entry;
        EXPECT_GE(q.origin.y, top);
        EXPECT_LE(q.origin.y + q.size.y, top + m.cellHeight + 1e-3f);
        const float fullHeight = e.uv.w - e.uv.y;
        EXPECT_NEAR(q.uv.w - q.uv.y, fullHeight * q.size.y / e.size.y, 1e-5f);
        anyCut = anyCut || q.size.y < e.size.y - 1e-3f;
    }
    EXPECT_TRUE(anyCut);  // some of these glyphs reach past the row
}

}  // namespace
}  // namespace TermRender
