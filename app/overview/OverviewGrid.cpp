// The overview's panel places and card grid.
#include "app/overview/OverviewGrid.h"

#include <algorithm>
#include <cmath>

using OmbryLibrary::LayoutRect;

namespace Ombry {

// Works out the overview's rectangles from sizes alone and keeps no state between calls. panels
// centres the search and help panels, and the height left between them goes to the cards, less a
// strip on the right when there is a saved list. cards divides such an area into equal frames,
// filled row by row from the top left.
OverviewGrid::Panels OverviewGrid::panels(Size overlay, Size search, Size help,
                                          std::optional<Size> savedList) {
    Panels out;
    out.search = {(overlay.width - search.width) * 0.5, searchTop, search.width, search.height};
    out.help = {(overlay.width - help.width) * 0.5, overlay.height - help.height - helpBottom,
                help.width, help.height};
    // The card area: below the search panel, above the help panel; a too small overlay gives
    // negative extents, which are clamped to an empty area.
    double width = overlay.width - 2 * margin;
    const double height =
        std::max(0.0, out.help.minY() - out.search.maxY() - gridBelowSearch - gridAboveHelp);
    const double y = out.search.maxY() + gridBelowSearch;
    if (savedList) {
        // In an overlay 1000 wide, a list that asks for 150 gets 200 and starts at x 776. The card
        // area shrinks from 952 to 736, which leaves the gap of 16 between them.
        const double listWidth = std::max(savedList->width, savedListMinimumWidth);
        const double listHeight = height > savedList->height ? savedList->height : height;
        out.savedList = LayoutRect{overlay.width - margin - listWidth, y, listWidth, listHeight};
        width -= listWidth + savedListGap;
    }
    out.area = {margin, y, std::max(0.0, width), height};
    return out;
}

std::optional<OverviewGrid::Cards> OverviewGrid::cards(const LayoutRect& area, int count) {
    if (count <= 0 || area.width <= 0 || area.height <= 0) return std::nullopt;
    const double n = count;
    // Six cards in an area of 1000 by 500 give a root of about 2.74, hence 3 columns and 2 rows.
    // Each card is then 324 wide, and its height is the smaller of 243 (the row's share) and
    // 213.84 (the share of its width).
    const double root = std::sqrt(area.width * n / std::max(area.height, 1.0) / aspect);
    const int columns = std::clamp(int(std::ceil(root)), 1, maximumColumns);
    const int rows = (count + columns - 1) / columns;
    const double cardWidth = std::max(0.0, (area.width - spacing * (columns - 1)) / columns);
    const double cardHeight = std::max(
        0.0, std::min((area.height - spacing * (rows - 1)) / rows, maximumHeightShare * cardWidth));
    Cards out;
    out.columns = columns;
    out.frames.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        out.frames.push_back({area.minX() + column * (cardWidth + spacing),
                              area.minY() + row * (cardHeight + spacing), cardWidth, cardHeight});
    }
    return out;
}

}  // namespace Ombry
