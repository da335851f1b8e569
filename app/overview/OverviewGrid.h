// The layout overview's geometry: the panels' places, the grid area between them, and the card
// grid in it (columns from the area's shape, at most maximumColumns, cards never taller than
// maximumHeightShare of their width). Pure, any thread.
//
// Invariants: no frame has a negative size; an empty grid area (an overlay too small for its
// panels) lays out no card, so the previous frames and column count stay.
#pragma once

#include <optional>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"

namespace Ombry {

struct OverviewGrid {
    using LayoutRect = OmbryLibrary::LayoutRect;
    static constexpr double margin = 24;
    static constexpr double searchTop = 16;
    static constexpr double helpBottom = 14;
    static constexpr double gridBelowSearch = 18;
    static constexpr double gridAboveHelp = 12;
    static constexpr double savedListMinimumWidth = 200;
    static constexpr double savedListGap = 16;
    static constexpr double spacing = 14;
    static constexpr int maximumColumns = 4;
    static constexpr double aspect = 1.6;
    static constexpr double maximumHeightShare = 0.66;

    struct Size {
        double width = 0;
        double height = 0;
    };
    // Where the panels and the grid area go in an overlay of the given size.
    struct Panels {
        OmbryLibrary::LayoutRect search;
        OmbryLibrary::LayoutRect help;
        std::optional<OmbryLibrary::LayoutRect> savedList;
        OmbryLibrary::LayoutRect area;  // width and height at least 0
    };
    static Panels panels(Size overlay, Size search, Size help, std::optional<Size> savedList);

    struct Cards {
        int columns = 1;
        std::vector<OmbryLibrary::LayoutRect> frames;  // one per visible card, in card order
    };
    // The grid of `count` visible cards in the area; none when there is no card or the area is
    // empty.
    static std::optional<Cards> cards(const OmbryLibrary::LayoutRect& area, int count);
};

}  // namespace Ombry
