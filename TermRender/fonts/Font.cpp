/*
 * Opens one face of a font at one pixel size in both FreeType and HarfBuzz, then answers for its
 * glyphs: index, advance, bounds and pixels. The constructor sizes a scalable face, or picks a
 * strike and sets strikeScale_, which later turns strike measures into pixels. The library lock is
 * taken just to open and close faces. Glyph loads share the face's one glyph slot and overwrite
 * it, so results are copied out before a method returns.
 */
#include "TermRender/fonts/Font.h"

#include <ft2build.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_ADVANCES_H
#include <hb.h>

#include "TermRender/fonts/FreeTypeLibrary.h"

namespace TermRender {

namespace {

constexpr double fixed26 = 64.0;

// to_chars writes the shortest text that reads back as the same double, with no ending zero byte,
// hence the string built from a range. 26 gives "26" and becomes "26.0"; "13.5" and an exponent
// form such as "1e-05" stay as they are.
std::string sizeText(double size) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// The strike whose size is nearest above pixelSize, else the largest.
int chooseStrike(FT_Face face, double pixelSize) {
    // With strikes of 20, 32 and 64, a size of 24 takes 32, 40 moves on to 64, and 100 settles for
    // 64.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        const double size = face->available_sizes[i].y_ppem / fixed26;
        const double bestSize = face->available_sizes[best].y_ppem / fixed26;
        const bool bestTooSmall = bestSize < pixelSize;
        if ((bestTooSmall && size > bestSize) ||
            (!bestTooSmall && size >= pixelSize && size < bestSize)) {
            best = i;
        }
    }
    return best;
}

}  // namespace

const char* Font::Failure::what() const noexcept {
    switch (failureCase()) {
        case FailureCase::unreadable:
            return "The font file holds no usable face.";
        case FailureCase::invalidSize:
            return "The font size is out of range.";
    }
    return "Font failure.";
}

std::shared_ptr<Font> Font::open(const FontSource& source, double pixelSize) {
    return std::shared_ptr<Font>(new Font(source, pixelSize));
}

bool Font::holdsFace(const FontSource& source) {
    if (!source.data || source.data->empty()) {
        return false;
    }
    auto& library = FreeTypeLibrary::shared();
    std::lock_guard guard(library.lock());
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library.handle(), reinterpret_cast<const FT_Byte*>(source.data->data()),
                           static_cast<FT_Long>(source.data->size()),
                           static_cast<FT_Long>(source.faceIndex), &face) != 0) {
        return false;
    }
    FT_Done_Face(face);
    return true;
}

Font::Font(const FontSource& source, double pixelSize) : source_(source), size_(pixelSize) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(pixelSize > 0 && pixelSize <= largestPixelSize)) {
        throw Failure(FailureCase::invalidSize);
    }
    if (!source.data || source.data->empty()) {
        throw Failure(FailureCase::unreadable);
    }
    auto& library = FreeTypeLibrary::shared();
    {
        // The block ends the lock early: release(), called below when sizing fails, takes the same
        // mutex, which one thread cannot lock twice.
        std::lock_guard guard(library.lock());
        if (FT_New_Memory_Face(library.handle(),
                               reinterpret_cast<const FT_Byte*>(source.data->data()),
                               static_cast<FT_Long>(source.data->size()),
                               static_cast<FT_Long>(source.faceIndex), &face_) != 0) {
            face_ = nullptr;
            throw Failure(FailureCase::unreadable);
        }
    }
    FT_Face face = face_;
    bool sized = false;
    if (FT_IS_SCALABLE(face)) {
        // At 72 dpi a point is a pixel, so the size goes in as 26.6 pixels: 13.5 becomes 864. The
        // width of 0 means the same as the height.
        sized = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * fixed26)),
                                 72, 72) == 0;
    } else if (face->num_fixed_sizes > 0) {
        const int strike = chooseStrike(face, pixelSize);
        sized = FT_Select_Size(face, strike) == 0;
        // A 32 pixel font drawn from a 128 pixel strike gets 0.25.
        strikeScale_ = pixelSize / (face->available_sizes[strike].y_ppem / fixed26);
    }
    hasColor_ = FT_HAS_COLOR(face);
    if (const char* name = FT_Get_Postscript_Name(face)) {
        postScriptName_ = name;
    }
    if (face->family_name) {
        familyName_ = face->family_name;
    }
    identityKey_ = identityKeyAt(pixelSize);

    // HarfBuzz reads the same bytes; the blob keeps them alive.
    auto* keepAlive = new std::shared_ptr<const FontBytes>(source.data);
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(source.data->data()),
                       static_cast<unsigned>(source.data->size()), HB_MEMORY_MODE_READONLY,
                       keepAlive, [](void* data) {
                           delete static_cast<std::shared_ptr<const FontBytes>*>(data);
                       });
    // Each HarfBuzz object holds a reference to the one it was made from, so the local face and
    // blob can be let go below and live until harfBuzz_ is destroyed.
    hb_face_t* hbFace = hb_face_create(blob, source.faceIndex);
    harfBuzz_ = hb_font_create(hbFace);
    const auto scale = static_cast<int>(std::lround(pixelSize * harfBuzzUnitsPerPixel));
    hb_font_set_scale(harfBuzz_, scale, scale);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    // A constructor that throws gets no destructor call, so release() has to free the face and the
    // HarfBuzz font here.
    if (!sized) {
        release();
        throw Failure(FailureCase::unreadable);
    }
}

Font::~Font() {
    release();
}

// FreeType reads the font bytes in place, so the face must be closed while source_ still holds
// them. The destructor's body runs before the members go, which keeps that order.
void Font::release() {
    if (harfBuzz_) {
        hb_font_destroy(harfBuzz_);
        harfBuzz_ = nullptr;
    }
    if (face_) {
        auto& library = FreeTypeLibrary::shared();
        std::lock_guard guard(library.lock());
        FT_Done_Face(face_);
        face_ = nullptr;
    }
}

std::string Font::identityKeyAt(double pixelSize) const {
    return postScriptName_ + "@" + sizeText(pixelSize);
}

std::uint32_t Font::glyphForCharacter(char32_t character) const {
    return FT_Get_Char_Index(face_, character);
}

// FT_Get_Advance answers in 16.16 pixels, so 655360 is 10. For a bitmap-only face those are strike
// pixels: at a scale of 0.25 the same value gives 2.5.
double Font::advance(std::uint32_t glyph) const {
    FT_Fixed value = 0;
    if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_COLOR, &value) != 0) {
        return 0;
    }
    return FT_IS_SCALABLE(face_) ? value / 65536.0 : value / 65536.0 * strikeScale_;
}

Font::LineMetrics Font::lineMetrics() const {
    const FT_Face face = face_;
    if (FT_IS_SCALABLE(face)) {
        // Font units to pixels. With 1000 units per em at size 20, k is 0.02: ascender 1020,
        // descender -300 and height 1400 give ascent 20.4, descent 6 and leading 1.6.
        const double k = size_ / face->units_per_EM;
        return {face->ascender * k, -face->descender * k,
                std::max(0, face->height - face->ascender + face->descender) * k,
                face->underline_position * k, face->underline_thickness * k};
    }
    // No underline metrics are read for a strike: the line is put halfway down the descent, one
    // strike pixel thick.
    const auto& m = face->size->metrics;
    const double k = strikeScale_ / fixed26;
    return {m.ascender * k, -m.descender * k,
            std::max<FT_Pos>(0, m.height - m.ascender + m.descender) * k, m.descender * k / 2,
            strikeScale_};
}

std::optional<Font::Bounds> Font::glyphBounds(std::uint32_t glyph) const {
    const FT_Face face = face_;
    if (!FT_IS_SCALABLE(face)) {
        // The strike's metrics, without decoding its picture.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR | FT_LOAD_BITMAP_METRICS_ONLY) != 0) {
            return std::nullopt;
        }
        const auto& m = face->glyph->metrics;
        if (m.width <= 0 || m.height <= 0) {
            return std::nullopt;
        }
        const double k = strikeScale_ / fixed26;
        return Bounds{m.horiBearingX * k, (m.horiBearingY - m.height) * k,
                      (m.horiBearingX + m.width) * k, m.horiBearingY * k};
    }
    // Loaded with the same flags as in drawCoverage(), so the box fits the outline drawn there. A
    // space has no points and so no bounds.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) {
        return std::nullopt;
    }
    FT_BBox box;
    FT_Outline_Get_BBox(&face->glyph->outline, &box);
    if (box.xMax <= box.xMin || box.yMax <= box.yMin) {
        return std::nullopt;
    }
    return Bounds{box.xMin / fixed26, box.yMin / fixed26, box.xMax / fixed26, box.yMax / fixed26};
}

void Font::drawCoverage(std::uint32_t glyph, int x0, int y0, std::uint8_t* pixels, int width,
                        int height) const {
    const FT_Face face = face_;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return;
    }
    // Brings the glyph-space point (x0, y0) to the bitmap's lower left corner: x0 = -1 and y0 = -5
    // shift the outline by 64 and 320 units. This changes the glyph slot itself, so each drawing
    // needs the fresh load above.
    FT_Outline_Translate(&face->glyph->outline, -x0 * 64, -y0 * 64);
    FT_Bitmap target;
    std::memset(&target, 0, sizeof target);
    target.rows = static_cast<unsigned>(height);
    target.width = static_cast<unsigned>(width);
    target.pitch = width;
    target.buffer = pixels;
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    // The smooth rasteriser keeps its work on the stack: drawing needs no library lock.
    FT_Outline_Get_Bitmap(FreeTypeLibrary::shared().handle(), &face->glyph->outline, &target);
}

std::optional<Font::ColorGlyph> Font::colorGlyph(std::uint32_t glyph) const {
    const FT_Face face = face_;
    const FT_Int32 flags = FT_LOAD_COLOR | (FT_IS_SCALABLE(face) ? FT_LOAD_NO_HINTING : 0);
    if (FT_Load_Glyph(face, glyph, flags) != 0) {
        return std::nullopt;
    }
    FT_GlyphSlot slot = face->glyph;
    // A colour glyph that did not load as a bitmap is rendered here. If the result is not BGRA,
    // the glyph has no colour picture and the caller gets nothing.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return std::nullopt;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0) {
        return std::nullopt;
    }
    // FreeType's BGRA is premultiplied, in the same byte order as Qt's premultiplied ARGB32 on a
    // little-endian machine.
    QImage image(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
                 QImage::Format_ARGB32_Premultiplied);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // Copied row by row, as the pitch may exceed four bytes per pixel of width.
        std::memcpy(image.scanLine(static_cast<int>(row)), bitmap.buffer + row * bitmap.pitch,
                    bitmap.width * 4);
    }
    // The picture keeps its strike size; just the bounds are scaled. A 128 x 128 bitmap with left
    // 0 and top 100 at scale 0.25 covers x from 0 to 32 and y from -7 to 25.
    const double k = FT_IS_SCALABLE(face) ? 1.0 : strikeScale_;
    const double left = slot->bitmap_left * k;
    const double top = slot->bitmap_top * k;
    return ColorGlyph{image, {left, top - bitmap.rows * k, left + bitmap.width * k, top}};
}

}  // namespace TermRender
