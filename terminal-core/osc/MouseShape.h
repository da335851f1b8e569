// Pointer shapes a program can ask for with OSC 22, and the names it may use for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zaririrovi {

enum class MouseShape : std::uint32_t {
    default_ = 0,
    contextMenu = 1,
    help = 2,
    pointer = 3,
    progress = 4,
    wait = 5,
    cell = 6,
    crosshair = 7,
    text = 8,
    verticalText = 9,
    alias = 10,
    copy = 11,
    move = 12,
    noDrop = 13,
    notAllowed = 14,
    grab = 15,
    grabbing = 16,
    allScroll = 17,
    colResize = 18,
    rowResize = 19,
    nResize = 20,
    eResize = 21,
    sResize = 22,
    wResize = 23,
    neResize = 24,
    nwResize = 25,
    seResize = 26,
    swResize = 27,
    ewResize = 28,
    nsResize = 29,
    neswResize = 30,
    nwseResize = 31,
    zoomIn = 32,
    zoomOut = 33,
};

// The shape of an OSC 22 name (bytes compared exactly), or none.
std::optional<MouseShape> mouseShapeFromName(std::string_view name);

}  // namespace zaririrovi
