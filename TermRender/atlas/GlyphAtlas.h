#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/CaseFailure.h"
#include "TermFrame/frame/FrameTypes.h"
#include "TermRender/atlas/AtlasTexture.h"
#include "TermRender/atlas/GlyphAtlasKeys.h"
#include "TermRender/fonts/Font.h"
#include "TermRender/packer/ShelfPacker.h"
#include "TermRender/records/Vectors.h"

namespace TermRender {

class RendererResources;
class SpriteCanvas;
class SystemFonts;
class TextShaper;

// Turns text into rectangles of two textures and remembers them: the four faces of one font at
// one pixel size, the cell metrics measured from them, a coverage texture for ordinary glyphs
// and box-drawing sprites, a colour texture for colour glyphs, a shelf packer for each, and
// caches by glyph, text run, cell content and code point.
//
// Invariants: faces, metrics and textures never change after construction. Every cached entry
// belongs to the current generation: when a packer runs out of room the atlas resets (every
// cache and both packers emptied, `generation` incremented), and entries obtained before are
// stale. A run or cluster whose shaping straddled a reset is never cached. Font identifiers
// never wrap: running out of them resets the atlas too.
//
// Shared by every renderer of one {FontConfig, scale}: every operation except construction and
// the fixed read-only values is called with the atlas's lock held (withLock). Spans returned
// stay valid until the next operation on the atlas.
class GlyphAtlas {
  public:
    struct FontConfig {
        std::optional<std::string> family;  // absent: the resource font
        double pointSize = 13.0;
        bool ligatures = true;  // ligatures and contextual alternates
        bool operator==(const FontConfig&) const = default;
    };

    // Cell geometry in device pixels.
    struct Metrics {
        float cellWidth = 0;
        float cellHeight = 0;
        float ascent = 0;      // from the cell's top edge down to the baseline
        float underlineY = 0;  // from the cell's top edge to the top of an underline
        float strikeY = 0;     // from the cell's top edge to the top of a strike-through line
        float lineThickness = 1;
        bool operator==(const Metrics&) const = default;
    };

    // The placement of one bitmap. Empty entries draw nothing and have every other field zero.
    struct Entry {
        Float4 uv;      // left, top, right, bottom in texture coordinates
        Float2 size;    // bitmap width and height in pixels
        Float2 offset;  // the bitmap's top-left corner relative to the cell's top-left corner
        bool isColor = false;
        bool isEmpty = false;
        static Entry empty() {
            Entry entry;
            entry.isEmpty = true;
            return entry;
        }
        bool operator==(const Entry&) const = default;
    };

    struct ShapedGlyph {
        // Offset of the character whose cell the glyph is placed from (entry.offset is relative
        // to that cell): the first of its cluster, or of its word in a flowing script.
        int utf16Index = 0;
        Entry entry;
        bool operator==(const ShapedGlyph&) const = default;
    };

    enum class FailureCase {
        textureUnavailable,
        textureSizeOutOfRange,
        scaleOutOfRange,
        fontUnavailable,
        variantOutOfRange,
        notAscii,
    };
    class Failure : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(FailureCase failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    static constexpr int defaultTextureSize = 2048;
    static constexpr int largestTextureSize = 16384;
    static constexpr double largestScale = 16;
    static constexpr int variantCount = 4;  // regular, bold, italic, bold italic
    static constexpr int asciiCount = 128;
    // The run and cluster caches are emptied, on their own, when a miss finds them above these.
    static constexpr std::size_t runCacheLimit = 50'000;
    static constexpr std::size_t clusterCacheLimit = 100'000;
    // Font identifiers are 16 bits.
    static constexpr std::size_t fontIdentifierCount = 65'536;
    // Colour glyphs fill this share of a box two cells wide and one high, unless already within
    // the tolerance of it.
    static constexpr double colorGlyphFill = 0.92;
    static constexpr double colorGlyphTolerance = 0.05;
    // Colour faces kept open at fitted sizes, at most.
    static constexpr std::size_t scaledFontLimit = 64;

    // Where fonts come from, and the font identifier limit (lowered only by tests).
    struct Sources {
        RendererResources* resources = nullptr;  // null: the process's resources
        SystemFonts* systemFonts = nullptr;      // null: the process's system fonts
        std::size_t fontIdentifierLimit = fontIdentifierCount;
    };

    // Builds the faces, measures the metrics, and creates both textures (size x size). Throws
    // Failure when a texture cannot be had, or no font at all can be found.
    GlyphAtlas(const FontConfig& config, double scale, int size = defaultTextureSize);
    GlyphAtlas(const FontConfig& config, double scale, int size, Sources sources);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Runs body with the atlas's lock held and returns its result.
    template <typename Body>
    decltype(auto) withLock(Body&& body) {
        std::lock_guard guard(lock_);
        return body();
    }

    // Fixed after construction.
    const Metrics& metrics() const { return metrics_; }
    const FontConfig& config() const { return config_; }
    double scale() const { return scale_; }
    int size() const { return size_; }
    const std::string& fontName() const { return fontName_; }
    const std::array<std::shared_ptr<Font>, variantCount>& fonts() const { return fonts_; }

    // With the lock held.
    AtlasTexture& grayTexture() { return grayTexture_; }
    AtlasTexture& colorTexture() { return colorTexture_; }
    std::uint64_t generation() const { return generation_; }
    const ShelfPacker& grayPacker() const { return grayPacker_; }
    const ShelfPacker& colorPacker() const { return colorPacker_; }
    std::size_t runCacheCount() const { return runs_.size(); }
    std::size_t clusterCacheCount() const { return clusters_.size(); }

    // The glyph of one ASCII character (0-127) in one face (variant 0-3).
    Entry asciiEntry(std::uint8_t byte, int variant);
    // The sprite of a box-drawing, block or powerline code point; absent for any other.
    std::optional<Entry> spriteEntry(std::uint32_t codePoint);
    // The sprite of an underline style other than none and single (those draw as rectangles):
    // one cell wide, placed at the style's band in the cell; absent when it cannot be drawn.
    std::optional<Entry> underlineEntry(TermEngine::UnderlineStyle style);
    // The glyphs of one cell's content, shaped on its own.
    std::span<const Entry> clusterEntries(std::span<const std::uint32_t> scalars, int variant);
    // The shaped glyphs of a run of text; `cache` chooses whether the run cache is used.
    std::span<const ShapedGlyph> shape(std::u16string_view text, int variant, bool cache);
    // The cached rasterisation of one glyph.
    Entry glyphEntry(const std::shared_ptr<Font>& font, std::uint32_t glyph);
    std::uint16_t fontID(const std::shared_ptr<Font>& font);
    // Draws and uploads one glyph (no cache lookup).
    Entry rasterize(const std::shared_ptr<Font>& font, std::uint32_t glyph);
    // Empties every cache and both packers and increments the generation.
    void reset();

  private:
    static void checkVariant(int variant);
    // Fills `out` with the current entries of the run; false when a reset happened on the way
    // (the entries gathered before it were dropped).
    bool gatherRun(std::u16string_view text, int variant, std::vector<ShapedGlyph>& out);
    std::shared_ptr<Font> scaledCopy(const std::shared_ptr<Font>& font, double size);
    Entry place(int width, int height, bool color, const std::uint8_t* bytes, int bytesPerRow,
                std::optional<ShelfPacker::Place> spot);
    // The stroke thickness of sprites: the whole pixels of the line thickness, at least 1.
    int spriteThickness() const;
    // Draws a coverage bitmap of the size with `draw` and places it (resetting the atlas once
    // when the texture is full); absent when draw answers false or the size cannot be placed.
    std::optional<Entry> drawnEntry(int width, int height,
                                    const std::function<bool(SpriteCanvas&)>& draw);

    FontConfig config_;
    double scale_;
    int size_;
    std::array<std::shared_ptr<Font>, variantCount> fonts_;
    std::string fontName_;
    Metrics metrics_;
    std::mutex lock_;
    std::size_t fontIdentifierLimit_;
    AtlasTexture grayTexture_;
    AtlasTexture colorTexture_;
    ShelfPacker grayPacker_;
    ShelfPacker colorPacker_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<TextShaper> shaper_;

    std::unordered_map<std::string, std::uint16_t> fontIDs_;
    std::vector<std::shared_ptr<Font>> fontsByID_;
    std::unordered_map<GlyphKey, Entry, GlyphKey::Hash> glyphs_;
    std::unordered_map<RunKey, std::vector<ShapedGlyph>, RunKey::Hash, RunKey::Equal> runs_;
    std::array<std::optional<Entry>, variantCount * asciiCount> ascii_;
    std::unordered_map<ClusterKey, std::vector<Entry>, ClusterKey::Hash, ClusterKey::Equal>
        clusters_;
    std::unordered_map<std::uint32_t, Entry> sprites_;
    std::array<std::optional<Entry>, 6> underlines_;  // by UnderlineStyle
    // Colour faces at the sizes that fit their glyphs to a cell; fonts, not entries, so they
    // outlive resets.
    std::unordered_map<std::string, std::shared_ptr<Font>> scaledFonts_;

    // Scratch space reused between calls.
    std::vector<ShapedGlyph> uncachedRun_;
    std::vector<Entry> uncachedCluster_;
    std::u16string clusterText_;
    std::vector<std::uint8_t> coverage_;
};

}  // namespace TermRender

template <>
struct std::hash<TermRender::GlyphAtlas::FontConfig> {
    std::size_t operator()(const TermRender::GlyphAtlas::FontConfig& config) const noexcept;
};
