// The order in which a person reads panes: rows from top to bottom (tops within half a point
// share a row), each row left to right, ties kept in the given order; optionally one pane moved
// to the front. Pure, any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"

namespace OmbryLibrary {

// Top edges (or left edges) closer than this count as the same row (or column).
inline constexpr double readingOrderTolerance = 0.5;

// The leaves of the (leaf, frame) pairs in reading order; `first`, a position in the list,
// goes to the front when it is one.
template <typename Leaf>
std::vector<Leaf> paneReadingOrder(const std::vector<std::pair<Leaf, LayoutRect>>& frames,
                                   std::optional<std::size_t> first = std::nullopt) {
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const LayoutRect& ra = frames[a].second;
        const LayoutRect& rb = frames[b].second;
        if (std::fabs(ra.minY() - rb.minY()) > readingOrderTolerance) return ra.minY() < rb.minY();
        if (std::fabs(ra.minX() - rb.minX()) > readingOrderTolerance) return ra.minX() < rb.minX();
        return a < b;
    });
    if (first) {
        auto found = std::find(order.begin(), order.end(), *first);
        if (found != order.end()) std::rotate(order.begin(), found, found + 1);
    }
    std::vector<Leaf> out;
    out.reserve(order.size());
    for (std::size_t i : order) out.push_back(frames[i].first);
    return out;
}

}  // namespace OmbryLibrary
