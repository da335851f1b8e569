// The glyph atlas: construction, reset, font identifiers and the glyph and ASCII caches.
#include "TermRender/atlas/GlyphAtlas.h"

#include "TermRender/atlas/CellMetrics.h"
#include "TermRender/atlas/FaceSelection.h"
#include "TermRender/fonts/SystemFonts.h"
#include "TermRender/resources/RendererResources.h"
#include "TermRender/shaping/TextShaper.h"

namespace TermRender {

namespace {

// Accepts 1 to largestTextureSize inclusive and throws for anything else.
int checkedSize(int size) {
    if (size <= 0 || size > GlyphAtlas::largestTextureSize) {
        throw GlyphAtlas::Failure(GlyphAtlas::FailureCase::textureSizeOutOfRange);
    }
    return size;
}

double checkedScale(double scale, double pointSize) {
    // The comparisons are written as negated successes so that NaN, which fails every comparison,
    // is rejected too. The last one limits the pixel size the faces are opened at, so a permitted
    // scale can still fail with a large point size.
    if (!(scale > 0 && scale <= GlyphAtlas::largestScale) || !(pointSize > 0) ||
        !(pointSize * scale <= Font::largestPixelSize)) {
        throw GlyphAtlas::Failure(GlyphAtlas::FailureCase::scaleOutOfRange);
    }
    return scale;
}

}  // namespace

const char* GlyphAtlas::Failure::what() const noexcept {
    switch (failureCase()) {
        case FailureCase::textureUnavailable:
            return "The glyph textures could not be created.";
        case FailureCase::textureSizeOutOfRange:
            return "The glyph texture size is out of range.";
        case FailureCase::scaleOutOfRange:
            return "The font size or display scale is out of range.";
        case FailureCase::fontUnavailable:
            return "No font could be found for the terminal.";
        case FailureCase::variantOutOfRange:
            return "The face variant is out of range.";
        case FailureCase::notAscii:
            return "The character is not ASCII.";
    }
    return "Glyph atlas failure.";
}

GlyphAtlas::GlyphAtlas(const FontConfig& config, double scale, int size)
    : GlyphAtlas(config, scale, size, Sources{}) {}

// Members initialise in the order the class declares them, so scale and size are checked before
// the textures and packers are made from the size. A throw anywhere here leaves no atlas behind.
GlyphAtlas::GlyphAtlas(const FontConfig& config, double scale, int size, Sources sources)
    : config_(config),
      scale_(checkedScale(scale, config.pointSize)),
      size_(checkedSize(size)),
      fontIdentifierLimit_(
          std::clamp<std::size_t>(sources.fontIdentifierLimit, 1, fontIdentifierCount)),
      grayTexture_(size, AtlasTexture::Format::gray8),
      colorTexture_(size, AtlasTexture::Format::bgra8Premultiplied),
      grayPacker_(size),
      colorPacker_(size) {
    if (!grayTexture_.isValid() || !colorTexture_.isValid()) {
        throw Failure(FailureCase::textureUnavailable);
    }
    auto& resources = sources.resources ? *sources.resources : RendererResources::shared();
    auto& systemFonts = sources.systemFonts ? *sources.systemFonts : SystemFonts::shared();
    // Faces are opened in device pixels: 13 points at scale 2 gives 26.
    const auto faces =
        selectFontFaces(config.family, config.pointSize * scale, resources, systemFonts);
    if (!faces) {
        throw Failure(FailureCase::fontUnavailable);
    }
    fonts_ = *faces;
    fontName_ = fonts_[0]->familyName();
    metrics_ = measureCellMetrics(*fonts_[0]);
    shaper_ = std::make_unique<TextShaper>(fonts_, config.ligatures, systemFonts);
}

// Defined here because the header only forward-declares TextShaper, and destroying the unique_ptr
// needs the complete type.
GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::checkVariant(int variant) {
    if (variant < 0 || variant >= variantCount) {
        throw Failure(FailureCase::variantOutOfRange);
    }
}

// Everything that refers to a texture place or a font identifier has to go together: a cache left
// filled would point at space the packers hand out again. The texture pixels themselves are not
// erased.
void GlyphAtlas::reset() {
    glyphs_.clear();
    runs_.clear();
    clusters_.clear();
    sprites_.clear();
    underlines_.fill(std::nullopt);
    fontIDs_.clear();
    fontsByID_.clear();
    ascii_.fill(std::nullopt);
    grayPacker_.reset();
    colorPacker_.reset();
    // Lets a caller that compares the value before and after a call learn that its earlier entries
    // are stale.
    ++generation_;
}

// Identifiers go by identity key, not by pointer, so two Font objects with equal keys share one
// identifier and its cached glyphs. May reset the atlas.
std::uint16_t GlyphAtlas::fontID(const std::shared_ptr<Font>& font) {
    if (const auto known = fontIDs_.find(font->identityKey()); known != fontIDs_.end()) {
        return known->second;
    }
    // Identifiers are positions in fontsByID_, so at the full limit of 65536 the last one is
    // 65535. The limit is at least 1, so there is room for this font after the reset.
    if (fontsByID_.size() >= fontIdentifierLimit_) {
        reset();  // a wrapped identifier would alias another font's glyphs
    }
    const auto id = static_cast<std::uint16_t>(fontsByID_.size());
    fontIDs_.emplace(font->identityKey(), id);
    fontsByID_.push_back(font);
    return id;
}

// The identifier is fetched before the lookup because fetching it may itself reset the atlas and
// empty glyphs_.
GlyphAtlas::Entry GlyphAtlas::glyphEntry(const std::shared_ptr<Font>& font, std::uint32_t glyph) {
    std::uint16_t id = fontID(font);
    if (const auto known = glyphs_.find({id, glyph}); known != glyphs_.end()) {
        return known->second;
    }
    const auto generation = generation_;
    const Entry entry = rasterize(font, glyph);
    // The new entry was placed after the reset and is current, but the old identifier is not. If
    // the font had 5 and now gets 0, storing under 5 would hand this glyph to whichever font
    // receives 5 next.
    if (generation_ != generation) {
        id = fontID(font);  // the reset emptied the identifiers
    }
    // Empty entries are stored as well, so a glyph that draws nothing is not measured again.
    glyphs_.emplace(GlyphKey{id, glyph}, entry);
    return entry;
}

GlyphAtlas::Entry GlyphAtlas::asciiEntry(std::uint8_t byte, int variant) {
    checkVariant(variant);
    if (byte >= asciiCount) {
        throw Failure(FailureCase::notAscii);
    }
    // One row of 128 slots per variant: "A" (65) in italic (2) is slot 2 * 128 + 65 = 321.
    const std::size_t index = static_cast<std::size_t>(variant) * asciiCount + byte;
    if (ascii_[index]) {
        return *ascii_[index];
    }
    Entry entry = Entry::empty();
    const auto& face = fonts_[static_cast<std::size_t>(variant)];
    // A space, or a character the face maps to glyph 0, keeps the empty entry and takes no texture
    // room.
    if (const auto glyph = face->glyphForCharacter(byte); byte != ' ' && glyph != 0) {
        entry = glyphEntry(face, glyph);
    }
    // Written after glyphEntry, so a reset inside that call cannot clear the slot again and the
    // stored entry is current.
    ascii_[index] = entry;
    return entry;
}

}  // namespace TermRender

// Hashes the same three fields that equality compares; a field added to FontConfig should be mixed
// in here too, or configurations differing only in it will collide.
std::size_t std::hash<TermRender::GlyphAtlas::FontConfig>::operator()(
    const TermRender::GlyphAtlas::FontConfig& config) const noexcept {
    std::size_t h = std::hash<std::optional<std::string>>{}(config.family);
    h = TermRender::mixHash(h, std::hash<double>{}(config.pointSize));
    return TermRender::mixHash(h, config.ligatures ? 1 : 0);
}
