// The selection gesture and gesture event handles of the C interface. A gesture is registered
// with the terminal it anchors on (cleared when that terminal is freed first); an event owns its
// copy of the word-boundary set.
#pragma once

#include <cstdint>
#include <optional>

#include "c-api/HostAllocator.h"
#include "terminal/SelectionGesture.h"
#include "zaririrovi.h"

struct TesseltTerminalObject;

struct TesseltSelectionGestureObject {
    explicit TesseltSelectionGestureObject(const zaririrovi::HostAllocator& a) noexcept
        : allocator(a) {}

    zaririrovi::HostAllocator allocator;
    TesseltTerminalObject* terminal = nullptr;
    zaririrovi::SelectionGesture gesture;
};

struct TesseltSelectionGestureEventObject {
    explicit TesseltSelectionGestureEventObject(const zaririrovi::HostAllocator& a) noexcept
        : allocator(a) {}
    ~TesseltSelectionGestureEventObject() { releaseBoundaries(); }

    void releaseBoundaries() noexcept {
        allocator.deallocateArray(boundaries, boundaryCount);
        boundaries = nullptr;
        boundaryCount = 0;
    }

    zaririrovi::HostAllocator allocator;
    zaririrovi::GestureKind kind = zaririrovi::GestureKind::press;
    std::optional<TesseltGridRef> cell;
    TesseltGesturePosition position{0, 0};
    double maxDistance = 0;
    std::optional<uint64_t> time;
    uint64_t interval = 0;
    uint32_t* boundaries = nullptr;  // null: the default set
    size_t boundaryCount = 0;
    zaririrovi::GestureMode modeMap[3] = {zaririrovi::GestureMode::cell,
                                          zaririrovi::GestureMode::word,
                                          zaririrovi::GestureMode::line};
    bool rectangle = false;
    std::optional<TesseltGestureGeometry> geometry;
    std::optional<TesseltPointCoordinate> viewportCell;
};
