// Where a frame's quads lie in the instance buffer the renderer packs, list by list in the
// order they are drawn (visitDrawnQuadGroups), with the pixel rows each list can
// touch. A band of a partial redraw then draws only the lists that reach it, in the same order:
// inside the band the pixels are those of drawing every quad.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "TermRender/frame/CellGrid.h"
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/frame/RedrawRegion.h"

namespace TermRender {

class QuadLayout final {
  public:
    struct Range {
        std::size_t first = 0;
        std::size_t count = 0;
        bool operator==(const Range&) const = default;
    };

    // The frame's quads as packed with `grid` (none: every quad of the frame).
    explicit QuadLayout(const FrameBuilder& frame, const CellGrid* grid = nullptr);

    // The instance ranges, in drawing order and merged where they meet, whose quads can touch
    // the band.
    std::vector<Range> rangesFor(const RedrawRegion::Band& band) const;

  private:
    struct Group {
        Range range;
        RedrawRegion::Band reach;
    };
    std::vector<Group> groups_;
};

}  // namespace TermRender
