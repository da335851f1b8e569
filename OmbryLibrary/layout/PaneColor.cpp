// Pane colour raw values and titles.
#include "OmbryLibrary/layout/PaneColor.h"

namespace OmbryLibrary {
namespace {

struct ColorNames {
    std::string_view raw;
    std::string_view title;
};

// Both name functions index this table by the colour's numeric value, so the rows must keep the
// declared order of PaneColor.
constexpr std::array<ColorNames, 6> names{{{"red", "Red"},
                                           {"orange", "Orange"},
                                           {"yellow", "Yellow"},
                                           {"green", "Green"},
                                           {"blue", "Blue"},
                                           {"purple", "Purple"}}};

}  // namespace

std::string_view paneColorRawValue(PaneColor color) {
    return names[static_cast<std::size_t>(color)].raw;
}

std::string_view paneColorTitle(PaneColor color) {
    return names[static_cast<std::size_t>(color)].title;
}

std::optional<PaneColor> paneColorFromRawValue(std::string_view text) {
    // Compares against the same table that paneColorRawValue() reads, so whatever that function
    // returns is read back as the same colour; a title such as "Red" matches nothing.
    for (PaneColor color : allPaneColors)
        if (paneColorRawValue(color) == text) return color;
    return std::nullopt;
}

}  // namespace OmbryLibrary
