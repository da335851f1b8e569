#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "TermRender/fonts/Font.h"
#include "TermRender/fonts/SystemFonts.h"

struct hb_buffer_t;
struct hb_feature_t;

namespace TermRender {

// Turns a run of text into glyphs of the four faces of one font and of the fallback faces the
// system offers for characters those faces lack (scripts, symbols, colour emoji). A grapheme
// cluster stays in one face, and neighbouring clusters stay in the fallback face of the one
// before while it covers them, so a word of a script the font lacks is shaped as one run with
// that face's rules. Ligatures and contextual alternates are shaped only when enabled.
// Used by one thread at a time (its glyph atlas holds its lock).
class TextShaper {
  public:
    using Faces = std::array<std::shared_ptr<Font>, 4>;
    // The choice of face per distinct cluster is forgotten beyond this many clusters.
    static constexpr std::size_t fallbackCacheLimit = 100'000;

    // One glyph: its face, glyph number, the UTF-16 offset of the character whose cell it is
    // placed from, and where the shaper put it relative to that cell, in pixels (y downwards).
    // The character is the first of the glyph's cluster (the characters the shaper drew
    // together), so marks sit over their base; in a word of a flowing script from a fallback
    // face (Devanagari, Bengali, Tamil ...) it is the word's first, so the word keeps the
    // shaper's advances.
    struct Glyph {
        std::shared_ptr<Font> font;
        std::uint32_t glyph;
        int utf16Index;
        float offsetX = 0;
        float offsetY = 0;
    };

    TextShaper(Faces faces, bool ligatures, SystemFonts& systemFonts);
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // The glyphs of `text` in the face of `variant` (0 regular, 1 bold, 2 italic, 3 bold
    // italic), in shaping order, valid until the next call. Missing glyphs come out as glyph 0.
    std::span<const Glyph> shape(std::u16string_view text, int variant);

    const Faces& faces() const { return faces_; }

  private:
    struct CodePoint {
        char32_t value;
        int utf16Index;
    };

    // The face of a cluster: the variant's own when it covers it, else `previous` (the face of
    // the cluster before) when that is a fallback face that covers it, else the system's
    // fallback.
    const std::shared_ptr<Font>& fontFor(std::span<const CodePoint> cluster, int variant,
                                         const std::shared_ptr<Font>* previous);
    // One open face per fallback file and size, shared by every cluster it serves.
    std::shared_ptr<Font> openFallback(const FontSource& source, double size);
    void shapeRun(std::u16string_view text, int from, int to, const std::shared_ptr<Font>& font);

    Faces faces_;
    SystemFonts& systemFonts_;
    std::vector<hb_feature_t> features_;
    hb_buffer_t* buffer_;
    std::vector<CodePoint> codePoints_;
    std::vector<Glyph> glyphs_;
    // Fallback faces by variant, the cluster's visible characters, and whether colour is wanted;
    // null when the system has none (the variant's own face is used then).
    std::map<std::tuple<int, std::vector<char32_t>, bool>, std::shared_ptr<Font>> fallbacks_;
    std::map<std::tuple<const void*, unsigned, double>, std::shared_ptr<Font>> openFallbacks_;
};

}  // namespace TermRender
