/*
 * Shapes short texts with the packaged faces and the system's fonts as fallback, and looks at
 * which face each glyph comes from. It relies on the machine having fonts for the tested scripts
 * and for colour emoji.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TermRender/resources/RendererResources.h"
#include "TermRender/shaping/TextShaper.h"

namespace TermRender {
namespace {

TEST(TextShaperTest, ScriptsTheFontLacksFindAFaceThatHasThem) {
    const auto faces = RendererResources::shared().resourceFontFaces(26);
    ASSERT_TRUE(faces);
    TextShaper shaper(*faces, true, SystemFonts::shared());
    struct Case {
        std::u16string text;
        bool color;
    };
    const std::vector<Case> cases = {
        {u"שלום", false}, {u"नमस्ते", false},    {u"中文字", false}, {u"日本語", false},
        {u"😀", true},     {u"👍🏽", true}, {u"🇩🇪", true},      {u"❤️", true},
    };
    for (const Case& c : cases) {
        // The fallback has to work from each of the four variants, not just the regular face.
        for (int variant = 0; variant < 4; ++variant) {
            const auto glyphs = shaper.shape(c.text, variant);
            ASSERT_FALSE(glyphs.empty());
            for (const auto& glyph : glyphs) {
                // Glyph 0 is the font's missing-glyph box, so a non-zero glyph shows that the
                // chosen face really has the character.
                EXPECT_NE(glyph.glyph, 0u) << glyph.font->familyName();
                EXPECT_NE(glyph.font->familyName(), "JetBrains Mono");
                EXPECT_EQ(glyph.font->hasColorGlyphs(), c.color) << glyph.font->familyName();
                EXPECT_EQ(glyph.font->size(), 26);
            }
        }
    }
    // A run mixing faces keeps each character's offset.
    const auto glyphs = shaper.shape(u"a中b😀", 0);
    // One glyph per character. The emoji takes two UTF-16 units, but as it comes last its offset
    // is still 3.
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].utf16Index, 0);
    EXPECT_EQ(glyphs[1].utf16Index, 1);
    EXPECT_EQ(glyphs[2].utf16Index, 2);
    EXPECT_EQ(glyphs[3].utf16Index, 3);
    EXPECT_EQ(glyphs[0].font, (*faces)[0]);
    EXPECT_EQ(glyphs[2].font, (*faces)[0]);
    EXPECT_TRUE(glyphs[3].font->hasColorGlyphs());
}

TEST(TextShaperTest, ClustersServedByOneFallbackFileShareOneOpenFace) {
    const auto faces = RendererResources::shared().resourceFontFaces(26);
    ASSERT_TRUE(faces);
    TextShaper shaper(*faces, true, SystemFonts::shared());
    const auto first = shaper.shape(u"中", 0)[0].font;
    const auto second = shaper.shape(u"文", 0)[0].font;
    // Compares the fonts themselves rather than their family names: two clusters shaped by
    // separate calls must end up with the same open face.
    EXPECT_EQ(first, second);
    EXPECT_NE(first, (*faces)[0]);
}

}  // namespace
}  // namespace TermRender
