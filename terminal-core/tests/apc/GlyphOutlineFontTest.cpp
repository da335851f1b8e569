// Glyphs of a real TrueType font (DejaVu Sans from fonts-dejavu-core) decoded by the outline
// decoder and compared with what FreeType reads from the same font.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "apc/GlyphOutline.h"

namespace zaririrovi {
namespace {

// The test fails, and does not skip, when the font is not installed at this path.
constexpr const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The casts to uint8_t keep bytes of 0x80 and above from being sign-extended where char is signed:
// 0x01 0x80 reads as 384.
uint32_t be16(const std::string& f, size_t at) {
    return static_cast<uint8_t>(f[at]) << 8 | static_cast<uint8_t>(f[at + 1]);
}
uint32_t be32(const std::string& f, size_t at) { return be16(f, at) << 16 | be16(f, at + 2); }

// The font's tables, read just far enough to cut one glyph's bytes out of "glyf".
struct Font {
    std::string file;
    size_t glyf = 0;
    size_t loca = 0;
    // Whether "loca" holds 32-bit byte offsets or 16-bit halved ones.
    bool longOffsets = false;

    // Walks the table directory and notes where the three tables start. False means that the file
    // or one of the tables was not found.
    bool load() {
        std::ifstream in(fontPath, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
        // A file that could not be opened leaves the string empty and ends here.
        if (file.size() < 12) return false;
        size_t head = 0;
        for (uint32_t i = 0, n = be16(file, 4); i < n; ++i) {
            // The directory follows a 12-byte header in records of 16 bytes, with the tag at 0 and
            // the table's offset at 8.
            const size_t entry = 12 + 16 * i;
            const std::string tag = file.substr(entry, 4);
            const size_t offset = be32(file, entry + 8);
            if (tag == "glyf") glyf = offset;
            if (tag == "loca") loca = offset;
            if (tag == "head") head = offset;
        }
        // Byte 50 of "head" is the format of the "loca" offsets, 0 for the short form.
        longOffsets = be16(file, head + 50) != 0;
        // Offset 0 is the file header, so it can stand for a table that was not found.
        return glyf != 0 && loca != 0 && head != 0;
    }

    // A glyph runs from its own "loca" entry to the next one. Short entries hold half the offset,
    // so a stored 100 means byte 200. Two equal entries give an empty string, a glyph without an
    // outline.
    std::string glyph(uint32_t index) const {
        const size_t start = longOffsets ? be32(file, loca + 4 * index) : 2 * be16(file, loca + 2 * index);
        const size_t end =
            longOffsets ? be32(file, loca + 4 * index + 4) : 2 * be16(file, loca + 2 * index + 2);
        return file.substr(glyf + start, end - start);
    }
};

// The same glyph with its instructions cut out.
std::string withoutInstructions(const std::string& glyph) {
    const auto contours = static_cast<int16_t>(be16(glyph, 0));
    // The instruction length follows the 10-byte header and one 16-bit end per contour. With 2
    // contours it is at 14; a length of 5 then drops bytes 16 to 20, and the length itself becomes
    // 0. The contour count must not be negative, so composites are kept away from here.
    const size_t at = 10 + 2 * static_cast<size_t>(contours);
    const size_t length = be16(glyph, at);
    return glyph.substr(0, at) + std::string(2, '\0') + glyph.substr(at + 2 + length);
}

Result<GlyphOutline> decode(const std::string& bytes) {
    return GlyphOutline::decodeGlyf(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        heapAllocator());
}

TEST(GlyphOutlineFontTest, DecodesLikeFreeType) {
    Font font;
    ASSERT_TRUE(font.load()) << fontPath;
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, fontPath, 0, &face), 0);

    int simple = 0;
    int composite = 0;
    int hinted = 0;
    for (uint32_t cp = 0x21; cp < 0x250; ++cp) {
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        // Index 0 is the font's missing glyph, so this code point has none of its own.
        if (index == 0) continue;
        const std::string bytes = font.glyph(index);
        if (bytes.empty()) continue;
        SCOPED_TRACE(cp);
        Result<GlyphOutline> outline = decode(bytes);
        // A negative contour count marks a composite glyph, which the decoder refuses.
        if (static_cast<int16_t>(be16(bytes, 0)) < 0) {
            ASSERT_FALSE(outline.ok());
            EXPECT_EQ(outline.error(), CoreError::compositeUnsupported);
            ++composite;
            continue;
        }
        std::string plain = bytes;
        const size_t instructions = be16(bytes, 10 + 2 * be16(bytes, 0));
        // Instructions are refused as well. The glyph is then decoded again without them, so that
        // its points can still be compared; the instructions do not change the unhinted outline.
        if (instructions != 0) {
            ASSERT_FALSE(outline.ok());
            EXPECT_EQ(outline.error(), CoreError::hintingUnsupported);
            ++hinted;
            plain = withoutInstructions(bytes);
            outline = decode(plain);
        }
        ASSERT_TRUE(outline.ok()) << errorName(outline.error());
        ++simple;

        // Without scaling and hinting FreeType reports the points in font units, the same integers
        // the glyph data holds.
        ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        const FT_Outline& reference = face->glyph->outline;
        ASSERT_EQ(outline->contourCount, static_cast<uint32_t>(reference.n_contours));
        ASSERT_EQ(outline->pointCount, static_cast<uint32_t>(reference.n_points));
        for (int c = 0; c < reference.n_contours; ++c) {
            EXPECT_EQ(outline->contourEnds[c], reference.contours[c]);
        }
        for (int p = 0; p < reference.n_points; ++p) {
            EXPECT_EQ(outline->points[p].x, reference.points[p].x);
            EXPECT_EQ(outline->points[p].y, reference.points[p].y);
            EXPECT_EQ(outline->points[p].onCurve, FT_CURVE_TAG(reference.tags[p]) == FT_CURVE_TAG_ON);
        }
        outline->release(heapAllocator());
    }
    // Lower bounds for the three kinds, so that the test cannot pass by skipping nearly every
    // glyph.
    EXPECT_GT(simple, 100);
    EXPECT_GT(composite, 10);
    EXPECT_GT(hinted, 100);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace
}  // namespace zaririrovi
