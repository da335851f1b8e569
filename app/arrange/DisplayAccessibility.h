// The desktop's display accessibility settings that the layout tools follow: reduce motion (no
// periodic thumbnails, shorter fades, no lifted cards) and increase contrast (stronger outlines
// and plates). Read once from the desktop portal's settings (GNOME's keys); both off when no
// portal answers within portalTimeout. Tests set the values. Main thread only.
#pragma once

#include <chrono>
#include <optional>

namespace Ombry {

struct DisplayAccessibility {
    static constexpr std::chrono::milliseconds portalTimeout{250};

    bool reduceMotion = false;
    bool increaseContrast = false;

    // The override when set, else the portal's values (read on first use and kept).
    static DisplayAccessibility current();
    // Replaces the desktop's values (none: the desktop's again).
    static std::optional<DisplayAccessibility>& override();
};

}  // namespace Ombry
