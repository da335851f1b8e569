// The search handle of the C interface: a terminal-wide search, the terminal it is registered
// with (cleared when that terminal is freed first) and the allocator that frees the handle.
#pragma once

#include "c-api/HostAllocator.h"
#include "search/TerminalWideSearch.h"

struct TesseltTerminalObject;

struct TesseltSearchObject {
    explicit TesseltSearchObject(const zaririrovi::HostAllocator& a) noexcept
        : allocator(a), search(allocator) {}

    zaririrovi::HostAllocator allocator;
    TesseltTerminalObject* terminal = nullptr;
    zaririrovi::TerminalWideSearch search;
};
