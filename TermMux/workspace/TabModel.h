// One tab of the workspace: its split tree of workspace panes, the focused pane, the zoomed pane,
// the focus revision and the layout history, with the commands that change them, and the
// ownership of the tab's panes. The views of the tab send these commands and observe the model
// (TabObserver): a pane that left the tree, focus that moved, zoom that changed. Panes are
// compared by identity.
//
// Ownership: a pane's object lives as long as the pane is in the tab. The model takes it when
// the pane enters the tree (the first pane, a split, an insert, a pane received from another tab,
// an exchange, a relaunch's replacement, a saved layout's or a template's panes, a pane put back
// by an undo), hands it over when the pane moves to another tab (giveUp(), exchange()), and ends it
// when the pane leaves otherwise (closed, replaced, left out of a saved layout, an idle pane an
// undone template made) or the model goes. Observers hear a pane leave while it is still alive.
// The tree changes only through the commands here.
//
// Programs: the model starts a pane's program (start()); its events and its end reach the
// observers of the tab that holds the pane when they arrive on the main thread. The commands
// that make panes (the first pane the workspace opens the tab with, split, relaunch, an editor
// split, a saved layout's restore, a layout template) ask the spawner for the pane, tell the
// observers (paneAdded) so they can show and size it, then start its program. A program's end is decided
// and carried out here (PaneExit: an editor split completes and its pane closes, giving its origin
// the focus; a reconnection takes it; the pane closes, or keeps its exit banner, which the
// observers show); the observers hear what changed (paneLeft, focusMoved, lastPaneClosed).
//
// Invariants: after every command the zoomed pane is null or a pane of the tree (zoom starts only
// with two or more panes); the focus revision grows by one with every change of the focused
// pane. The focused pane is a pane of the tree, except between remove() or
// releaseFocus() and the caller's next focus(), and while giveUp() and exchange() tell of a
// focused pane leaving (the focus moves on right after). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "OmbryLibrary/layout/LayoutTemplate.h"
#include "TermMux/workspace/EditorSplits.h"
#include "TermMux/workspace/LayoutHistory.h"
#include "TermMux/workspace/MainThreadPost.h"
#include "TermMux/workspace/PaneEventMailbox.h"
#include "TermMux/workspace/PaneExit.h"
#include "TermMux/workspace/PaneSpawner.h"
#include "TermMux/workspace/SplitLayout.h"
#include "TermMux/workspace/WeakPaneHandle.h"
#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux {

class TabObserver {
  public:
    virtual ~TabObserver() = default;
    // A command put a new pane into the tree, in the place of `replaced` for a relaunch (still
    // alive during the call); its program starts right after, at the size the observers gave it.
    // An observer that throws undoes the command.
    virtual void paneAdded(WorkspacePane& pane, WorkspacePane* replaced) {
        (void)pane;
        (void)replaced;
    }
    // The pane is out of the tree (closed, moved away or replaced); it is still alive during the
    // call, and ends right after unless it was handed over.
    virtual void paneLeft(WorkspacePane& pane) { (void)pane; }
    virtual void focusMoved(WorkspacePane* previous, WorkspacePane* now) {
        (void)previous;
        (void)now;
    }
    // The zoomed pane, or null when zoom was left.
    virtual void zoomChanged(WorkspacePane* zoomed) { (void)zoomed; }
    // An undoable rearrangement changed the tree and was recorded in the layout history.
    virtual void layoutRecorded() {}
    // The pane left the tree for another tab (giveUp()), alive and running on; the last pane
    // stays named in the tree.
    virtual void paneGivenUp(WorkspacePane& pane) { (void)pane; }
    // An undo or a redo pulled the pane back from another tab into the tree.
    virtual void paneArrived(WorkspacePane& pane) { (void)pane; }
    // An undo or a redo put a recorded shape back.
    virtual void shapePutBack() {}
    // One host event the pane's program posted, in posting order; the pane's prompt state
    // (atPrompt, commandStartedAt) already follows it. The message, and the notification permit
    // it owns, is released once every observer heard it.
    virtual void hostEvent(WorkspacePane& pane, const PaneEventMailbox::Message& message) {
        (void)pane;
        (void)message;
    }
    // The pane's program ended and the tab decided what follows (PaneExit): right after, the
    // pane closes (close), or the observers show the exit banner (banner), or the pane is left to
    // its reconnection (reconnecting); an editor's end (editorSplitCompleted) is followed by
    // editorSplitEnded.
    virtual void paneExited(WorkspacePane& pane, const PaneExit& exit) {
        (void)pane;
        (void)exit;
    }
    // The editor's split ended with its program's exit or completeEditorSplit(); right after,
    // the editor pane closes and the origin (null: gone) takes the focus, then the split's
    // completion runs.
    virtual void editorSplitEnded(WorkspacePane& editor, WorkspacePane* origin) {
        (void)editor;
        (void)origin;
    }
    // A close ended the program of the tab's last pane, which stays in the tree: the tab's
    // window decides what follows.
    virtual void lastPaneClosed(WorkspacePane& pane) { (void)pane; }
};

class TabModel {
  public:
    using Pane = WorkspacePane;
    using Tree = SplitLayout<WorkspacePane>;
    using History = LayoutHistory<WorkspacePane, WeakPaneHandle<WorkspacePane>>;
    using Observer = TabObserver;

    // An undoable edit of the tree is recorded in the layout history (the shape before it, when
    // it changed the tree), then the observers hear layoutRecorded.
    enum class Edit { plain, undoable };

    struct Removal {
        bool removed = false;                // false: the pane was the last one, still in the tree
        bool wasFocused = false;             // the caller focuses the successor (or the first pane)
        WorkspacePane* successor = nullptr;  // the first neighbour found in the given directions
    };

    // Throws std::invalid_argument for a null pane. Programs start only with a poster to the
    // main thread; panes are made only with a spawner (which outlives the model).
    explicit TabModel(std::shared_ptr<WorkspacePane> first, MainThreadPost post = {},
                      PaneSpawner* spawner = nullptr);
    // The tab goes: its panes end, in no particular order, without telling the observers.
    ~TabModel();
    TabModel(const TabModel&) = delete;
    TabModel& operator=(const TabModel&) = delete;

    // Read only: the tree changes through the commands below.
    const Tree& tree() const { return tree_; }
    WorkspacePane* focused() const { return focused_; }
    WorkspacePane* zoomed() const { return zoomed_; }
    std::uint64_t focusRevision() const { return focusRevision_; }
    History& history() { return history_; }
    const History& history() const { return history_; }

    void addObserver(Observer& observer) { observers_.push_back(&observer); }
    void removeObserver(Observer& observer) { std::erase(observers_, &observer); }

    // Answers whether the focus moved.
    bool focus(WorkspacePane* pane);
    // A pane about to go no longer holds the focus; the next focus() names the new one.
    void releaseFocus(const WorkspacePane* pane) {
        if (focused_ == pane) focused_ = nullptr;
    }

    void leaveZoom() { setZoomed(nullptr); }
    // Zoom ends when on; else the focused pane zooms when there are two or more panes.
    WorkspacePane* toggleZoom();

    // The new pane after the target, the two side by side (horizontal) or stacked; leaves zoom.
    // Answers the pane back, the tree unchanged, when the target is not in the tree or the pane
    // already is; null once placed. Throws std::invalid_argument for a null pane, as insert()
    // and replace() do.
    [[nodiscard]] std::shared_ptr<WorkspacePane> split(const WorkspacePane* target,
                                                       std::shared_ptr<WorkspacePane> fresh,
                                                       LayoutAxis axis);
    // The pane beside the target on the direction's side; leaves zoom. Answers the pane back
    // as split() does.
    [[nodiscard]] std::shared_ptr<WorkspacePane> insert(std::shared_ptr<WorkspacePane> pane,
                                                        const WorkspacePane* target,
                                                        SplitDirection direction);

    // Takes the pane out of the tree, unless it is the last one, and ends it unless it was
    // handed over. The successor is looked up before, in the bounds, in the order of the
    // directions given. A zoomed pane leaves zoom. Undoable, a removal is recorded as the
    // rearrangements are.
    Removal remove(WorkspacePane* pane, const LayoutRect& bounds,
                   std::initializer_list<SplitDirection> successorOrder, Edit edit = Edit::plain);

    // The fresh pane takes the old one's place, its zoom and its focus (a relaunch); the old one
    // ends. Nothing when the old pane is not in the tree (the fresh pane ends).
    void replace(WorkspacePane* old, std::shared_ptr<WorkspacePane> fresh);

    // ---- Commands that make panes ----
    // The tab's first pane, made by the workspace's spawner: the observers hear of it
    // (paneAdded), then its program starts. Throws an observer's error or the start's.
    void startFirstPane();
    // The spawner the commands ask from now on (it outlives its use here; null: none).
    void setSpawner(PaneSpawner* spawner) { spawner_ = spawner; }
    // A pane from the request after the target, as split() places it; the observers hear of it,
    // then its program starts. Answers the pane; null when the target is not in the tree.
    // Throws the spawner's error (the tree unchanged), an observer's (the pane leaves again and
    // ends, unheard), the start's (the pane stays, its program not running), and
    // std::logic_error without a spawner.
    WorkspacePane* split(const WorkspacePane* target, const PaneLaunchRequest& request,
                         LayoutAxis axis);
    // A pane like the old one (requestLike()) with its name, colour and privacy takes its place
    // as replace() does; the observers hear of it while the old one is still in the tree's
    // place, then its program starts. Null when the old pane is not in the tree. Throws as
    // split() does (an observer's error puts the old pane back).
    WorkspacePane* relaunch(WorkspacePane* old);
    // Its remote target; else, for a local pane, its last folder.
    static PaneLaunchRequest requestLike(const WorkspacePane& pane);
    // Whether an ended pane restarts in place (an ssh pane: its session runs ssh again, its
    // scrollback and place kept) rather than as a new pane like it (relaunch()).
    static bool restartsInPlace(const WorkspacePane& pane);
    // Starts the ended program again in the pane's own session; what the pane knew of the old
    // run goes first (at a prompt, the running command, then `reset`: the observers' part).
    // False when the session refuses or its program cannot start.
    bool relaunchInPlace(WorkspacePane& pane, const std::function<void()>& reset);
    // Ends the pane's editor split (-1) and its program, then remove().
    Removal close(WorkspacePane* pane, const LayoutRect& bounds,
                  std::initializer_list<SplitDirection> successorOrder);
    // The user's close, or a program's end that closes its pane: close() with the successor the
    // first neighbour in the layout bounds to the left, up, right or down, which takes the focus
    // when the pane had it (else the first pane does). The last pane stays, its program ended,
    // and the observers hear lastPaneClosed.
    Removal close(WorkspacePane* pane);
    // Where the tab's panes are laid out, for the neighbours close() asks of the tree.
    void setLayoutBounds(const LayoutRect& bounds) { layoutBounds_ = bounds; }

    // ---- Rearrangements: the tree's panes stay, their places change ----
    // Exchanges two panes of the tree (nothing for a pane not in it); always recorded when
    // undoable.
    void swap(WorkspacePane* a, WorkspacePane* b, Edit edit = Edit::plain);
    // The pane beside the target on the direction's side; false (nothing changes) as
    // SplitLayout::move() answers.
    bool move(WorkspacePane* pane, const WorkspacePane* target, SplitDirection direction,
              Edit edit = Edit::plain);
    // Moves the divider nearest the pane on the direction's axis; false when there is none.
    bool nudge(const WorkspacePane* pane, SplitDirection direction, double amount,
               Edit edit = Edit::plain);
    // Every split even; always recorded when undoable.
    void equalize(Edit edit = Edit::plain);
    // A split of the tree (a divider drag); answers whether the ratio changed.
    bool setRatio(Tree::Node& split, double ratio, Edit edit = Edit::plain);
    // The tree becomes the shape, which names exactly the tree's panes (ratios clamped).
    // Nothing when it names another set of panes.
    void replaceRoot(const History::Snapshot& shape);
    // Gives the pane up for another tab of the workspace (a move there, or an undo there that
    // pulls it back): it leaves the tree, handed over and unended, and the observers hear
    // paneGivenUp; then the focus it had goes to its first neighbour in the layout bounds to the
    // left, right, up or down (else the first pane). Undoable, a removal is recorded as the
    // rearrangements are (layoutRecorded heard last). The last pane stays named in the tree, its
    // tab about to close, and is not recorded. Null, nothing changed, for a pane not in the tree
    // or bound to an editor split.
    std::shared_ptr<WorkspacePane> giveUp(WorkspacePane& pane, Edit edit = Edit::plain);
    // A pane another tab gave up (giveUp()) goes beside the target (null or not in the tree: the
    // focused pane) on the direction's side, its program running on; leaves zoom. The observers
    // hear paneArrived, then it takes the focus. Answers the pane back, nothing changed, when it
    // is in the tree already or there is no pane to put it beside; throws std::invalid_argument
    // for a null pane.
    [[nodiscard]] std::shared_ptr<WorkspacePane> receive(std::shared_ptr<WorkspacePane> pane,
                                                         const WorkspacePane* target,
                                                         SplitDirection direction);
    // The tab was opened around a pane another tab gave up: the observers hear paneArrived of it.
    void welcomeFirstPane();
    // A pane of each of two tabs takes the other's leaf, both programs running on, one recorded
    // step in each tab when undoable: first each tab's observers hear paneGivenUp of the pane
    // leaving, then paneArrived of the one arriving; a tab whose leaving pane had the focus
    // focuses the arriving one; then each hears layoutRecorded. False, nothing changed, for one
    // tab, a pane not in its tab's tree or one bound to an editor split.
    static bool exchange(TabModel& first, WorkspacePane& a, TabModel& second, WorkspacePane& b,
                         Edit edit = Edit::plain);

    // ---- Layout history ----
    // A change the user can undo was made; `before` is the tree's shape before it, `spawned` the
    // panes the change made (ended on its undo while idle). Leaves zoom.
    void recordLayoutChange(const History::Snapshot& before,
                            const std::vector<WorkspacePane*>& spawned = {});
    // The panes a recorded change made, by the history's depth right after it was recorded;
    // steps that fell off the undo stack or were replaced keep none.
    using SpawnedPanes = std::map<std::size_t, std::vector<WeakPaneHandle<WorkspacePane>>>;
    const SpawnedPanes& spawnedByChange() const { return spawnedByChange_; }
    // The panes the change recorded at the depth made, still alive, forgotten here (taken when
    // that change is undone).
    std::vector<WorkspacePane*> takeSpawnedAt(std::size_t depth);
    // The shape to go back (or forward) to, its panes that still exist, in this tab or another;
    // none when there is nothing to undo (redo). The caller puts it in place (rearrange()).
    std::optional<History::Snapshot> undoLayoutChange();
    std::optional<History::Snapshot> redoLayoutChange();
    // Gives up a pane another tab holds, for this one (its views move it); null: it stays there.
    using PullBack = std::function<std::shared_ptr<WorkspacePane>(WorkspacePane& pane)>;
    // Undoes (redoes) the last recorded change: the shape goes back with this tab's panes and
    // those pulled back from other tabs (not one bound to an editor split there; none without a
    // pull), as putBack() puts it; on an undo, the idle panes the change spawned end. The
    // observers hear paneArrived for each pane pulled back, then shapePutBack. Answers whether
    // there was a change to undo (redo); its step is used up even when none of the shape's
    // panes is left.
    bool undo(const PullBack& pull = {});
    bool redo(const PullBack& pull = {});
    // The shape's panes of this tab become the tree; this tab's panes it leaves out stay, below
    // the last pane. Leaves zoom; the focus stays, else goes to the first pane. Nothing when
    // the shape names none of this tab's panes.
    void rearrange(const History::Snapshot& shape);
    // An undo's or a redo's shape put back: the panes arriving (given up by other tabs) are
    // adopted and the shape's panes become the tree; this tab's panes it leaves out go below the
    // last pane, but those in `ending` that are idle shells end, the observers told. Leaves zoom;
    // the focus stays, else goes to the first pane. Nothing when the shape names a pane that is
    // neither in the tree nor arriving.
    void putBack(const History::Snapshot& shape,
                 std::vector<std::shared_ptr<WorkspacePane>> arriving,
                 const std::vector<WorkspacePane*>& ending);
    // A pane nobody can have anything in: its shell reports its commands, none has finished,
    // nobody gave it input and no program runs in front of the shell.
    static bool isIdleShell(const WorkspacePane& pane);
    // A saved layout: the shape's panes (those arriving adopted) become the whole tree and those of
    // the old tree it leaves out end. Zoom and layout history are cleared; the focus stays, else
    // goes to the first pane.
    void restore(const History::Snapshot& shape,
                 std::vector<std::shared_ptr<WorkspacePane>> arriving = {});
    // A saved layout made here: a pane spawned from each spec (named and coloured, in leaf
    // order) and the shape become the whole tree as restore() makes them, once `admit` (empty:
    // yes) agrees; the observers hear of each new pane in leaf order, then the programs start
    // in that order. Answers the new panes in leaf order; none when `admit` declined (the panes
    // made end, the tab unchanged). Throws the spawner's error (the tab unchanged, the panes
    // made so far ended), an observer's or a start's (the panes stay in the tree).
    using SpawnShape = OmbryLibrary::LayoutShape<PaneSpawnSpec>;
    std::vector<WorkspacePane*> restore(const SpawnShape& specs,
                                        const std::function<bool()>& admit = {});
    // The panes of the shape spawned in leaf order, and the shape with them at its leaves;
    // throws the spawner's error, the panes made so far ended.
    struct Spawned {
        History::Snapshot shape;
        std::vector<std::shared_ptr<WorkspacePane>> panes;
    };
    static Spawned spawnAll(PaneSpawner& spawner, const SpawnShape& specs);
    // The observers hear of each pane, then their programs start, in the given order.
    void announceAndStart(const std::vector<WorkspacePane*>& panes);
    // A layout template: panes like the focused one are spawned up to the template's least
    // number of panes; with them (beside the last pane), the tab's panes in reading order from
    // the focused one, as they lie in the bounds, take the template's shape; the change is
    // recorded with the spawned panes; then the observers hear of each one and its program
    // starts, then they hear layoutRecorded. Answers the spawned panes. Throws the spawner's
    // error, the tab unchanged (the panes spawned so far ended), std::logic_error without a
    // spawner.
    std::vector<WorkspacePane*> applyTemplate(OmbryLibrary::LayoutTemplate layoutTemplate,
                                              const LayoutRect& bounds);

    // ---- Programs ----
    // Starts the pane's program (once per pane), also for a pane about to enter this tab (a saved
    // layout's, started before it is installed): what it reports goes to whichever tab holds the
    // pane when it arrives. Throws the session's error, or std::invalid_argument without a poster.
    void start(WorkspacePane& pane);
    // From the pane's runtime, on the main thread: each event it drains sets the pane's prompt
    // state, then the observers hear it; the rest wait no more once the pane left this tab.
    void eventsReady(WorkspacePane& pane);
    // Between a prompt mark and the start of a command; since when a command runs.
    static void notePromptState(WorkspacePane& pane, const TermSession::Event& event);
    // From the pane's runtime, on the main thread: no command runs any more; the end goes to the
    // pane's editor split, else to its reconnection, else the rule of PaneExit decides; the
    // observers hear the decision, then an editor split completes with the exit code.
    void paneExited(WorkspacePane& pane, std::int32_t waitStatus, double elapsedSeconds);
    // Whether a remote pane's reconnection takes its program's end (the application's supervisor;
    // empty: none does).
    using ReconnectHandOff = std::function<bool(WorkspacePane& pane, int code, double elapsed)>;
    void setReconnectHandOff(ReconnectHandOff handOff) { reconnectHandOff_ = std::move(handOff); }

    // ---- Editor splits: an editor program in a pane below its origin pane ----
    using EditorCompletion = EditorSplits::Completion;
    // The editor pane from the request below the origin, made as split() makes it, the split
    // open before the observers hear of the pane. Null (nothing open) when the origin is not in
    // the tree, already has an editor or is one. Throws as split() does: when the pane was not
    // made or shown, no split is open and the completion never runs.
    WorkspacePane* splitEditor(WorkspacePane* origin, const PaneLaunchRequest& request,
                               EditorCompletion completion);
    const EditorSplits& editorSplits() const { return editorSplits_; }
    // Ends the editor's split with the code: the observers hear editorSplitEnded, then the
    // completion runs. False for a pane that is no split's editor.
    bool completeEditorSplit(WorkspacePane& editor, std::int32_t code);
    // The tab closes: every open split completes with -1.
    void endEditorSplits() { editorSplits_.endAll(); }

    // ---- Ownership beyond the commands ----
    // A pane put into the tree by a direct edit is this tab's now; a null pane is ignored, and a
    // pane already owned keeps the object it has.
    void adopt(std::shared_ptr<WorkspacePane> pane);
    // Gives up the pane for its next owner (a move to another tab, before it leaves the tree);
    // null when this tab owns no such pane.
    std::shared_ptr<WorkspacePane> handOver(const WorkspacePane& pane);
    // Ends a pane a direct edit took out of the tree, and with it its program.
    void end(const WorkspacePane& pane) { handOver(pane); }
    bool owns(const WorkspacePane& pane) const { return owned_.contains(&pane); }
    std::size_t ownedCount() const { return owned_.size(); }

  private:
    // A copy: an observer may remove itself while it is told.
    std::vector<Observer*> observers() const { return observers_; }
    void setZoomed(WorkspacePane* pane);
    void notifyLeft(WorkspacePane& pane);
    // Tells the observers, then ends the pane unless it was handed over.
    void leave(WorkspacePane& pane);
    static std::shared_ptr<WorkspacePane> required(std::shared_ptr<WorkspacePane> pane);
    // The recorded shape back in place, its panes held elsewhere pulled back first.
    void putBack(const History::Snapshot& shape, const PullBack& pull,
                 const std::vector<WorkspacePane*>& ending);

    // Tells the observers of a pane a command added; false (the error kept) when one threw.
    bool announceAdded(WorkspacePane& pane, WorkspacePane* replaced, std::exception_ptr& error);
    // A pane from the request after the target; `placed` runs once it is in the tree, before the
    // observers hear of it. An observer's error takes it out again (with any editor split opened
    // for it, which then never completes) and is rethrown.
    WorkspacePane* spawnSplit(const WorkspacePane* target, const PaneLaunchRequest& request,
                              LayoutAxis axis, const std::function<void(WorkspacePane&)>& placed);
    PaneSpawner& spawner() const;
    // Runs the change; undoable, one that changed the tree is recorded and heard.
    bool edited(Edit edit, const std::function<bool()>& change);

    MainThreadPost post_;
    PaneSpawner* spawner_;
    std::unordered_map<const WorkspacePane*, std::shared_ptr<WorkspacePane>> owned_;
    Tree tree_;
    WorkspacePane* focused_;
    WorkspacePane* zoomed_ = nullptr;
    std::uint64_t focusRevision_ = 0;
    History history_;
    EditorSplits editorSplits_;
    SpawnedPanes spawnedByChange_;
    // Until a view lays the tab out: a new window's size.
    static constexpr LayoutRect unlaidBounds{0, 0, 960, 600};
    LayoutRect layoutBounds_ = unlaidBounds;
    ReconnectHandOff reconnectHandOff_;
    std::vector<Observer*> observers_;
};

}  // namespace TermMux
