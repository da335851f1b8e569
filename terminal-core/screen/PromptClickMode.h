#pragma once

#include <cstdint>

namespace zaririrovi {

// How the shell wants clicks on its prompt reported, as its prompt marks last asked: by the
// "click_events" option (value 0 or 1 for "1" or "2") or by the "cl" option (value 0-3 for
// "line", "m", "v", "w"). The host reads it; the core only stores it.
enum class PromptClickSource : std::uint32_t { none = 0, click_events = 1, cl = 2 };

struct PromptClickMode {
    PromptClickSource source = PromptClickSource::none;
    std::uint32_t value = 0;

    friend bool operator==(const PromptClickMode&, const PromptClickMode&) = default;
};

}  // namespace zaririrovi
