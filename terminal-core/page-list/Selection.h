#pragma once

#include <cstdint>

#include "page-list/Pin.h"

namespace zaririrovi {

class PageList;

enum class SelectionOrder : uint8_t { forward, reverse, mirroredForward, mirroredReverse };

// One end of a selection: a pin value, or a tracked pin record that follows the text.
struct SelectionEnd {
    Pin value;
    const Pin* tracked = nullptr;

    const Pin& pin() const noexcept { return tracked != nullptr ? *tracked : value; }
};

// A selection between two positions of a page list, as a run of text or a rectangle.
struct Selection {
    SelectionEnd start;
    SelectionEnd end;
    bool rectangle = false;

    // How the ends lie: forward when the start comes first (for a rectangle: is top-left);
    // mirrored when a rectangle's start is the top-right or bottom-left corner.
    SelectionOrder order(const PageList& list) const noexcept;
    Pin topLeft(const PageList& list) const noexcept;
    Pin bottomRight(const PageList& list) const noexcept;
};

}  // namespace zaririrovi
