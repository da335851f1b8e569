// One tab of the workspace: its split tree of panes, the focused pane, the zoomed pane, the
// focus revision and the layout history, with the commands that change them. The views of the
// tab send these commands and observe the model (TabObserver): a pane that left the tree, focus
// that moved, zoom that changed. Generic over the pane (the application's pane view, a test's
// pane) and its weak handle (see LayoutHistory); panes are compared by identity and not owned.
//
// Invariants: after every command the zoomed pane is null or a pane of the tree (zoom starts only
// with two or more panes); the focus revision grows by one with every change of the focused
// pane. The focused pane is a pane of the tree, except between remove() or
// releaseFocus() and the caller's next focus(). Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "TermMux/workspace/LayoutHistory.h"
#include "TermMux/workspace/SplitLayout.h"

namespace TermMux {

template <typename Pane>
class TabObserver {
  public:
    virtual ~TabObserver() = default;
    // The pane is out of the tree (closed, moved away or replaced); it may still be alive.
    virtual void paneLeft(Pane& pane) { (void)pane; }
    virtual void focusMoved(Pane* previous, Pane* now) {
        (void)previous;
        (void)now;
    }
    // The zoomed pane, or null when zoom was left.
    virtual void zoomChanged(Pane* zoomed) { (void)zoomed; }
};

template <typename Pane, typename WeakPane>
class TabModel {
  public:
    using Tree = SplitLayout<Pane>;
    using History = LayoutHistory<Pane, WeakPane>;
    using Observer = TabObserver<Pane>;

    struct Removal {
        bool removed = false;       // false: the pane was the last one, and the tree still has it
        bool wasFocused = false;    // the caller focuses the successor (or the first pane)
        Pane* successor = nullptr;  // the first neighbour found in the given directions
    };

    explicit TabModel(Pane* first) : tree_(first), focused_(first) {}
    TabModel(const TabModel&) = delete;
    TabModel& operator=(const TabModel&) = delete;

    // Edits made here directly (rearrangements, a whole new shape) are the caller's to follow up.
    Tree& tree() { return tree_; }
    const Tree& tree() const { return tree_; }
    Pane* focused() const { return focused_; }
    Pane* zoomed() const { return zoomed_; }
    std::uint64_t focusRevision() const { return focusRevision_; }
    History& history() { return history_; }
    const History& history() const { return history_; }

    void addObserver(Observer& observer) { observers_.push_back(&observer); }
    void removeObserver(Observer& observer) { std::erase(observers_, &observer); }

    // Answers whether the focus moved.
    bool focus(Pane* pane) {
        if (pane == focused_) return false;
        Pane* previous = focused_;
        focused_ = pane;
        ++focusRevision_;
        for (Observer* observer : observers()) observer->focusMoved(previous, pane);
        return true;
    }
    // A pane about to go no longer holds the focus; the next focus() names the new one.
    void releaseFocus(const Pane* pane) {
        if (focused_ == pane) focused_ = nullptr;
    }

    void leaveZoom() { setZoomed(nullptr); }
    // Zoom ends when on; else the focused pane zooms when there are two or more panes.
    Pane* toggleZoom() {
        if (zoomed_)
            setZoomed(nullptr);
        else if (tree_.panes().size() >= 2)
            setZoomed(focused_);
        return zoomed_;
    }

    // The new pane after the target, the two side by side (horizontal) or stacked; leaves zoom.
    void split(Pane* target, Pane* fresh, LayoutAxis axis) {
        leaveZoom();
        tree_.split(target, fresh, axis, false);
    }
    // The pane beside the target on the direction's side; leaves zoom.
    void insert(Pane* pane, const Pane* target, SplitDirection direction) {
        leaveZoom();
        tree_.insert(pane, target, direction);
    }

    // Takes the pane out of the tree, unless it is the last one. The successor is looked up
    // before, in the bounds, in the order of the directions given. A zoomed pane leaves zoom.
    Removal remove(Pane* pane, const LayoutRect& bounds,
                   std::initializer_list<SplitDirection> successorOrder) {
        Removal removal;
        for (SplitDirection direction : successorOrder)
            if ((removal.successor = tree_.neighbor(pane, direction, bounds))) break;
        if (zoomed_ == pane) setZoomed(nullptr);
        removal.wasFocused = pane == focused_;
        removal.removed = tree_.remove(pane);
        if (removal.removed) notifyLeft(*pane);
        return removal;
    }

    // The fresh pane takes the old one's place, its zoom and its focus (a relaunch).
    void replace(Pane* old, Pane* fresh) {
        tree_.replace(old, fresh);
        if (zoomed_ == old) zoomed_ = fresh;
        notifyLeft(*old);
        if (focused_ == old) focus(fresh);
    }

  private:
    // A copy: an observer may remove itself while it is told.
    std::vector<Observer*> observers() const { return observers_; }
    void setZoomed(Pane* pane) {
        if (pane == zoomed_) return;
        zoomed_ = pane;
        for (Observer* observer : observers()) observer->zoomChanged(pane);
    }
    void notifyLeft(Pane& pane) {
        for (Observer* observer : observers()) observer->paneLeft(pane);
    }

    Tree tree_;
    Pane* focused_;
    Pane* zoomed_ = nullptr;
    std::uint64_t focusRevision_ = 0;
    History history_;
    std::vector<Observer*> observers_;
};

}  // namespace TermMux
