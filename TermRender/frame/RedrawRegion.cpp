#include "TermRender/frame/RedrawRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TermRender {

void RedrawRegion::setFull() {
    full_ = true;
    bands_.clear();
}

void RedrawRegion::clear() {
    full_ = false;
    bands_.clear();
}

void RedrawRegion::add(int top, int bottom) {
    if (full_ || bottom <= top) return;
    // The first band that ends at or after top; everything from it that starts at or before
    // bottom merges with the new band.
    auto first = std::lower_bound(bands_.begin(), bands_.end(), top,
                                  [](const Band& band, int value) { return band.bottom < value; });
    auto last = first;
    Band merged{top, bottom};
    while (last != bands_.end() && last->top <= bottom) {
        merged.top = std::min(merged.top, last->top);
        merged.bottom = std::max(merged.bottom, last->bottom);
        ++last;
    }
    first = bands_.erase(first, last);
    bands_.insert(first, merged);
    if (bands_.size() > bandLimit) bands_ = {{bands_.front().top, bands_.back().bottom}};
}

void RedrawRegion::add(std::span<const Quad> quads) {
    if (full_) return;
    if (const auto rows = reach(quads)) add(rows->top, rows->bottom);
}

std::optional<RedrawRegion::Band> RedrawRegion::reach(std::span<const Quad> quads) {
    if (quads.empty()) return std::nullopt;
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();
    for (const Quad& quad : quads) {
        top = std::min(top, quad.origin.y);
        bottom = std::max(bottom, quad.origin.y + quad.size.y);
    }
    // A pixel is touched when its centre is inside a quad: the rows around the edges are enough,
    // one more on each side keeps filtering at the edges inside.
    return Band{static_cast<int>(std::floor(top)) - 1, static_cast<int>(std::ceil(bottom)) + 1};
}

void RedrawRegion::add(const RedrawRegion& other) {
    if (other.full_) {
        setFull();
        return;
    }
    for (const Band& band : other.bands_) add(band.top, band.bottom);
}

std::vector<RedrawRegion::Band> RedrawRegion::clipped(int height) const {
    std::vector<Band> result;
    for (const Band& band : bands_) {
        const Band clip{std::max(band.top, 0), std::min(band.bottom, height)};
        if (clip.bottom > clip.top) result.push_back(clip);
    }
    return result;
}

}  // namespace TermRender
