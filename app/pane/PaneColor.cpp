// Pane colour names, values and menu indices.
#include "app/pane/PaneColor.h"

namespace Ombry {

// Maps a pane colour to its title, its RGB value and its menu position and back, with "no colour"
// kept as -1 on the index side.
const char* paneColorName(PaneColor color) {
    return OmbryLibrary::paneColorTitle(color).data();  // the titles are literals
}

QColor paneColorValue(PaneColor color) {
    switch (color) {
        case PaneColor::red:
            return QColor(255, 69, 58);
        case PaneColor::orange:
            return QColor(255, 159, 10);
        case PaneColor::yellow:
            return QColor(255, 214, 10);
        case PaneColor::green:
            return QColor(48, 209, 88);
        case PaneColor::blue:
            return QColor(10, 132, 255);
        case PaneColor::purple:
            return QColor(191, 90, 242);
    }
    // Reached only by a value outside the enumerators; the default QColor is invalid.
    return {};
}

int paneColorIndex(std::optional<PaneColor> color) {
    return color ? static_cast<int>(*color) : -1;
}

std::optional<PaneColor> paneColorAt(int index) {
    // The bounds come from allPaneColors, whose order must match the enumerators' values for
    // paneColorIndex to round-trip.
    if (index < 0 || index >= static_cast<int>(allPaneColors.size())) return std::nullopt;
    return allPaneColors[static_cast<std::size_t>(index)];
}

}  // namespace Ombry
