// The glyph atlas: shaped runs and cell clusters, and their caches.
#include <cmath>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/shaping/TextShaper.h"
#include "TermRender/support/Utf16.h"

namespace TermRender {

bool GlyphAtlas::gatherRun(std::u16string_view text, int variant, std::vector<ShapedGlyph>& out) {
    const auto glyphs = shaper_->shape(text, variant);
    out.clear();
    const auto start = generation_;
    auto generation = start;
    for (const auto& glyph : glyphs) {
        if (glyph.glyph == 0) {
            continue;  // missing glyph
        }
        const Entry entry = glyphEntry(glyph.font, glyph.glyph);
        if (generation_ != generation) {
            out.clear();  // gathered before the reset: stale
            generation = generation_;
        }
        if (entry.isEmpty) {
            continue;
        }
        ShapedGlyph& shaped = out.emplace_back(ShapedGlyph{glyph.utf16Index, entry});
        // Where the shaper put the glyph in its cluster, in whole pixels as glyphs are drawn.
        // Colour glyphs are fitted and centred in their cells instead.
        if (!entry.isColor) {
            shaped.entry.offset.x += std::round(glyph.offsetX);
            shaped.entry.offset.y += std::round(glyph.offsetY);
        }
    }
    return generation_ == start;
}

std::span<const GlyphAtlas::ShapedGlyph> GlyphAtlas::shape(std::u16string_view text, int variant,
                                                           bool cache) {
    checkVariant(variant);
    const RunKey::View key{text, static_cast<std::uint8_t>(variant)};
    if (cache) {
        if (const auto known = runs_.find(key); known != runs_.end()) {
            return known->second;
        }
        if (runs_.size() > runCacheLimit) {
            runs_.clear();
        }
    }
    // A run that straddled a reset is shaped once more from the emptied texture; it is cached
    // only when a pass saw no reset.
    bool clean = gatherRun(text, variant, uncachedRun_);
    if (!clean) {
        clean = gatherRun(text, variant, uncachedRun_);
    }
    if (!cache || !clean) {
        return uncachedRun_;
    }
    const auto stored = runs_.emplace(RunKey{std::u16string(text), key.variant}, uncachedRun_);
    return stored.first->second;
}

std::span<const GlyphAtlas::Entry> GlyphAtlas::clusterEntries(
    std::span<const std::uint32_t> scalars, int variant) {
    checkVariant(variant);
    const ClusterKey::View key = ClusterKey::make(scalars, variant);
    if (const auto known = clusters_.find(key); known != clusters_.end()) {
        return known->second;
    }
    if (clusters_.size() > clusterCacheLimit) {
        clusters_.clear();
    }
    clusterText_.clear();
    for (std::uint32_t scalar : scalars) {
        if (Utf16::isScalar(scalar)) {
            Utf16::append(clusterText_, scalar);
        }
    }
    const auto generation = generation_;
    const auto glyphs = shape(clusterText_, variant, true);
    uncachedCluster_.clear();
    for (const auto& glyph : glyphs) {
        uncachedCluster_.push_back(glyph.entry);
    }
    if (generation_ != generation) {
        return uncachedCluster_;  // straddled a reset: current entries, not cached
    }
    return clusters_.emplace(ClusterKey::own(key), uncachedCluster_).first->second;
}

}  // namespace TermRender
