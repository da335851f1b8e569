// A pane's colour tag, stored by its raw text, in its declared order (the order of colour menus
// and of `allPaneColors`).
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

enum class PaneColor { red, orange, yellow, green, blue, purple };

inline constexpr std::array<PaneColor, 6> allPaneColors{PaneColor::red,    PaneColor::orange,
                                                        PaneColor::yellow, PaneColor::green,
                                                        PaneColor::blue,   PaneColor::purple};

// "red" ... "purple".
std::string_view paneColorRawValue(PaneColor color);
// The raw value with its first letter capitalised ("Red" ... "Purple").
std::string_view paneColorTitle(PaneColor color);
// The colour of exactly that raw value (case matters); none otherwise.
std::optional<PaneColor> paneColorFromRawValue(std::string_view text);

}  // namespace OmbryLibrary
