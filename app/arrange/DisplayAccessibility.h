// The desktop's display accessibility settings that the layout tools follow: reduce motion (no
// periodic thumbnails, shorter fades, no lifted cards) and increase contrast (stronger outlines
// and plates). Read from the desktop portal's settings (GNOME's keys) by the composition root,
// once, and handed to the terminal windows through their registry; both off when no portal
// answers within portalTimeout, and where no registry keeps a window. Main thread only.
#pragma once

#include <chrono>

namespace Ombry {

struct DisplayAccessibility {
    static constexpr std::chrono::milliseconds portalTimeout{250};

    bool reduceMotion = false;
    bool increaseContrast = false;

    // The portal's values, asked now (blocks for at most portalTimeout per key).
    static DisplayAccessibility fromDesktop();
};

}  // namespace Ombry
