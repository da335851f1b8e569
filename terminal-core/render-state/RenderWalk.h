#pragma once

#include <cstdint>

namespace zaririrovi {

// The position of a render-state iterator: before the first element until the first next, then
// on one element; it never moves past the last one.
struct RenderWalk {
    uint32_t count = 0;
    int64_t index = -1;

    void reset(uint32_t elements) noexcept {
        count = elements;
        index = -1;
    }
    bool next() noexcept {
        if (index + 1 < int64_t{count}) {
            ++index;
            return true;
        }
        return false;
    }
    bool onElement() const noexcept { return index >= 0 && index < int64_t{count}; }
    uint32_t at() const noexcept { return static_cast<uint32_t>(index); }
};

}  // namespace zaririrovi
