/*
 * Maps a pointer shape name to its MouseShape by a linear search through a fixed table, after a
 * length check that turns away names no entry could match. The table mixes CSS cursor names with
 * X11 cursor names, so several names can lead to one shape.
 */
#include "osc/MouseShape.h"

#include <array>
#include <utility>

namespace zaririrovi {
namespace {

// These bounds follow from the table: "help" is among the shortest names and
// "bottom_right_corner", with 19 characters, is the longest. A new name outside the range needs
// the bounds moved as well, or the lookup never reaches it.
constexpr std::size_t kMinNameLength = 4;
constexpr std::size_t kMaxNameLength = 19;

// Similar names may mean different shapes: "hand" is pointer but "hand1" is grab, and "left_ptr"
// is default_ but "left_ptr_watch" is progress. The names are distinct, so their order does not
// affect the result. The array size must be kept in step with the entries.
constexpr std::array<std::pair<std::string_view, MouseShape>, 56> kNames = {{
    {"default", MouseShape::default_},
    {"left_ptr", MouseShape::default_},
    {"context-menu", MouseShape::contextMenu},
    {"help", MouseShape::help},
    {"question_arrow", MouseShape::help},
    {"pointer", MouseShape::pointer},
    {"hand", MouseShape::pointer},
    {"progress", MouseShape::progress},
    {"left_ptr_watch", MouseShape::progress},
    {"wait", MouseShape::wait},
    {"watch", MouseShape::wait},
    {"cell", MouseShape::cell},
    {"crosshair", MouseShape::crosshair},
    {"cross", MouseShape::crosshair},
    {"text", MouseShape::text},
    {"xterm", MouseShape::text},
    {"vertical-text", MouseShape::verticalText},
    {"alias", MouseShape::alias},
    {"dnd-link", MouseShape::alias},
    {"copy", MouseShape::copy},
    {"dnd-copy", MouseShape::copy},
    {"move", MouseShape::move},
    {"dnd-move", MouseShape::move},
    {"no-drop", MouseShape::noDrop},
    {"dnd-no-drop", MouseShape::noDrop},
    {"not-allowed", MouseShape::notAllowed},
    {"crossed_circle", MouseShape::notAllowed},
    {"grab", MouseShape::grab},
    {"hand1", MouseShape::grab},
    {"grabbing", MouseShape::grabbing},
    {"all-scroll", MouseShape::allScroll},
    {"fleur", MouseShape::allScroll},
    {"col-resize", MouseShape::colResize},
    {"row-resize", MouseShape::rowResize},
    {"n-resize", MouseShape::nResize},
    {"top_side", MouseShape::nResize},
    {"e-resize", MouseShape::eResize},
    {"right_side", MouseShape::eResize},
    {"s-resize", MouseShape::sResize},
    {"bottom_side", MouseShape::sResize},
    {"w-resize", MouseShape::wResize},
    {"left_side", MouseShape::wResize},
    {"ne-resize", MouseShape::neResize},
    {"top_right_corner", MouseShape::neResize},
    {"nw-resize", MouseShape::nwResize},
    {"top_left_corner", MouseShape::nwResize},
    {"se-resize", MouseShape::seResize},
    {"bottom_right_corner", MouseShape::seResize},
    {"sw-resize", MouseShape::swResize},
    {"bottom_left_corner", MouseShape::swResize},
    {"ew-resize", MouseShape::ewResize},
    {"ns-resize", MouseShape::nsResize},
    {"nesw-resize", MouseShape::neswResize},
    {"nwse-resize", MouseShape::nwseResize},
    {"zoom-in", MouseShape::zoomIn},
    {"zoom-out", MouseShape::zoomOut},
}};

}  // namespace

std::optional<MouseShape> mouseShapeFromName(std::string_view name) {
    if (name.size() < kMinNameLength || name.size() > kMaxNameLength) {
        return std::nullopt;
    }
    for (const auto& [known, shape] : kNames) {
        // The whole name must match, including case, so "Help" passes the length check but finds
        // nothing.
        if (known == name) return shape;
    }
    return std::nullopt;
}

}  // namespace zaririrovi
