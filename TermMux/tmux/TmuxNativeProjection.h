// One tmux session as native tabs: a tab per tmux window in tmux's order, the active tab, each
// tab's visible split layout in the application's layout model, its panes in leaf order, its
// focused pane, and the grid of every pane. A pure value made from one inventory; every
// identifier carries the attachment it belongs to.
//
// Invariants (of a projection made by the constructor): a tab's visible leaves and ordered panes
// are panes of its window, its focused pane is the window's active pane, and every pane of every
// window has a grid. Consumers check these again and refuse a projection that breaks them.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "ai-core/base/UUID.h"
#include "pty/SessionTransportSize.h"
#include "pty/tmux/TmuxInventory.h"
#include "pty/tmux/TmuxLayout.h"

namespace TermMux {

class TmuxNativeProjection {
  public:
    using AttachmentID = VarekAICore::UUID;
    // A pane's size in cells as tmux gave it.
    using GridSize = TermPTY::SessionTransportSize;

    // A tmux window ("@" number) within one attachment.
    struct TabID {
        AttachmentID attachmentID;
        std::uint32_t rawValue = 0;
        bool operator==(const TabID&) const = default;
        auto operator<=>(const TabID&) const = default;
    };
    // A tmux pane ("%" number) within one attachment.
    struct PaneID {
        AttachmentID attachmentID;
        std::uint32_t rawValue = 0;
        bool operator==(const PaneID&) const = default;
        auto operator<=>(const PaneID&) const = default;
    };

    struct Tab {
        TabID id;
        // The window's visible layout: only the zoomed pane while the window is zoomed.
        OmbryLibrary::LayoutShape<PaneID> visibleLayout;
        // Every pane of the full layout, in leaf order, zoomed or not.
        std::vector<PaneID> orderedPaneIDs;
        PaneID focusedPaneID;
        bool operator==(const Tab&) const = default;
    };

    struct PaneChanges {
        std::vector<PaneID> retained;
        std::vector<PaneID> added;
        std::vector<PaneID> removed;
        bool operator==(const PaneChanges&) const = default;
    };

    TmuxNativeProjection(std::uint32_t activeWindowID,
                         const std::vector<TermPTY::TmuxInventory::Window>& windows,
                         AttachmentID attachmentID);
    TmuxNativeProjection(std::vector<Tab> tabs, TabID focusedTabID,
                         std::map<PaneID, GridSize> grids)
        : tabs(std::move(tabs)), focusedTabID(focusedTabID), grids(std::move(grids)) {}

    // Retained and added: this projection's panes in tab order, by whether previous has a grid
    // for them; removed: previous's panes without a grid here, in previous's order.
    PaneChanges paneChanges(const std::optional<TmuxNativeProjection>& previous) const;

    // A tmux layout as a balanced binary shape: an n-ary split is cut in the middle, each cut's
    // ratio the share of the usable cells (one divider cell between neighbours) of its first half.
    static OmbryLibrary::LayoutShape<PaneID> shape(const TermPTY::TmuxLayout& layout,
                                                   const AttachmentID& attachmentID);

    std::vector<Tab> tabs;
    TabID focusedTabID;
    std::map<PaneID, GridSize> grids;

    bool operator==(const TmuxNativeProjection&) const = default;
};

}  // namespace TermMux

template <>
struct std::hash<TermMux::TmuxNativeProjection::PaneID> {
    std::size_t operator()(const TermMux::TmuxNativeProjection::PaneID& id) const noexcept;
};
template <>
struct std::hash<TermMux::TmuxNativeProjection::TabID> {
    std::size_t operator()(const TermMux::TmuxNativeProjection::TabID& id) const noexcept;
};
