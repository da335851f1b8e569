#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/CaseFailure.h"
#include "TermRender/fonts/FontSource.h"

struct FT_FaceRec_;
struct hb_font_t;

namespace TermRender {

// One face of a font file at one pixel size: its names, character map, line metrics, glyph
// bounds, and the drawing of a glyph as coverage or as colour. Bitmap-only faces (colour emoji
// strikes) are scaled from their nearest strike. Used by one thread at a time (the glyph atlas
// holds its lock); opening and closing are safe from any thread.
class Font {
  public:
    enum class FailureCase { unreadable, invalidSize };
    class Failure : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(FailureCase failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // Bounds of a glyph in pixels, glyph space (y upwards from the baseline).
    struct Bounds {
        double minX = 0;
        double minY = 0;
        double maxX = 0;
        double maxY = 0;
        double width() const { return maxX - minX; }
        double height() const { return maxY - minY; }
    };

    // Ascent, descent and leading are positive distances; the underline position is negative
    // below the baseline.
    struct LineMetrics {
        double ascent = 0;
        double descent = 0;
        double leading = 0;
        double underlinePosition = 0;
        double underlineThickness = 0;
    };

    // A colour glyph's premultiplied picture and where it lies at this size.
    struct ColorGlyph {
        QImage image;
        Bounds bounds;
    };

    static constexpr double largestPixelSize = 4096;

    // Throws Failure when the bytes hold no usable face or the size is not in (0, largest].
    static std::shared_ptr<Font> open(const FontSource& source, double pixelSize);
    // Whether the bytes hold a face FreeType can open.
    static bool holdsFace(const FontSource& source);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The same face at another size.
    std::shared_ptr<Font> atSize(double pixelSize) const { return open(source_, pixelSize); }

    const FontSource& source() const { return source_; }
    const std::string& postScriptName() const { return postScriptName_; }
    const std::string& familyName() const { return familyName_; }
    double size() const { return size_; }
    bool hasColorGlyphs() const { return hasColor_; }
    // PostScript name, "@", and the size in its shortest decimal form with at least one
    // fractional digit ("JetBrainsMono-Regular@26.0").
    const std::string& identityKey() const { return identityKey_; }
    // The identity key this face would have at another size.
    std::string identityKeyAt(double pixelSize) const;

    // The glyph of a character, 0 when the face has none.
    std::uint32_t glyphForCharacter(char32_t character) const;
    double advance(std::uint32_t glyph) const;
    LineMetrics lineMetrics() const;
    // Absent for glyphs with nothing to draw.
    std::optional<Bounds> glyphBounds(std::uint32_t glyph) const;
    // Draws the glyph's coverage, its origin at (-x0, -y0) in glyph space, into a zeroed
    // width x height buffer whose first row is the top.
    void drawCoverage(std::uint32_t glyph, int x0, int y0, std::uint8_t* pixels, int width,
                      int height) const;
    std::optional<ColorGlyph> colorGlyph(std::uint32_t glyph) const;

    // Positions HarfBuzz gives for this face are in these units per pixel.
    static constexpr double harfBuzzUnitsPerPixel = 64;
    hb_font_t* harfBuzzFont() const { return harfBuzz_; }

  private:
    Font(const FontSource& source, double pixelSize);
    void release();

    FontSource source_;
    FT_FaceRec_* face_ = nullptr;
    hb_font_t* harfBuzz_ = nullptr;
    double size_;
    double strikeScale_ = 1;  // pixels per strike pixel, bitmap-only faces
    bool hasColor_ = false;
    std::string postScriptName_;
    std::string familyName_;
    std::string identityKey_;
};

}  // namespace TermRender
