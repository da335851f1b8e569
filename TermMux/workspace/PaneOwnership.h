// The workspace panes one tab owns, each by the pane of its split tree that shows it. A pane's
// object lives exactly as long as the pane is in the tab: it is taken when the pane enters the
// tree, handed over when the pane moves to another tab (before it leaves this tree), and ended
// when the pane leaves otherwise (closed, replaced by a relaunch) or the tab goes. Observe the
// tab's model with it (TabModel::addObserver) so a pane leaving the tree ends its object.
// Generic over the tree's pane, like TabModel. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux {

template <typename Pane>
class PaneOwnership final : public TabObserver<Pane> {
  public:
    PaneOwnership() = default;
    PaneOwnership(const PaneOwnership&) = delete;
    PaneOwnership& operator=(const PaneOwnership&) = delete;
    // The tab goes: its panes' objects end, in no particular order.
    ~PaneOwnership() override = default;

    // The pane is in the tree now and this tab owns its object; a null object is ignored, and a
    // pane already owned keeps the object it has.
    void take(const Pane& pane, std::shared_ptr<WorkspacePane> owned) {
        if (owned) owned_.try_emplace(&pane, std::move(owned));
    }
    // Gives up the pane's object for its next owner; null when this tab owns none for it.
    std::shared_ptr<WorkspacePane> handOver(const Pane& pane) {
        auto found = owned_.find(&pane);
        if (found == owned_.end()) return nullptr;
        auto owned = std::move(found->second);
        owned_.erase(found);
        return owned;
    }
    // Ends the pane's object, and with it the program.
    void end(const Pane& pane) { owned_.erase(&pane); }

    bool owns(const Pane& pane) const { return owned_.contains(&pane); }
    WorkspacePane* find(const Pane& pane) const {
        auto found = owned_.find(&pane);
        return found == owned_.end() ? nullptr : found->second.get();
    }
    std::size_t size() const { return owned_.size(); }

    // A pane out of the tree without a hand-over was closed or replaced.
    void paneLeft(Pane& pane) override { end(pane); }

  private:
    std::unordered_map<const Pane*, std::shared_ptr<WorkspacePane>> owned_;
};

}  // namespace TermMux
