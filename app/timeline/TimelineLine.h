// A history text as one line for the timeline's bars, chips and footer: control characters and
// line separators shown as spaces, and at most a screenful of characters, so hostile or huge
// history rows never break the layout.
#pragma once

#include <QString>
#include <string_view>

namespace Ombry {

struct TimelineLine {
    // Characters kept of a longer text (an ellipsis follows).
    static constexpr qsizetype longest = 400;
    static QString of(std::string_view text);
};

}  // namespace Ombry
