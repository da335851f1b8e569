#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "common/CaseFailure.h"
#include "pty/SessionTransportSize.h"
#include "pty/tmux/TmuxLayout.h"

namespace TermPTY {

enum class TmuxInventoryFailureCase : std::uint8_t {
    invalidLayout,         // a layout string failed; the layout's failure travels with it
    malformedWindowRow,    // the window list or one of its rows has the wrong shape
    malformedPaneRow,      // the pane list or a row has the wrong shape, or a pane is empty
    inconsistentTopology,  // well-formed rows that contradict each other
    limitExceeded,         // a byte, row, size or cell limit
};

// One tmux session at one moment: its windows in tmux's order, the active window, each window's
// full and visible layout, active pane and pane grids. Built only from the bodies of the window
// and pane listings; complete and self-consistent, or not built at all.
//
// Invariants: exactly one active window and one active pane per window; every pane row appears
// once in its window's layout, with a frame that holds its grid; a zoomed window's visible
// layout is its active pane over the whole window.
struct TmuxInventory {
    class Failure : public OmbryCommon::CaseFailure<TmuxInventoryFailureCase,
                                                 std::optional<TmuxLayoutFailureCase>> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        explicit Failure(TmuxLayout::Failure layout)
            : CaseFailure(Case::invalidLayout, layout.failureCase()) {}
        // For invalidLayout: the layout's own failure.
        std::optional<TmuxLayoutFailureCase> layoutFailure() const { return payload(); }
        const char* what() const noexcept override;
    };

    static constexpr std::size_t maximumWindowListBytes = 65536;
    static constexpr std::size_t maximumPaneListBytes = 8192;
    static constexpr std::size_t maximumWindows = 12;
    static constexpr std::size_t maximumPanes = 64;
    static constexpr std::uint32_t maximumColumns = 512;
    static constexpr std::uint32_t maximumRows = 256;
    static constexpr std::uint64_t maximumCells = 262144;

    struct Window {
        std::uint32_t id = 0;
        TmuxLayout layout;
        TmuxLayout visibleLayout;  // equal to layout unless the window is zoomed
        std::uint32_t activePaneID = 0;
        std::map<std::uint32_t, SessionTransportSize> grids;  // pixel fields 0
        bool operator==(const Window&) const = default;
    };

    std::uint32_t activeWindowID = 0;
    std::vector<Window> windows;

    // From the two reply bodies, each line ended by a line feed; throws Failure.
    static TmuxInventory make(std::span<const std::uint8_t> windowList,
                              std::span<const std::uint8_t> paneList);

    bool operator==(const TmuxInventory&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TmuxInventory::Failure& failure);

}  // namespace TermPTY
