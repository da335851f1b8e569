// The shape of a closed tab: where its panes stood and which one had the focus, nothing of the
// panes themselves. Invariants: the shape is valid (isValid) and focusedPane names one of its
// leaves; a value that would break either is never made.
#pragma once

#include <optional>

#include "OmbryLibrary/layout/LayoutShape.h"

namespace Ombry {

struct ClosedTabLayout {
    // At most this many panes (no node deeper than the archived layouts allow).
    static constexpr int maximumPanes = 16;

    OmbryLibrary::LayoutShape<bool> root;
    int focusedPane = 0;

    static std::optional<ClosedTabLayout> make(OmbryLibrary::LayoutShape<bool> root,
                                               int focusedPane);
    // The archived layouts' tree rule: every leaf true, at most maximumPanes leaves, no node
    // nested deeper than they allow, every ratio strictly between 0 and 1.
    static bool isValid(const OmbryLibrary::LayoutShape<bool>& root);

    friend bool operator==(const ClosedTabLayout&, const ClosedTabLayout&) = default;
};

}  // namespace Ombry
