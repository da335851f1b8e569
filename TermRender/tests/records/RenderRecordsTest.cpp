/*
 * Checks the byte layout and the equality of the plain records used for drawing. The layout is
 * read back from raw memory, so a reordered or resized field fails here even if the code still
 * compiles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TermRender/records/DrawUniforms.h"
#include "TermRender/records/LinkHighlight.h"
#include "TermRender/records/Quad.h"
#include "TermRender/records/Theme.h"

namespace TermRender {
namespace {

TEST(RenderRecordsTest, QuadsPackWithoutGapsAndTrailingZeros) {
    std::vector<Quad> quads(3);
    quads[1] = Quad{{1, 2}, {3, 4}, {0.1f, 0.2f, 0.3f, 0.4f}, {1, 0.5f, 0.25f, 1}, Quad::colour};
    // Three records of 64 bytes each: a size other than 64 would shift every record after the
    // first.
    ASSERT_EQ(sizeof(Quad) * quads.size(), 192u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(quads.data());
    float origin[2];
    std::memcpy(origin, bytes + 64, sizeof origin);
    EXPECT_EQ(origin[0], 1.0f);
    EXPECT_EQ(origin[1], 2.0f);
    std::uint32_t words[4];
    // Two pairs and two quadruples of floats come first: 12 x 4 = 48 bytes. The kind follows, then
    // three words that must be zero.
    std::memcpy(words, bytes + 64 + 48, sizeof words);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1] | words[2] | words[3], 0u);
    EXPECT_NE(quads[0], quads[1]);
}

TEST(RenderRecordsTest, ThemesDifferingOnlyInGammaAreUnequal) {
    Theme theme;
    EXPECT_EQ(theme.selection, (Float4{0.35f, 0.55f, 1.0f, 0.35f}));
    EXPECT_EQ(theme.searchHighlight, (Float4{0.90f, 0.62f, 0.06f, 0.30f}));
    Theme other = theme;
    // One changed field is enough, so equality must cover the gamma along with the colours.
    other.textGamma = 1.0f;
    EXPECT_NE(theme, other);
    EXPECT_EQ((LinkHighlight{1, 2, 3}), (LinkHighlight{1, 2, 3}));
    EXPECT_NE((LinkHighlight{1, 2, 3}), (LinkHighlight{1, 2, 4}));
    static_assert(sizeof(DrawUniforms) == 16);
}

}  // namespace
}  // namespace TermRender
