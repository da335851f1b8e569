/*
 * Checks what a glyph atlas answers for real fonts: cell metrics, faces found by name, refused
 * arguments, and where ASCII glyphs, sprites and emoji land in the gray or colour texture. An
 * entry ties texture and screen together, its uv giving the place in the texture and its offset
 * and size the place in the cell, and the tests hold these against the metrics and the pixels.
 * Exact pixel numbers belong to JetBrains Mono, the face used when no family is named, at 26
 * pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/fonts/SystemFonts.h"
#include "TermRender/tests/support/Pictures.h"

namespace TermRender {
namespace {

using Config = GlyphAtlas::FontConfig;

TEST(GlyphAtlasTest, ResourceFontMetricsFollowTheFontTables) {
    // JetBrains Mono: 1000 units per em, advance 600, ascender 1020, descender -300, no line
    // gap; at 13 points and scale 2 (26 pixels).
    GlyphAtlas atlas(Config{}, 2.0);
    EXPECT_EQ(atlas.fontName(), "JetBrains Mono");
    // The index into fonts() is the variant: 0 is regular, 1 bold and 3 bold italic.
    EXPECT_EQ(atlas.fonts()[1]->postScriptName(), "JetBrainsMono-Bold");
    EXPECT_EQ(atlas.fonts()[3]->postScriptName(), "JetBrainsMono-BoldItalic");
    const auto& m = atlas.metrics();
    EXPECT_EQ(m.cellWidth, 16);   // nearest(15.6)
    EXPECT_EQ(m.cellHeight, 35);  // ceil(26.52) + ceil(7.8) + 0
    EXPECT_EQ(m.ascent, 27);
    EXPECT_EQ(m.lineThickness, 1);
    EXPECT_EQ(m.strikeY, 18);  // nearest(27 × 0.66)
    // The underline lies below the baseline and its whole thickness stays in the cell: with these
    // metrics, on a row from 28 to 34.
    EXPECT_GT(m.underlineY, m.ascent);
    EXPECT_LE(m.underlineY, m.cellHeight - m.lineThickness);
    // The key holds the size in pixels, 13 points × 2, so the same face at another scale has
    // another key.
    EXPECT_EQ(atlas.fonts()[0]->identityKey(), "JetBrainsMono-Regular@26.0");
}

TEST(GlyphAtlasTest, NamedFamiliesAreFoundAndUnknownOnesGiveTheSystemMonospacedFont) {
    // Upper and lower case do not matter in the lookup, and fontName() answers with the installed
    // spelling.
    GlyphAtlas named(Config{"dejavu sans mono", 12, true}, 1.0);
    EXPECT_EQ(named.fontName(), "DejaVu Sans Mono");
    EXPECT_EQ(named.fonts()[1]->postScriptName(), "DejaVuSansMono-Bold");
    GlyphAtlas unknown(Config{"No Such Family Anywhere", 12, true}, 1.0);
    EXPECT_EQ(unknown.fontName(), SystemFonts::shared().monospacedFamily().value());
    // A name that is not found leads to the system's font, not to the packaged one that stands in
    // when no name is given.
    EXPECT_NE(unknown.fontName(), "JetBrains Mono");
}

TEST(GlyphAtlasTest, RejectsSizesItCannotServe) {
    auto failure = [](auto make) {
        try {
            make();
        } catch (const GlyphAtlas::Failure& f) {
            return f.failureCase();
        }
        // Stands for "nothing was thrown". None of the constructor checks below expects this case,
        // so a constructor that accepts its arguments fails the comparison.
        return GlyphAtlas::FailureCase::notAscii;
    };
    EXPECT_EQ(failure([] { GlyphAtlas(Config{}, 1.0, 0); }),
              GlyphAtlas::FailureCase::textureSizeOutOfRange);
    EXPECT_EQ(failure([] { GlyphAtlas(Config{}, 0.0); }), GlyphAtlas::FailureCase::scaleOutOfRange);
    EXPECT_EQ(failure([] {
                  // A negative point size is reported as the same case as a scale of zero.
                  GlyphAtlas(Config{std::nullopt, -3, true}, 1.0);
              }),
              GlyphAtlas::FailureCase::scaleOutOfRange);
    GlyphAtlas atlas(Config{}, 1.0, 256);
    atlas.withLock([&] {
        // Variants run from 0 to 3, so 4 and -1 miss on either side; 200 lies past the last ASCII
        // code, 127.
        EXPECT_THROW(atlas.asciiEntry('a', 4), GlyphAtlas::Failure);
        EXPECT_THROW(atlas.asciiEntry(200, 0), GlyphAtlas::Failure);
        EXPECT_THROW(atlas.shape(u"a", -1, true), GlyphAtlas::Failure);
    });
}

TEST(GlyphAtlasTest, AsciiEntriesKeepTheGlyphBearings) {
    GlyphAtlas atlas(Config{}, 2.0);
    atlas.withLock([&] {
        EXPECT_TRUE(atlas.asciiEntry(' ', 0).isEmpty);
        EXPECT_TRUE(atlas.asciiEntry('\n', 0).isEmpty);  // the face has no glyph for it
        EXPECT_EQ(atlas.asciiEntry(' ', 0), GlyphAtlas::Entry::empty());
        const auto a = atlas.asciiEntry('A', 0);
        EXPECT_FALSE(a.isEmpty);
        EXPECT_FALSE(a.isColor);
        // The blank requests above took no room, so 'A' is the first glyph in the texture and
        // starts at 0, 0. uv is in fractions of the default texture side, 2048.
        EXPECT_EQ(a.uv, (Float4{0, 0, a.size.x / 2048, a.size.y / 2048}));
        // The bitmap's bottom row (with its margin) sits one pixel below the baseline.
        EXPECT_EQ(a.offset.y + a.size.y, atlas.metrics().ascent + 1);
        // The left edge is rounded down to a whole pixel and moved one further for the margin: a
        // minX of 0.4 would give -1.
        EXPECT_EQ(
            a.offset.x,
            -1 +
                std::floor(
                    atlas.fonts()[0]->glyphBounds(atlas.fonts()[0]->glyphForCharacter('A'))->minX));
        EXPECT_EQ(atlas.asciiEntry('A', 0), a);
        const auto bold = atlas.asciiEntry('A', 1);
        EXPECT_NE(bold, a);
        // One pixel stays free between neighbours.
        EXPECT_EQ(bold.uv.x * 2048, a.size.x + 1);  // next place on the shelf
        // Coverage landed in the gray texture where the entry says.
        const QImage& gray = atlas.grayTexture().image();
        // 'A' starts at the texture's origin, so the loop counters are texture coordinates. Only
        // pixels more than half covered count as ink.
        int ink = 0;
        for (int y = 0; y < static_cast<int>(a.size.y); ++y) {
            for (int x = 0; x < static_cast<int>(a.size.x); ++x)
                ink += gray.constScanLine(y)[x] > 128;
        }
        EXPECT_GT(ink, 40);
        // One upload for 'A' and one for its bold form; the blank glyphs and the repeated request
        // wrote nothing.
        EXPECT_EQ(atlas.grayTexture().dirtyRects().size(), 2u);
    });
}

TEST(GlyphAtlasTest, SpritesAreOneCellOfTheGrayTexture) {
    GlyphAtlas atlas(Config{}, 2.0);
    atlas.withLock([&] {
        EXPECT_FALSE(atlas.spriteEntry('A'));
        // The first code point after the range 0x2500 to 0x259F, which the last test draws as
        // sprites.
        EXPECT_FALSE(atlas.spriteEntry(0x25A0));
        const auto line = atlas.spriteEntry(0x2500);
        ASSERT_TRUE(line);
        // Exactly one cell with no margin and no offset, so that lines in neighbouring cells meet.
        EXPECT_EQ(line->size, (Float2{16, 35}));
        EXPECT_EQ(line->offset, (Float2{0, 0}));
        EXPECT_FALSE(line->isColor);
        EXPECT_EQ(atlas.spriteEntry(0x2500), line);
        const QImage& gray = atlas.grayTexture().image();
        // The sprite is the first thing placed, so rows of the cell are rows of the texture. The
        // line is one pixel thick, which leaves row 16 blank.
        EXPECT_EQ(gray.constScanLine(17)[0], 255);  // ─ on row (35 - 1) / 2
        EXPECT_EQ(gray.constScanLine(16)[0], 0);
    });
}

TEST(GlyphAtlasTest, EmojiAreScaledIntoTwoCellsAndCentredInTheColourTexture) {
    GlyphAtlas atlas(Config{}, 2.0);
    atlas.withLock([&] {
        const auto entries = atlas.clusterEntries(std::vector<std::uint32_t>{0x1F600}, 0);
        ASSERT_EQ(entries.size(), 1u);
        const auto e = entries[0];
        const auto& m = atlas.metrics();
        EXPECT_TRUE(e.isColor);
        // The strike is 136 × 128 at 109 pixels; fitted to 92 % of 32 × 35, plus margins.
        EXPECT_LE(e.size.x, std::ceil(2 * m.cellWidth * 0.92) + 3);
        // Two cells are 32 pixels and 92 % of that is 29.44, so the width lies between 29 and 33.
        // Width is the tighter limit: at 29.44 wide the strike is about 27.7 high, below 35 × 0.92
        // = 32.2.
        EXPECT_GE(e.size.x, std::floor(2 * m.cellWidth * 0.92));
        // Measured from the left of the first cell. A bitmap 31 wide gives 0 and one 33 wide gives
        // -1, its margin reaching out of the two cells.
        EXPECT_EQ(e.offset.x, std::floor((2 * m.cellWidth - e.size.x) * 0.5f));
        EXPECT_EQ(e.offset.y, std::floor((m.cellHeight - e.size.y) * 0.5f));
        EXPECT_EQ(e.uv.x, 0);
        const QImage& color = atlas.colorTexture().image();
        const QColor middle =
            color.pixelColor(static_cast<int>(e.size.x) / 2, static_cast<int>(e.size.y) / 3);
        EXPECT_EQ(middle.alpha(), 255);
        EXPECT_NE(middle.red(), middle.blue());  // a yellow face, not gray
        EXPECT_EQ(atlas.grayPacker().x(), 0);    // nothing went to the gray texture
    });
}

TEST(GlyphAtlasTest, AtlasesMadeOnSeveralThreadsAtOnceShareFontsSafely) {
    std::vector<std::thread> threads;
    // Has its full size before the first thread starts, so it never reallocates and each thread
    // writes an element of its own without a lock.
    std::vector<std::size_t> glyphCounts(4);
    for (std::size_t i = 0; i < glyphCounts.size(); ++i) {
        threads.emplace_back([i, &glyphCounts] {
            // Sizes from 10 to 13 points with ligatures on and off by turns, so the threads do not
            // all ask for the same fonts.
            GlyphAtlas atlas(Config{std::nullopt, 10.0 + static_cast<double>(i), i % 2 == 0}, 2.0,
                             512);
            atlas.withLock([&] {
                glyphCounts[i] = atlas.shape(u"abc 中文 😀 שלום", static_cast<int>(i), true).size();
            });
        });
    }
    // Joining comes before the counts are read: it ends the threads' writes and makes them visible
    // here.
    for (auto& thread : threads) thread.join();
    // Three Latin letters, two Chinese characters, one emoji and four Hebrew letters make 10; the
    // three spaces leave no glyph.
    for (std::size_t count : glyphCounts) EXPECT_EQ(count, 10u);
}

TEST(GlyphAtlasTest, PicturesOfAFilledAtlasAreWrittenForAPerson) {
    GlyphAtlas atlas(Config{}, 2.0, 1024);
    atlas.withLock([&] {
        for (int variant = 0; variant < GlyphAtlas::variantCount; ++variant) {
            for (int c = 32; c < 127; ++c) atlas.asciiEntry(static_cast<std::uint8_t>(c), variant);
        }
        for (std::uint32_t c = 0x2500; c <= 0x259F; ++c) atlas.spriteEntry(c);
        for (std::uint32_t c = 0xE0B0; c <= 0xE0B3; ++c) atlas.spriteEntry(c);
        atlas.shape(u"-> != === <= >= |> שלום नमस्ते 中文字 日本語 한국어", 0, true);
        // Several of these emoji are sequences of scalars: a skin tone, a flag and two joined with
        // U+200D.
        atlas.shape(u"😀🎉👍🏽🇩🇪❤️‍🔥👩‍💻", 0, true);
        Pictures::writeAtlas(atlas, "atlas-jetbrains-26px");
    });
    // writeAtlas makes two files from the one name, adding -gray.png and -color.png.
    for (const char* name : {"atlas-jetbrains-26px-gray.png", "atlas-jetbrains-26px-color.png"}) {
        const auto path = Pictures::folder() / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
}

}  // namespace
}  // namespace TermRender
