#pragma once

#include <cstdint>

#include "page-list/Pin.h"

namespace zaririrovi {

// One request to move a page list's viewport through the scrollback.
struct ViewportScroll {
    enum class Kind : uint8_t {
        active = 0,        // follow the active area
        top = 1,           // the first row of the list
        row = 2,           // `row` rows below the first row
        deltaRows = 3,     // `delta` rows, negative up
        deltaPrompts = 4,  // `delta` prompt marks, negative up
        pin = 5,           // show the list from `pin`'s row
    };

    Kind kind = Kind::active;
    int64_t delta = 0;
    uint64_t row = 0;
    Pin pin{};

    static ViewportScroll toActive() noexcept { return {Kind::active}; }
    static ViewportScroll toTop() noexcept { return {Kind::top}; }
    static ViewportScroll toRow(uint64_t row) noexcept { return {Kind::row, 0, row}; }
    static ViewportScroll byRows(int64_t n) noexcept { return {Kind::deltaRows, n}; }
    static ViewportScroll byPrompts(int64_t n) noexcept { return {Kind::deltaPrompts, n}; }
    static ViewportScroll toPin(const Pin& pin) noexcept { return {Kind::pin, 0, 0, pin}; }
};

}  // namespace zaririrovi
