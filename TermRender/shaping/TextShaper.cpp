#include "TermRender/shaping/TextShaper.h"

#include <hb.h>
#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace TermRender {

namespace {

constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t zeroWidthNonJoiner = 0x200C;
constexpr char32_t textPresentation = 0xFE0E;
constexpr char32_t emojiPresentation = 0xFE0F;
constexpr std::array<const char*, 4> ligatureFeatures = {"liga", "calt", "dlig", "clig"};
// A mark's ink that starts this close to the end of its letter's advance counts as after it.
constexpr float overlayTolerance = 0.5f;

bool isVariationSelector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}
bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Whether c continues the cluster before it rather than starting one.
bool extendsCluster(char32_t c) {
    return c == zeroWidthJoiner || isVariationSelector(c) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// Characters that need no glyph of their own for a face to serve the cluster.
bool isInvisibleJoiner(char32_t c) {
    return c == zeroWidthJoiner || c == zeroWidthNonJoiner || isVariationSelector(c);
}

// Scripts written left to right whose glyphs join, reorder and overlap across clusters
// (conjuncts, vowel signs before their consonant): their words are laid out with the shaper's
// advances rather than a cell per cluster.
bool flowsAcrossClusters(hb_script_t script, hb_direction_t direction) {
    if (direction != HB_DIRECTION_LTR) return false;
    switch (script) {
        case HB_SCRIPT_DEVANAGARI: case HB_SCRIPT_BENGALI: case HB_SCRIPT_GURMUKHI:
        case HB_SCRIPT_GUJARATI: case HB_SCRIPT_ORIYA: case HB_SCRIPT_TAMIL:
        case HB_SCRIPT_TELUGU: case HB_SCRIPT_KANNADA: case HB_SCRIPT_MALAYALAM:
        case HB_SCRIPT_SINHALA: case HB_SCRIPT_THAI: case HB_SCRIPT_LAO:
        case HB_SCRIPT_TIBETAN: case HB_SCRIPT_MYANMAR: case HB_SCRIPT_KHMER:
        case HB_SCRIPT_PHAGS_PA: case HB_SCRIPT_JAVANESE: case HB_SCRIPT_CHAM:
            return true;
        default:
            return false;
    }
}

}  // namespace

TextShaper::TextShaper(Faces faces, bool ligatures, SystemFonts& systemFonts)
    : faces_(std::move(faces)), systemFonts_(systemFonts), buffer_(hb_buffer_create()) {
    if (!ligatures) {
        for (const char* tag : ligatureFeatures) {
            hb_feature_t feature;
            hb_feature_from_string(tag, -1, &feature);
            feature.value = 0;
            features_.push_back(feature);
        }
    }
}

TextShaper::~TextShaper() {
    hb_buffer_destroy(buffer_);
}

std::span<const TextShaper::Glyph> TextShaper::shape(std::u16string_view text, int variant) {
    glyphs_.clear();
    codePoints_.clear();
    if (fallbacks_.size() > fallbackCacheLimit) {
        fallbacks_.clear();  // only here: fontFor hands out references into it
    }
    const auto length = static_cast<int>(text.size());
    for (int i = 0; i < length;) {
        const int start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        codePoints_.push_back({static_cast<char32_t>(c), start});
    }
    // Clusters of one face become runs of one face; each run is shaped with its neighbours as
    // context.
    const std::shared_ptr<Font>* runFont = nullptr;
    int runStart = 0;
    for (std::size_t first = 0; first < codePoints_.size();) {
        std::size_t end = first + 1;
        int regionalIndicators = isRegionalIndicator(codePoints_[first].value) ? 1 : 0;
        while (end < codePoints_.size()) {
            const char32_t c = codePoints_[end].value;
            const bool pairsFlag = regionalIndicators == 1 && isRegionalIndicator(c);
            if (!pairsFlag && !extendsCluster(c) && codePoints_[end - 1].value != zeroWidthJoiner) {
                break;
            }
            regionalIndicators += pairsFlag ? 1 : 0;
            ++end;
        }
        const auto& font =
            fontFor(std::span(codePoints_).subspan(first, end - first), variant, runFont);
        if (runFont && runFont->get() != font.get()) {
            shapeRun(text, runStart, codePoints_[first].utf16Index, *runFont);
            runStart = codePoints_[first].utf16Index;
        }
        runFont = &font;
        first = end;
    }
    if (runFont) {
        shapeRun(text, runStart, length, *runFont);
    }
    return glyphs_;
}

const std::shared_ptr<Font>& TextShaper::fontFor(std::span<const CodePoint> cluster, int variant,
                                                 const std::shared_ptr<Font>* previous) {
    const auto& face = faces_[static_cast<std::size_t>(variant)];
    const char32_t base = cluster.front().value;
    bool wantsColor = u_hasBinaryProperty(static_cast<UChar32>(base), UCHAR_EMOJI_PRESENTATION);
    bool faceCovers = true;
    std::vector<char32_t> visible;
    for (const CodePoint& point : cluster) {
        if (point.value == emojiPresentation) {
            wantsColor = true;
        } else if (point.value == textPresentation) {
            wantsColor = false;
        }
        if (!isInvisibleJoiner(point.value)) {
            visible.push_back(point.value);
            faceCovers = faceCovers && face->glyphForCharacter(point.value) != 0;
        }
    }
    if (visible.empty() || (faceCovers && !wantsColor)) {
        return face;
    }
    if (previous && *previous && previous->get() != face.get() &&
        (*previous)->hasColorGlyphs() == wantsColor &&
        std::all_of(visible.begin(), visible.end(),
                    [&](char32_t c) { return (*previous)->glyphForCharacter(c) != 0; })) {
        return *previous;
    }
    auto key = std::make_tuple(variant, std::move(visible), wantsColor);
    auto known = fallbacks_.find(key);
    if (known == fallbacks_.end()) {
        std::shared_ptr<Font> fallback;
        const SystemFonts::Style style{(variant & 1) != 0, (variant & 2) != 0};
        if (const auto source = systemFonts_.fallbackFace(std::get<1>(key), style, wantsColor)) {
            fallback = openFallback(*source, face->size());
        }
        known = fallbacks_.emplace(std::move(key), std::move(fallback)).first;
    }
    return known->second ? known->second : face;
}

std::shared_ptr<Font> TextShaper::openFallback(const FontSource& source, double size) {
    const auto key = std::make_tuple(source.data.get(), source.faceIndex, size);
    auto known = openFallbacks_.find(key);
    if (known == openFallbacks_.end()) {
        std::shared_ptr<Font> font;
        try {
            font = Font::open(source, size);
        } catch (const Font::Failure&) {
            // An unreadable fallback is as good as none: the variant's own face draws.
        }
        known = openFallbacks_.emplace(key, std::move(font)).first;
    }
    return known->second;
}

void TextShaper::shapeRun(std::u16string_view text, int from, int to,
                          const std::shared_ptr<Font>& font) {
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf16(buffer_, reinterpret_cast<const std::uint16_t*>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(from), to - from);
    hb_buffer_guess_segment_properties(buffer_);
    hb_shape(font->harfBuzzFont(), buffer_, features_.data(),
             static_cast<unsigned>(features_.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, nullptr);
    const auto pixels = [](hb_position_t units) {
        return static_cast<float>(units / Font::harfBuzzUnitsPerPixel);
    };
    // Glyphs come in visual order. A word of a flowing script keeps the shaper's advances from
    // its first character's cell; other text starts each cluster at its own cell.
    const bool flowing = font != faces_[0] && font != faces_[1] && font != faces_[2] &&
                         font != faces_[3] &&
                         flowsAcrossClusters(hb_buffer_get_script(buffer_),
                                             hb_buffer_get_direction(buffer_));
    hb_position_t pen = 0;
    hb_position_t clusterPen = 0;
    hb_position_t clusterAdvance = 0;  // of the cluster's first glyph
    for (unsigned i = 0; i < count; ++i) {
        const bool starts = i == 0 || infos[i].cluster != infos[i - 1].cluster;
        if (!flowing && starts) {
            clusterPen = pen;
            clusterAdvance = positions[i].x_advance;
        }
        const int anchor = flowing ? from : static_cast<int>(infos[i].cluster);
        float offsetX = pixels(pen - clusterPen + positions[i].x_offset);
        // Some monospaced faces draw a combining mark as a glyph of its own cell's width, meant
        // to be drawn over the letter before it; placed after it, it would fill the next cell.
        if (!flowing && !starts && offsetX >= pixels(clusterAdvance) - overlayTolerance) {
            const auto bounds = font->glyphBounds(infos[i].codepoint);
            if (bounds && offsetX + bounds->minX >= pixels(clusterAdvance) - overlayTolerance)
                offsetX = pixels(positions[i].x_offset);
        }
        glyphs_.push_back({font, infos[i].codepoint, anchor, offsetX,
                           -pixels(positions[i].y_offset)});
        pen += positions[i].x_advance;
    }
}

}  // namespace TermRender
