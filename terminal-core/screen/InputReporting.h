#pragma once

#include <cstdint>

#include "osc/SemanticPromptSettings.h"

namespace zaririrovi {

// Which mouse events are reported (modes 9, 1000, 1002, 1003).
enum class MouseTracking : uint32_t {
    none = 0,
    x10 = 1,
    normal = 2,
    buttonEvent = 3,
    anyEvent = 4
};

// How mouse events are encoded (modes 1005, 1006, 1015, 1016; X10 bytes when none is set).
enum class MouseFormat : uint32_t { x10 = 0, utf8 = 1, sgr = 2, urxvt = 3, sgrPixels = 4 };

// The terminal's input-reporting settings. A full reset returns all of them to these values;
// the C constructor then sets the prompt redraw to `none`.
struct InputReporting {
    PromptRedraw promptRedraw = PromptRedraw::full;
    bool modifyOtherKeysLevel2 = false;  // XTMODKEYS; cleared by soft and full reset
    MouseTracking mouseTracking = MouseTracking::none;
    MouseFormat mouseFormat = MouseFormat::x10;

    friend bool operator==(const InputReporting&, const InputReporting&) = default;
};

}  // namespace zaririrovi
