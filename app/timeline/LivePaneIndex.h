// Which open pane ran a history command: a snapshot, taken at each timeline reload, of every
// open pane's command log keyed by the command text and its start in whole milliseconds, and
// the jump that brings such a pane forward and scrolls it to the command's block.
// Main thread only. Holds weak references: it never keeps a window or a pane alive.
// Invariants: every key comes from a log entry of a pane that was in a terminal window's layout
// when the index was built; among equal keys the one met last (later window, later pane, later
// entry) holds the hit.
#pragma once

#include <QPointer>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "OmbryLibrary/timeline/PaneCommandKey.h"
#include "OmbryLibrary/timeline/TimelinePanes.h"
#include "app/pane/PaneView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {

class LivePaneIndex final : public OmbryLibrary::TimelinePanes {
  public:
    struct PaneHit {
        QPointer<TerminalWindow> window;
        QPointer<PaneView> pane;
        std::size_t index = 0;  // position in the pane's log when the index was built
        std::size_t count = 0;  // entries in that log then
    };

    // The window's panes in depth-first layout order; none without a tab content view.
    static std::vector<PaneView*> panesOf(const TerminalWindow& window);

    LivePaneIndex() = default;
    // Over the windows in their order (TerminalWindowPanes::terminalWindows(), front to back).
    explicit LivePaneIndex(const std::vector<TerminalWindow*>& windows);

    std::optional<PaneHit> paneHit(const OmbryLibrary::HistoryEntry& entry) const;
    // Brings the hit's window and pane forward and scrolls the pane to the command; false when
    // the window or pane is gone, the pane left the window's layout, or the block was cleared.
    static bool showCommand(const PaneHit& hit);

    std::optional<Hit> hit(const OmbryLibrary::HistoryEntry& entry) const override;
    bool showCommand(const OmbryLibrary::HistoryEntry& entry) override;

    std::size_t size() const { return map_.size(); }

  private:
    std::unordered_map<OmbryLibrary::PaneCommandKey, PaneHit, OmbryLibrary::PaneCommandKey::Hash>
        map_;
};

}  // namespace Ombry
