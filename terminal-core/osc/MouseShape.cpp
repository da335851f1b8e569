#include "osc/MouseShape.h"

#include <array>
#include <utility>

namespace zaririrovi {
namespace {

constexpr std::size_t kMinNameLength = 4;
constexpr std::size_t kMaxNameLength = 19;

constexpr std::array<std::pair<std::string_view, MouseShape>, 56> kNames = {{
    {"default", MouseShape::default_},
    {"left_ptr", MouseShape::default_},
    {"context-menu", MouseShape::context_menu},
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
    {"vertical-text", MouseShape::vertical_text},
    {"alias", MouseShape::alias},
    {"dnd-link", MouseShape::alias},
    {"copy", MouseShape::copy},
    {"dnd-copy", MouseShape::copy},
    {"move", MouseShape::move},
    {"dnd-move", MouseShape::move},
    {"no-drop", MouseShape::no_drop},
    {"dnd-no-drop", MouseShape::no_drop},
    {"not-allowed", MouseShape::not_allowed},
    {"crossed_circle", MouseShape::not_allowed},
    {"grab", MouseShape::grab},
    {"hand1", MouseShape::grab},
    {"grabbing", MouseShape::grabbing},
    {"all-scroll", MouseShape::all_scroll},
    {"fleur", MouseShape::all_scroll},
    {"col-resize", MouseShape::col_resize},
    {"row-resize", MouseShape::row_resize},
    {"n-resize", MouseShape::n_resize},
    {"top_side", MouseShape::n_resize},
    {"e-resize", MouseShape::e_resize},
    {"right_side", MouseShape::e_resize},
    {"s-resize", MouseShape::s_resize},
    {"bottom_side", MouseShape::s_resize},
    {"w-resize", MouseShape::w_resize},
    {"left_side", MouseShape::w_resize},
    {"ne-resize", MouseShape::ne_resize},
    {"top_right_corner", MouseShape::ne_resize},
    {"nw-resize", MouseShape::nw_resize},
    {"top_left_corner", MouseShape::nw_resize},
    {"se-resize", MouseShape::se_resize},
    {"bottom_right_corner", MouseShape::se_resize},
    {"sw-resize", MouseShape::sw_resize},
    {"bottom_left_corner", MouseShape::sw_resize},
    {"ew-resize", MouseShape::ew_resize},
    {"ns-resize", MouseShape::ns_resize},
    {"nesw-resize", MouseShape::nesw_resize},
    {"nwse-resize", MouseShape::nwse_resize},
    {"zoom-in", MouseShape::zoom_in},
    {"zoom-out", MouseShape::zoom_out},
}};

}  // namespace

std::optional<MouseShape> mouseShapeFromName(std::string_view name) {
    if (name.size() < kMinNameLength || name.size() > kMaxNameLength) {
        return std::nullopt;
    }
    for (const auto& [known, shape] : kNames) {
        if (known == name) return shape;
    }
    return std::nullopt;
}

}  // namespace zaririrovi
