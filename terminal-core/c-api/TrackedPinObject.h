// The tracked pin handle of the C interface: a tracked record on one screen's page list, the
// screen slot and generation it was placed on, and the allocator that frees the handle (copied,
// so that the handle can be freed after its terminal).
#pragma once

#include <cstdint>

#include "c-api/HostAllocator.h"
#include "page-list/Pin.h"

struct TesseltTerminalObject;

struct TesseltTrackedPinObject {
    explicit TesseltTrackedPinObject(const zaririrovi::HostAllocator& a) noexcept : allocator(a) {}

    zaririrovi::HostAllocator allocator;
    // Null once the terminal was freed.
    TesseltTerminalObject* terminal = nullptr;
    uint64_t generation = 0;
    // Tracked by the page list of screen `slot`; only followed while that screen is live.
    zaririrovi::Pin* record = nullptr;
    uint32_t slot = 0;
};
