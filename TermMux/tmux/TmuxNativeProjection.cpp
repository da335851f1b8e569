/*
 * Turns tmux's windows and their layout trees into tabs, binary split shapes and a map of pane
 * grids, and compares two such results. The constructor drives the conversion: each window's
 * layout goes through shape, where convert handles a pane or a split and convertRange cuts the
 * children of a split in two until single ones remain. paneChanges then uses the grid maps to tell
 * which panes stayed, came or went. Every identifier is stamped with the attachment, which the
 * hashes at the end mix in too.
 */
#include "TermMux/tmux/TmuxNativeProjection.h"

#include <cstddef>

namespace TermMux {
namespace {

using PaneID = TmuxNativeProjection::PaneID;
using Shape = OmbryLibrary::LayoutShape<PaneID>;
using TermPTY::TmuxLayout;
using TermPTY::TmuxLayoutAxis;

std::vector<PaneID> allPanes(const TmuxNativeProjection& projection) {
    std::vector<PaneID> panes;
    for (const auto& tab : projection.tabs) {
        panes.insert(panes.end(), tab.orderedPaneIDs.begin(), tab.orderedPaneIDs.end());
    }
    return panes;
}

Shape convert(const TmuxLayout& layout, const TmuxNativeProjection::AttachmentID& attachmentID);

// The children [first, end) of a split as a balanced tree cut at the middle.
Shape convertRange(const TermPTY::TmuxLayout::Split& split, std::size_t first, std::size_t end,
                   const TmuxNativeProjection::AttachmentID& attachmentID) {
    // A lone child stands for itself, so a split with one child adds no level to the shape. The
    // range must not be empty; from two children up, both halves hold at least one, which ends the
    // recursion.
    if (end - first == 1) return convert(split.children[first], attachmentID);
    const std::size_t mid = first + (end - first) / 2;
    const bool sideBySide = split.axis == TmuxLayoutAxis::leftRight;
    const auto origin = [&](std::size_t index) {
        const auto& frame = split.children[index].frame();
        return sideBySide ? frame.x : frame.y;
    };
    const auto extent = [&](std::size_t index) {
        const auto& frame = split.children[index].frame();
        return sideBySide ? frame.width : frame.height;
    };
    const std::int64_t start = origin(first);
    const std::int64_t cut = origin(mid);
    const std::int64_t stop = origin(end - 1) + extent(end - 1);
    // One divider cell between neighbours is no one's share.
    const double ratio = double(cut - start - 1) / double(stop - start - 1);
    auto left = convertRange(split, first, mid, attachmentID);
    auto right = convertRange(split, mid, end, attachmentID);
    return Shape::split(
        sideBySide ? OmbryLibrary::LayoutAxis::horizontal : OmbryLibrary::LayoutAxis::vertical,
        ratio, std::move(left), std::move(right));
}

Shape convert(const TmuxLayout& layout, const TmuxNativeProjection::AttachmentID& attachmentID) {
    if (const auto* pane = layout.pane()) return Shape::leaf(PaneID{attachmentID, pane->id});
    const auto& split = *layout.split();
    return convertRange(split, 0, split.children.size(), attachmentID);
}

}  // namespace

Shape TmuxNativeProjection::shape(const TmuxLayout& layout, const AttachmentID& attachmentID) {
    return convert(layout, attachmentID);
}

TmuxNativeProjection::TmuxNativeProjection(
    std::uint32_t activeWindowID, const std::vector<TermPTY::TmuxInventory::Window>& windows,
    AttachmentID attachmentID)
    : focusedTabID{attachmentID, activeWindowID} {
    for (const auto& window : windows) {
        // The full layout is converted even when the visible one differs, because the ordered
        // panes come from its leaves and must include those hidden by a zoom.
        Shape full = shape(window.layout, attachmentID);
        Shape visible = window.visibleLayout == window.layout
                            ? full
                            : shape(window.visibleLayout, attachmentID);
        tabs.push_back(Tab{TabID{attachmentID, window.id}, std::move(visible), full.leaves(),
                           PaneID{attachmentID, window.activePaneID}});
        for (const auto& [pane, grid] : window.grids) {
            // Should a pane number turn up again, the later grid replaces the earlier one.
            grids.insert_or_assign(PaneID{attachmentID, pane}, grid);
        }
    }
}

TmuxNativeProjection::PaneChanges TmuxNativeProjection::paneChanges(
    const std::optional<TmuxNativeProjection>& previous) const {
    PaneChanges changes;
    for (const auto& pane : allPanes(*this)) {
        // Only the identifier counts: a pane that was resized or moved to another tab is still
        // retained. Without a previous projection every pane is added.
        const bool known = previous && previous->grids.contains(pane);
        (known ? changes.retained : changes.added).push_back(pane);
    }
    if (previous) {
        for (const auto& pane : allPanes(*previous)) {
            if (!grids.contains(pane)) changes.removed.push_back(pane);
        }
    }
    return changes;
}

}  // namespace TermMux

namespace {

// The attachment's bytes go in one at a time, then the number in a single step. A tab and a pane
// with equal numbers in one attachment hash alike, which does no harm as they are different key
// types.
std::size_t combined(const VarekAICore::UUID& attachment, std::uint32_t value) {
    std::size_t hash = 1469598103934665603ull;
    for (const auto byte : attachment.bytes) hash = (hash ^ byte) * 1099511628211ull;
    return (hash ^ value) * 1099511628211ull;
}

}  // namespace

std::size_t std::hash<TermMux::TmuxNativeProjection::PaneID>::operator()(
    const TermMux::TmuxNativeProjection::PaneID& id) const noexcept {
    return combined(id.attachmentID, id.rawValue);
}

std::size_t std::hash<TermMux::TmuxNativeProjection::TabID>::operator()(
    const TermMux::TmuxNativeProjection::TabID& id) const noexcept {
    return combined(id.attachmentID, id.rawValue);
}
