/*
 * Walks a frame's quad groups once, noting each non-empty group's place in the packed instance
 * buffer and the pixel rows it reaches. It then picks the stretches of that buffer a redraw band
 * needs.
 */
#include "TermRender/frame/QuadLayout.h"

namespace TermRender {

QuadLayout::QuadLayout(const FrameBuilder& frame, const CellGrid* grid) {
    std::size_t first = 0;
    visitDrawnQuadGroups(frame, grid, [&](std::span<const Quad> quads) {
        if (const auto reach = RedrawRegion::reach(quads))
            groups_.push_back({{first, quads.size()}, *reach});
        first += quads.size();
    });
}

std::vector<QuadLayout::Range> QuadLayout::rangesFor(const RedrawRegion::Band& band) const {
    std::vector<Range> ranges;
    for (const Group& group : groups_) {
        if (group.reach.bottom <= band.top || group.reach.top >= band.bottom) continue;
        // Groups {0, 5} and {5, 3} become {0, 8}; a skipped group between two leaves them
        // separate.
        if (!ranges.empty() && ranges.back().first + ranges.back().count == group.range.first) {
            ranges.back().count += group.range.count;
        } else {
            ranges.push_back(group.range);
        }
    }
    return ranges;
}

}  // namespace TermRender
