// One tab's undo and redo of layout changes: each entry is the tab's layout before a change, its
// panes held weakly (the history never keeps a pane alive), so a pane closed since simply drops
// out of older entries and its split collapses. Main thread only.
//
// Invariants: undoStack() holds at most limit entries, oldest first; a new record empties the
// redo stack; undo moves one entry to the redo stack and redo moves it back. depth() counts the
// recorded steps the undo stack stands for, and keeps counting once the oldest entries drop off
// at the limit, so "how many steps since then" is depth() minus the depth then.
//
// WeakPane is the pane's weak handle: made from a Pane*, its get() answers the pane, or null once
// the pane is gone, and two handles compare equal when they name the same pane.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"

namespace TermMux {

template <typename Pane, typename WeakPane>
class LayoutHistory {
  public:
    static constexpr int defaultLimit = 50;
    using Snapshot = OmbryLibrary::LayoutShape<Pane*>;
    struct Reference {
        WeakPane pane;
        bool operator==(const Reference& other) const { return pane == other.pane; }
    };
    using Entry = OmbryLibrary::LayoutShape<Reference>;

    int limit = defaultLimit;

    const std::vector<Entry>& undoStack() const { return undo_; }
    const std::vector<Entry>& redoStack() const { return redo_; }
    // Records minus undos plus redos; unlike undoStack().size() not bounded by the limit.
    long long depth() const { return depth_; }

    // Stores the layout before a change; the oldest entries go beyond the limit.
    void record(const Snapshot& before) {
        undo_.push_back(weakly(before));
        if (undo_.size() > std::size_t(std::max(limit, 0)))
            undo_.erase(undo_.begin(), undo_.end() - std::max(limit, 0));
        redo_.clear();
        ++depth_;
    }

    // The layout to restore, or none when there is nothing to undo. When none of the entry's
    // panes is left, the current layout (the step is still used up).
    std::optional<Snapshot> undo(const Snapshot& current) {
        auto restored = step(undo_, redo_, current);
        if (restored) --depth_;
        return restored;
    }
    std::optional<Snapshot> redo(const Snapshot& current) {
        auto restored = step(redo_, undo_, current);
        if (restored) ++depth_;
        return restored;
    }

    // The entry's panes that still exist; splits whose side is gone collapse.
    static std::optional<Snapshot> resolve(const Entry& entry) {
        return entry.compactMap([](const Reference& reference) -> std::optional<Pane*> {
            Pane* pane = reference.pane.get();
            if (!pane) return std::nullopt;
            return pane;
        });
    }

    void clear() {
        undo_.clear();
        redo_.clear();
    }

  private:
    static Entry weakly(const Snapshot& snapshot) {
        return snapshot.map([](Pane* pane) { return Reference{WeakPane(pane)}; });
    }
    static std::optional<Snapshot> step(std::vector<Entry>& from, std::vector<Entry>& to,
                                        const Snapshot& current) {
        if (from.empty()) return std::nullopt;
        Entry entry = std::move(from.back());
        from.pop_back();
        to.push_back(weakly(current));
        if (auto resolved = resolve(entry)) return resolved;
        return current;
    }

    std::vector<Entry> undo_;
    std::vector<Entry> redo_;
    long long depth_ = 0;
};

}  // namespace TermMux
