// Conversions between the C interface's points and grid refs and the core's points and pins.
#pragma once

#include <optional>

#include "page-list/Pin.h"
#include "zaririrovi.h"

namespace zaririrovi {

inline bool validPointTag(TesseltPointTag tag) noexcept { return tag <= TESSELT_POINT_HISTORY; }

// None for a tag above 3.
inline std::optional<Point> corePoint(const TesseltPoint& point) noexcept {
    if (!validPointTag(point.tag)) return std::nullopt;
    return Point{static_cast<PointTag>(point.tag), point.value.coordinate.x,
                 point.value.coordinate.y};
}

inline TesseltPointCoordinate cCoordinate(const Point& point) noexcept {
    TesseltPointCoordinate out{};
    out.x = point.x;
    out.y = point.y;
    return out;
}

inline TesseltGridRef cGridRef(const Pin& pin) noexcept {
    TesseltGridRef ref{};
    ref.node = pin.node;
    ref.x = pin.x;
    ref.y = pin.y;
    return ref;
}

inline Pin corePin(const TesseltGridRef& ref) noexcept {
    return Pin{static_cast<PageNode*>(ref.node), ref.y, ref.x, false};
}

}  // namespace zaririrovi
