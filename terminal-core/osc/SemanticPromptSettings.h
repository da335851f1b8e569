#pragma once

#include <cstdint>

namespace zaririrovi {

// What the shell's prompt marks (OSC 133) ask of the terminal beyond the marks themselves. The
// OSC parser reads them from the marks' options; the screen and the terminal keep them.

// What the shell wants done with its prompt when the screen is resized (the "redraw" option of
// the prompt-marking OSC): clear the whole prompt, leave it, or clear its last line.
enum class PromptRedraw : uint8_t { full = 0, none = 1, lastLine = 2 };

// How the shell wants clicks on its prompt reported, as its prompt marks last asked: by the
// "click_events" option (value 0 or 1 for "1" or "2") or by the "cl" option (value 0-3 for
// "line", "m", "v", "w"). The host reads it; the core only stores it.
enum class PromptClickSource : std::uint32_t { none = 0, clickEvents = 1, cl = 2 };

struct PromptClickMode {
    PromptClickSource source = PromptClickSource::none;
    std::uint32_t value = 0;

    friend bool operator==(const PromptClickMode&, const PromptClickMode&) = default;
};

}  // namespace zaririrovi
