// Layout specs the layout file and library tests share.
#pragma once

#include <string>

#include "OmbryLibrary/layout/LayoutSpec.h"

namespace OmbryLibrary::Testing {

using PaneShape = LayoutShape<PaneSpec>;

inline PaneSpec paneWithID(std::string id) {
    PaneSpec pane;
    pane.id = std::move(id);
    return pane;
}

// "Work": shortcut 2, a new tab, side by side at 0.5: pane A "Editor" running vim, pane B green.
inline LayoutSpec workLayout() {
    PaneSpec a = paneWithID("A");
    a.name = "Editor";
    a.command = "vim";
    a.runCommand = true;
    PaneSpec b = paneWithID("B");
    b.color = PaneColor::green;
    return LayoutSpec(
        "Work", 2, LayoutSpec::OpenTarget::newTab,
        PaneShape::split(LayoutAxis::horizontal, 0.5, PaneShape::leaf(a), PaneShape::leaf(b)));
}

// Panes `from` to `to` − 1 halved again and again, alternating the axis (ratios exact at four
// decimals when the count is a power of two).
inline PaneShape balancedPanes(int from, int to, LayoutAxis axis = LayoutAxis::horizontal) {
    if (to - from == 1) return PaneShape::leaf(paneWithID("P" + std::to_string(from)));
    const int middle = from + (to - from) / 2;
    const auto next =
        axis == LayoutAxis::horizontal ? LayoutAxis::vertical : LayoutAxis::horizontal;
    return PaneShape::split(axis, double(middle - from) / double(to - from),
                            balancedPanes(from, middle, next), balancedPanes(middle, to, next));
}

// A layout of `count` panes opening in a new window.
inline LayoutSpec balancedLayout(const std::string& name, int count,
                                 std::optional<int> shortcut = {}) {
    return LayoutSpec(name, shortcut, LayoutSpec::OpenTarget::newWindow, balancedPanes(0, count));
}

}  // namespace OmbryLibrary::Testing
