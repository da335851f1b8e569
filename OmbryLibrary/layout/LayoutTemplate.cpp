// The four templates' names and trees.
#include "OmbryLibrary/layout/LayoutTemplate.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace OmbryLibrary {
namespace {

// One row per template. factsOf() finds a row by the template's numeric value, so a row carries no
// link back to the template it describes.
struct TemplateFacts {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    int minimum;
};

// The rows must stand in the declared order of LayoutTemplate, or one template would answer with
// another's name and minimum. The first text of each row is also what layoutTemplateFromRawValue()
// matches, so changing it makes text saved under the old one unreadable.
constexpr std::array<TemplateFacts, 4> facts{{
    {"twoColumns", "2 Columns", "rectangle.split.2x1", 2},
    {"threeColumns", "3 Columns", "rectangle.split.3x1", 3},
    {"grid", "2 \u00D7 2 Grid", "rectangle.split.2x2", 4},
    {"mainSidebar", "Main + Sidebar", "sidebar.right", 2},
}};

const TemplateFacts& factsOf(LayoutTemplate layoutTemplate) {
    return facts[static_cast<std::size_t>(layoutTemplate)];
}

// The positions from..count − 1 stacked evenly (at least one position).
LayoutShape<int> column(int from, int count) {
    std::vector<int> positions(std::size_t(count - from));
    // Numbers the positions upward from the first: column(2, 5) stacks 2, 3 and 4.
    std::iota(positions.begin(), positions.end(), from);
    return *LayoutShape<int>::evenChain(positions, LayoutAxis::vertical);
}

using Shape = LayoutShape<int>;
constexpr double oneThird = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;

}  // namespace

std::string_view layoutTemplateRawValue(LayoutTemplate layoutTemplate) {
    return factsOf(layoutTemplate).raw;
}

std::optional<LayoutTemplate> layoutTemplateFromRawValue(std::string_view text) {
    for (LayoutTemplate candidate : allLayoutTemplates)
        if (layoutTemplateRawValue(candidate) == text) return candidate;
    return std::nullopt;
}

std::string_view layoutTemplateTitle(LayoutTemplate layoutTemplate) {
    return factsOf(layoutTemplate).title;
}

std::string_view layoutTemplateSymbolName(LayoutTemplate layoutTemplate) {
    return factsOf(layoutTemplate).symbol;
}

int layoutTemplateMinimumPaneCount(LayoutTemplate layoutTemplate) {
    return factsOf(layoutTemplate).minimum;
}

int layoutTemplateNumber(LayoutTemplate layoutTemplate) {
    return static_cast<int>(layoutTemplate) + 1;
}

LayoutShape<int> layoutTemplateShape(LayoutTemplate layoutTemplate, int paneCount) {
    // Raising the count to the minimum keeps column() from ever being asked for nothing: a grid
    // for 2 panes becomes n = 4, and column(3, 4) still holds position 3. The tree may therefore
    // have more leaves than paneCount.
    const int n = std::max(paneCount, layoutTemplateMinimumPaneCount(layoutTemplate));
    switch (layoutTemplate) {
        case LayoutTemplate::twoColumns:
            return Shape::split(LayoutAxis::horizontal, 0.5, Shape::leaf(0), column(1, n));
        case LayoutTemplate::mainSidebar:
            return Shape::split(LayoutAxis::horizontal, twoThirds, Shape::leaf(0), column(1, n));
        case LayoutTemplate::threeColumns:
            // The first column takes one third and the other two halve the rest: 2/3 × 0.5 = 1/3
            // each.
            return Shape::split(
                LayoutAxis::horizontal, oneThird, Shape::leaf(0),
                Shape::split(LayoutAxis::horizontal, 0.5, Shape::leaf(1), column(2, n)));
        case LayoutTemplate::grid:
            // Built as two columns but numbered across the rows: 0 and 1 on top, 2 and 3 below.
            // With n = 6, positions 3, 4 and 5 share the lower right quarter.
            return Shape::split(
                LayoutAxis::horizontal, 0.5,
                Shape::split(LayoutAxis::vertical, 0.5, Shape::leaf(0), Shape::leaf(2)),
                Shape::split(LayoutAxis::vertical, 0.5, Shape::leaf(1), column(3, n)));
    }
    return Shape::leaf(0);
}

}  // namespace OmbryLibrary
