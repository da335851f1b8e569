// The tab model's commands and the ownership of its panes.
#include "TermMux/workspace/TabModel.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "OmbryLibrary/layout/PaneReadingOrder.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermMux/workspace/PaneRuntime.h"

namespace TermMux {

// Keeps a tab's panes in two linked stores: tree_ lays them out by raw pointer, while owned_ holds
// the shared pointers that keep them alive. Commands that add or take out a pane must change both,
// and then tell the observers. A spawned pane is placed, announced through paneAdded and started
// last, so an observer that throws stops its program from starting. Undoable edits snapshot the
// shape beforehand and give it to recordLayoutChange; undo and redo bring shapes back through
// putBack. Focus, zoom and editor bindings name panes too, so code that takes a pane out has to
// settle them as well.
std::shared_ptr<WorkspacePane> TabModel::required(std::shared_ptr<WorkspacePane> pane) {
    if (!pane) throw std::invalid_argument("a tab's pane needs a workspace pane");
    return pane;
}

// The initialisers read first without moving from it, which leaves the pointer intact for adopt in
// the body. A null first throws from required before the tab exists.
TabModel::TabModel(std::shared_ptr<WorkspacePane> first, MainThreadPost post, PaneSpawner* spawner)
    : post_(std::move(post)),
      spawner_(spawner),
      tree_(required(first).get()),
      focused_(first.get()) {
    adopt(std::move(first));
}

TabModel::~TabModel() {
    // A pane shared beyond the tab no longer names it.
    for (auto& [key, pane] : owned_) pane->tab_ = nullptr;
}

void TabModel::start(WorkspacePane& pane) {
    pane.runtime_ = PaneRuntime::start(pane, post_);
}

// The runtime is held locally so that it outlives a pane that goes away during delivery.
void TabModel::eventsReady(WorkspacePane& pane) {
    const std::shared_ptr<PaneRuntime> runtime = pane.runtime();
    if (!runtime) return;
    const std::weak_ptr<WorkspacePane> alive = pane.weak_from_this();
    for (const auto& message : runtime->drain()) {
        // Checked anew for each message, because an observer may close the pane or move it to
        // another tab while handling the previous one. The rest of the batch is then not delivered
        // here.
        const std::shared_ptr<WorkspacePane> held = alive.lock();
        if (!held || held->tab() != this) return;
        notePromptState(*held, message.host.event);
        for (Observer* observer : observers()) observer->hostEvent(*held, message);
    }
}

void TabModel::notePromptState(WorkspacePane& pane, const TermSession::Event& event) {
    using Event = TermSession::Event;
    if (event.as<Event::CommandStarted>() || event.as<Event::PromptStarted>()) {
        pane.atPrompt = false;
        // Keeps the earliest start: with a CommandStarted at second 5 and a PromptStarted at
        // second 9, the time stays 5 until InputStarted clears it.
        if (!pane.commandStartedAt) pane.commandStartedAt = WorkspacePane::Clock::now();
    } else if (event.as<Event::InputStarted>()) {
        pane.atPrompt = true;
        pane.commandStartedAt.reset();
    }
}

// PaneExit::decide picks the outcome, asking the takers whether an editor split or the reconnect
// hand-off claims this exit. The observers hear the decision first, and the tab then acts on it.
void TabModel::paneExited(WorkspacePane& pane, std::int32_t waitStatus, double elapsedSeconds) {
    // Kept alive while the observers carry the decision out (a close ends the pane).
    const std::shared_ptr<WorkspacePane> ended = pane.shared_from_this();
    pane.commandStartedAt.reset();
    const PaneExit::Takers takers{
        [&](int) { return editorSplits_.isEditor(&pane); },
        [&](int code, double elapsed) {
            return reconnectHandOff_ && reconnectHandOff_(pane, code, elapsed);
        }};
    const PaneExit exit = PaneExit::decide(waitStatus, elapsedSeconds, takers);
    for (Observer* observer : observers()) observer->paneExited(pane, exit);
    if (exit.outcome == PaneExit::Outcome::editorSplitCompleted)
        completeEditorSplit(pane, exit.exitCode);
    else if (exit.outcome == PaneExit::Outcome::close && tree_.contains(&pane))
        close(&pane);
}

// Returns null when origin already takes part in an editor split, or when spawnSplit cannot place
// the pane. The binding is opened in the placed callback, so it exists before observers hear
// paneAdded. By then spawnSplit has found origin in the tree, which makes the dereference valid.
WorkspacePane* TabModel::splitEditor(WorkspacePane* origin, const PaneLaunchRequest& request,
                                     EditorCompletion completion) {
    if (editorSplits_.isBound(origin)) return nullptr;
    return spawnSplit(origin, request, LayoutAxis::vertical, [&](WorkspacePane& editor) {
        editorSplits_.open(editor, *origin, std::move(completion));
    });
}

bool TabModel::completeEditorSplit(WorkspacePane& editor, std::int32_t code) {
    // Taking the split out first makes the completion run at most once: a repeated call for the
    // same editor finds nothing and returns false.
    auto split = editorSplits_.take(&editor);
    if (!split) return false;
    // Closing drops the tab's reference, and the editor must survive until this method is done
    // with it.
    const std::shared_ptr<WorkspacePane> kept = editor.shared_from_this();
    WorkspacePane* origin = split->origin.get();
    for (Observer* observer : observers()) observer->editorSplitEnded(editor, origin);
    if (tree_.contains(&editor)) close(&editor);
    if (origin && tree_.contains(origin)) focus(origin);
    // Runs last, when the editor has left the tree and focus is back on the origin, so the
    // completion sees the tab in its settled state.
    split->completion(code);
    return true;
}

// Returns false and stays silent when the pane already has the focus. The field and the revision
// change before the observers run, so they read the new state. Nothing checks that the pane is in
// the tree; that is up to the caller.
bool TabModel::focus(WorkspacePane* pane) {
    if (pane == focused_) return false;
    WorkspacePane* previous = focused_;
    focused_ = pane;
    ++focusRevision_;
    for (Observer* observer : observers()) observer->focusMoved(previous, pane);
    return true;
}

// Zooming needs at least two panes; with one pane and no zoom this does nothing and returns null.
// Otherwise it returns the pane that is zoomed afterwards, or null after leaving the zoom.
WorkspacePane* TabModel::toggleZoom() {
    if (zoomed_)
        setZoomed(nullptr);
    else if (tree_.panes().size() >= 2)
        setZoomed(focused_);
    return zoomed_;
}

// The result is what was not taken: null means the pane was placed and is now owned here, while a
// non-null result hands the refused pane back to the caller. It is refused when target is not in
// the tree or fresh already is.
std::shared_ptr<WorkspacePane> TabModel::split(const WorkspacePane* target,
                                               std::shared_ptr<WorkspacePane> fresh,
                                               LayoutAxis axis) {
    required(fresh);
    if (!tree_.contains(target) || tree_.contains(fresh.get())) return fresh;
    leaveZoom();
    tree_.split(const_cast<WorkspacePane*>(target), fresh.get(), axis, false);
    adopt(std::move(fresh));
    return nullptr;
}

// Follows the same contract as split: null on success, the pane itself when refused. The checks
// come before leaveZoom, so a refused insert leaves the zoom alone.
std::shared_ptr<WorkspacePane> TabModel::insert(std::shared_ptr<WorkspacePane> pane,
                                                const WorkspacePane* target,
                                                SplitDirection direction) {
    required(pane);
    if (tree_.contains(pane.get()) || !tree_.contains(target)) return pane;
    leaveZoom();
    tree_.insert(pane.get(), target, direction);
    adopt(std::move(pane));
    return nullptr;
}

void TabModel::swap(WorkspacePane* a, WorkspacePane* b, Edit edit) {
    (void)edited(edit, [&] {
        tree_.swap(a, b);
        return true;
    });
}

bool TabModel::move(WorkspacePane* pane, const WorkspacePane* target, SplitDirection direction,
                    Edit edit) {
    return edited(edit, [&] { return tree_.move(pane, target, direction); });
}

bool TabModel::nudge(const WorkspacePane* pane, SplitDirection direction, double amount,
                     Edit edit) {
    return edited(edit, [&] { return tree_.nudge(pane, direction, amount); });
}

void TabModel::equalize(Edit edit) {
    (void)edited(edit, [&] {
        tree_.equalize();
        return true;
    });
}

bool TabModel::setRatio(Tree::Node& split, double ratio, Edit edit) {
    return edited(edit, [&] { return tree_.setRatio(split, ratio); });
}

// A plain edit just runs the change. An undoable one snapshots the shape first and records it if
// the change reports true, so a move that had no effect adds no undo step. Changes that cannot
// report failure, such as swap and equalize, return true and are recorded each time.
bool TabModel::edited(Edit edit, const std::function<bool()>& change) {
    if (edit == Edit::plain) return change();
    const auto before = tree_.shape();
    if (!change()) return false;
    recordLayoutChange(before);
    for (Observer* observer : observers()) observer->layoutRecorded();
    return true;
}

TabModel::Removal TabModel::remove(WorkspacePane* pane, const LayoutRect& bounds,
                                   std::initializer_list<SplitDirection> successorOrder,
                                   Edit edit) {
    Removal removal;
    if (edit == Edit::undoable) {
        (void)edited(edit, [&] {
            // The inner call leaves edit at its default, which has to be the plain path; an
            // undoable default would recurse without end.
            removal = remove(pane, bounds, successorOrder);
            return removal.removed;
        });
        return removal;
    }
    // The neighbour is looked up while the pane still has a place in the tree. The first direction
    // that yields one wins, so the order of the list is the order of preference.
    for (SplitDirection direction : successorOrder)
        if ((removal.successor = tree_.neighbor(pane, direction, bounds))) break;
    if (zoomed_ == pane) setZoomed(nullptr);
    removal.wasFocused = pane == focused_;
    removal.removed = tree_.remove(pane);
    // Ownership ends only if the tree let the pane go; otherwise the pane stays owned and removed
    // is false. Moving the focus is left to the caller, which gets wasFocused and successor for
    // that.
    if (removal.removed) leave(*pane);
    return removal;
}

// Puts fresh into the place of old, passing on its zoom, its role as an editor's origin and its
// focus. Does nothing if old is not in the tree or both are the same pane. Neither announces the
// new pane with paneAdded nor starts it, unlike relaunch.
void TabModel::replace(WorkspacePane* old, std::shared_ptr<WorkspacePane> fresh) {
    required(fresh);
    if (!tree_.contains(old) || old == fresh.get()) return;
    WorkspacePane* arriving = fresh.get();
    tree_.replace(old, arriving);
    adopt(std::move(fresh));
    // Assigned directly rather than through setZoomed, so the zoom passes to the new pane without
    // a zoomChanged call.
    if (zoomed_ == old) zoomed_ = arriving;
    editorSplits_.replaceOrigin(old, *arriving);
    // The old pane ends once the focus has moved: the observers may name it until then.
    auto ending = handOver(*old);
    editorSplits_.end(old);
    notifyLeft(*old);
    if (focused_ == old) focus(arriving);
}

PaneSpawner& TabModel::spawner() const {
    if (!spawner_) throw std::logic_error("this tab has no pane spawner");
    return *spawner_;
}

// Catches whatever an observer throws and hands it back through error, so that callers can first
// take the pane out of the tree and the ownership map and then rethrow.
bool TabModel::announceAdded(WorkspacePane& pane, WorkspacePane* replaced,
                             std::exception_ptr& error) {
    try {
        for (Observer* observer : observers()) observer->paneAdded(pane, replaced);
        return true;
    } catch (...) {
        error = std::current_exception();
        return false;
    }
}

// A remote pane is described by its remote target alone; the current directory is used just for
// local panes.
PaneLaunchRequest TabModel::requestLike(const WorkspacePane& pane) {
    PaneLaunchRequest request;
    request.remote = pane.session().remote();
    if (!request.remote) request.directory = pane.session().currentDirectory();
    return request;
}

void TabModel::startFirstPane() {
    WorkspacePane& first = *tree_.panes().front();
    std::exception_ptr error;
    if (!announceAdded(first, nullptr, error)) std::rethrow_exception(error);
    start(first);
}

WorkspacePane* TabModel::split(const WorkspacePane* target, const PaneLaunchRequest& request,
                               LayoutAxis axis) {
    return spawnSplit(target, request, axis, nullptr);
}

// Common path of plain and editor splits. The target is checked before spawning, so a bad target
// costs no new pane. An empty placed is skipped.
WorkspacePane* TabModel::spawnSplit(const WorkspacePane* target, const PaneLaunchRequest& request,
                                    LayoutAxis axis,
                                    const std::function<void(WorkspacePane&)>& placed) {
    if (!tree_.contains(target)) return nullptr;
    std::shared_ptr<WorkspacePane> fresh = spawner().spawn(request);
    WorkspacePane* pane = fresh.get();
    // A non-null result means the split was refused. The target was checked above, so the cause is
    // a spawned pane that the tree already holds.
    if (split(target, std::move(fresh), axis)) return nullptr;  // a spawner's pane already here
    if (placed) placed(*pane);
    std::exception_ptr error;
    if (!announceAdded(*pane, nullptr, error)) {
        (void)editorSplits_.take(pane);  // never reached its caller: no completion
        // Undoes the placement: the pane leaves the tree, then the map, and ending keeps it alive
        // until the exception leaves this scope. Its program was never started.
        tree_.remove(pane);
        auto ending = handOver(*pane);
        std::rethrow_exception(error);
    }
    start(*pane);
    return pane;
}

// Puts a newly spawned pane in the place of old and starts it. Both panes are owned while the
// observers are asked, so a failure can put old back with nothing lost. Returns null if old is not
// in this tab or the spawner gives a pane that is already here.
WorkspacePane* TabModel::relaunch(WorkspacePane* old) {
    if (!tree_.contains(old)) return nullptr;
    std::shared_ptr<WorkspacePane> fresh = spawner().spawn(requestLike(*old));
    if (tree_.contains(fresh.get())) return nullptr;
    WorkspacePane* arriving = fresh.get();
    // Name, colour and privacy are carried over before paneAdded, so observers see them on the new
    // pane from the start.
    arriving->customName = old->customName;
    arriving->color = old->color;
    if (old->isPrivate()) arriving->session().privacyState().setPrivate(true);
    const bool wasZoomed = zoomed_ == old;
    tree_.replace(old, arriving);
    adopt(std::move(fresh));
    if (wasZoomed) zoomed_ = arriving;
    std::exception_ptr error;
    if (!announceAdded(*arriving, old, error)) {
        // old was never handed over, so putting it back in the tree and restoring the zoom is
        // enough; only the arriving pane has to be let go.
        tree_.replace(arriving, old);
        if (wasZoomed) zoomed_ = old;
        auto ending = handOver(*arriving);
        std::rethrow_exception(error);
    }
    // An editor opened for the old pane now serves the new one.
    editorSplits_.replaceOrigin(old, *arriving);
    {
        // The old pane ends once the focus has moved: the observers may name it until then.
        auto ending = handOver(*old);
        editorSplits_.end(old);
        notifyLeft(*old);
        if (focused_ == old) focus(arriving);
    }
    start(*arriving);
    return arriving;
}

// True just for a remote pane whose launch plan uses the ssh transport; a local pane or a remote
// without a plan gives false.
bool TabModel::restartsInPlace(const WorkspacePane& pane) {
    const auto& remote = pane.session().remote();
    return remote && remote->plan &&
           remote->plan->transport == OmbryLibrary::SSHLaunchPlan::Transport::ssh;
}

// The callback puts the pane back to its state before any prompt, then runs the caller's reset if
// there is one. It captures weak and reset by reference, so it must run before this call returns.
// A std::exception from the session is reported as false.
bool TabModel::relaunchInPlace(WorkspacePane& pane, const std::function<void()>& reset) {
    const std::weak_ptr<WorkspacePane> weak = pane.weak_from_this();
    try {
        return pane.session().relaunchInPlace([&weak, &reset] {
            const auto restarting = weak.lock();
            if (!restarting) return;
            restarting->atPrompt = false;
            restarting->commandStartedAt.reset();
            if (reset) reset();
        });
    } catch (const std::exception&) {
        return false;
    }
}

// The editor binding and the session are ended before the tree is asked, so the program is
// terminated even when removed comes back false. The session has to be reached while the pane is
// still owned.
TabModel::Removal TabModel::close(WorkspacePane* pane, const LayoutRect& bounds,
                                  std::initializer_list<SplitDirection> successorOrder) {
    editorSplits_.end(pane);
    pane->session().terminate();
    return remove(pane, bounds, successorOrder);
}

// Accepts a shape only if it names exactly the panes held now, and otherwise leaves the tree as it
// is. Sorting both lists makes the comparison independent of position but not of count: leaves A,
// A, B do not match panes A, B.
void TabModel::replaceRoot(const History::Snapshot& shape) {
    std::vector<WorkspacePane*> named = shape.leaves();
    std::vector<WorkspacePane*> held = tree_.panes();
    std::ranges::sort(named);
    std::ranges::sort(held);
    if (named != held) return;
    tree_.replaceRoot(shape);
}

// Releases a live pane to the caller, typically for another tab to receive. Unlike close, it does
// not terminate the session. Returns null for a pane outside the tree or one bound to an editor
// split.
std::shared_ptr<WorkspacePane> TabModel::giveUp(WorkspacePane& pane, Edit edit) {
    if (!tree_.contains(&pane) || editorSplits_.isBound(&pane)) return nullptr;
    WorkspacePane* successor = nullptr;
    // Both the successor and the snapshot need the pane in its old place, so they are taken before
    // anything changes.
    for (SplitDirection direction :
         {SplitDirection::left, SplitDirection::right, SplitDirection::up, SplitDirection::down})
        if ((successor = tree_.neighbor(&pane, direction, layoutBounds_))) break;
    const auto before = tree_.shape();
    auto given = handOver(pane);
    if (!given) return nullptr;
    leaveZoom();
    const bool wasFocused = focused_ == &pane;
    const bool removed = tree_.remove(&pane);
    const bool recorded = removed && edit == Edit::undoable;
    if (recorded) recordLayoutChange(before);
    for (Observer* observer : observers()) observer->paneGivenUp(pane);
    // Focus moves after paneGivenUp and prefers the neighbour found earlier, then the first pane
    // in the tree.
    if (removed && wasFocused) focus(successor ? successor : tree_.panes().front());
    if (recorded)
        for (Observer* observer : observers()) observer->layoutRecorded();
    return given;
}

// Falls back to the focused pane when target is not in this tree. As with insert, a non-null
// result is the refused pane. Observers hear paneArrived before the focus moves, so they know the
// pane by the time focusMoved names it.
std::shared_ptr<WorkspacePane> TabModel::receive(std::shared_ptr<WorkspacePane> pane,
                                                 const WorkspacePane* target,
                                                 SplitDirection direction) {
    required(pane);
    WorkspacePane* arriving = pane.get();
    const WorkspacePane* beside = tree_.contains(target) ? target : focused_;
    if (tree_.contains(arriving) || !tree_.contains(beside)) return pane;
    leaveZoom();
    tree_.insert(arriving, beside, direction);
    adopt(std::move(pane));
    for (Observer* observer : observers()) observer->paneArrived(*arriving);
    focus(arriving);
    return nullptr;
}

// Sends paneArrived instead of paneAdded and starts nothing, in contrast to startFirstPane.
void TabModel::welcomeFirstPane() {
    WorkspacePane* first = tree_.panes().front();
    for (Observer* observer : observers()) observer->paneArrived(*first);
}

// Swaps two panes between different tabs. Every condition, including ownership and the absence of
// editor bindings, is checked first, so a false result means neither tab was touched.
bool TabModel::exchange(TabModel& first, WorkspacePane& a, TabModel& second, WorkspacePane& b,
                        Edit edit) {
    if (&first == &second || !first.tree_.contains(&a) || !second.tree_.contains(&b) ||
        first.editorSplits_.isBound(&a) || second.editorSplits_.isBound(&b) || !first.owns(a) ||
        !second.owns(b))
        return false;
    struct Side {
        TabModel& tab;
        WorkspacePane& leaving;
        WorkspacePane& arriving;
        History::Snapshot before;
        bool leavingHadFocus;
    };
    // Shapes and focus are captured before either tree changes, since the replacements below
    // overwrite what they describe.
    Side sides[] = {{first, a, b, first.tree_.shape(), first.focused_ == &a},
                    {second, b, a, second.tree_.shape(), second.focused_ == &b}};
    // Both panes are handed over before either is adopted. handOver clears the pane's tab, so
    // running it after the other tab's adopt would wipe the new owner.
    auto heldA = first.handOver(a);
    auto heldB = second.handOver(b);
    first.tree_.replace(&a, &b);
    second.tree_.replace(&b, &a);
    first.adopt(std::move(heldB));
    second.adopt(std::move(heldA));
    for (Side& side : sides) {
        if (side.tab.zoomed_ == &side.leaving) side.tab.setZoomed(nullptr);
        // The recorded shape names the pane that just left, so undoing in one tab has to pull it
        // back from the other.
        if (edit == Edit::undoable) side.tab.recordLayoutChange(side.before);
    }
    // Both views of the leaving panes are let go before either tab shows its arriving one.
    for (Side& side : sides)
        for (Observer* observer : side.tab.observers()) observer->paneGivenUp(side.leaving);
    for (Side& side : sides) {
        for (Observer* observer : side.tab.observers()) observer->paneArrived(side.arriving);
        if (side.leavingHadFocus) side.tab.focus(&side.arriving);
    }
    if (edit == Edit::undoable)
        for (Side& side : sides)
            for (Observer* observer : side.tab.observers()) observer->layoutRecorded();
    return true;
}

// Closes with the tab's own bounds and moves the focus. When the tree does not give the pane up,
// observers get lastPaneClosed and the pane stays in place.
TabModel::Removal TabModel::close(WorkspacePane* pane) {
    const Removal removal =
        close(pane, layoutBounds_,
              {SplitDirection::left, SplitDirection::up, SplitDirection::right, SplitDirection::down});
    if (!removal.removed) {
        for (Observer* observer : observers()) observer->lastPaneClosed(*pane);
    } else if (removal.wasFocused) {
        focus(removal.successor ? removal.successor : tree_.panes().front());
    }
    return removal;
}

// Adds an undo step, together with the panes that the change spawned, if any.
void TabModel::recordLayoutChange(const History::Snapshot& before,
                                  const std::vector<WorkspacePane*>& spawned) {
    leaveZoom();
    history_.record(before);
    // Keyed by the history's depth, which keeps counting past its limit.
    const auto depth = std::size_t(history_.depth());
    // Entries at or above the new depth belong to undone changes that this one replaces; entries
    // below the undo stack's reach can no longer be undone. With depth 12 and 10 undo steps, keys
    // from 12 up and keys up to 2 go, leaving 3 to 11, and the new change may then take 12.
    spawnedByChange_.erase(spawnedByChange_.lower_bound(depth), spawnedByChange_.end());
    spawnedByChange_.erase(spawnedByChange_.begin(),
                           spawnedByChange_.upper_bound(depth - history_.undoStack().size()));
    if (spawned.empty()) return;
    auto& kept = spawnedByChange_[depth];
    for (WorkspacePane* pane : spawned) kept.emplace_back(pane);
}

// Removes the entry as it reads it, and skips handles whose pane no longer exists.
std::vector<WorkspacePane*> TabModel::takeSpawnedAt(std::size_t depth) {
    std::vector<WorkspacePane*> alive;
    const auto found = spawnedByChange_.find(depth);
    if (found == spawnedByChange_.end()) return alive;
    for (const auto& handle : found->second)
        if (WorkspacePane* pane = handle.get()) alive.push_back(pane);
    spawnedByChange_.erase(found);
    return alive;
}

std::optional<TabModel::History::Snapshot> TabModel::undoLayoutChange() {
    return history_.undo(tree_.shape());
}

std::optional<TabModel::History::Snapshot> TabModel::redoLayoutChange() {
    return history_.redo(tree_.shape());
}

bool TabModel::undo(const PullBack& pull) {
    // Read before undoing, because recordLayoutChange filed the spawned panes under the depth the
    // history had with this change on top.
    const auto depth = std::size_t(history_.depth());
    const auto shape = undoLayoutChange();
    if (!shape) return false;
    putBack(*shape, pull, takeSpawnedAt(depth));
    return true;
}

bool TabModel::redo(const PullBack& pull) {
    const auto shape = redoLayoutChange();
    if (!shape) return false;
    // No panes are offered for ending, so a redo keeps whatever the shape leaves out.
    putBack(*shape, pull, {});
    return true;
}

// Gathers the panes the shape needs. Those in this tree stay, and others are fetched from their
// present tab through pull. A leaf is dropped if there is no pull, no holding tab, an editor
// binding, or if pull gives nothing. The shape that remains goes to the other putBack.
void TabModel::putBack(const History::Snapshot& shape, const PullBack& pull,
                       const std::vector<WorkspacePane*>& ending) {
    std::vector<std::shared_ptr<WorkspacePane>> arriving;
    const auto kept = shape.compactMap([&](WorkspacePane* pane) -> std::optional<WorkspacePane*> {
        if (tree_.contains(pane)) return pane;
        const TabModel* holder = pane->tab();
        if (!pull || !holder || holder->editorSplits().isBound(pane)) return std::nullopt;
        auto given = pull(*pane);
        if (!given) return std::nullopt;
        arriving.push_back(std::move(given));
        return pane;
    });
    if (kept) putBack(*kept, std::move(arriving), ending);
}

// Applies a shape without gaining or losing panes. With A, B, C in the tree and a shape of A, B,
// X, the unknown X is dropped and C is put back below the last pane.
void TabModel::rearrange(const History::Snapshot& shape) {
    auto kept = shape.compactMap([this](WorkspacePane* pane) -> std::optional<WorkspacePane*> {
        if (!tree_.contains(pane)) return std::nullopt;
        return pane;
    });
    if (!kept) return;
    const std::vector<WorkspacePane*> wanted = kept->leaves();
    std::vector<WorkspacePane*> leftOver;
    for (WorkspacePane* pane : tree_.panes())
        if (std::find(wanted.begin(), wanted.end(), pane) == wanted.end()) leftOver.push_back(pane);
    tree_.replaceRoot(*kept);
    for (WorkspacePane* pane : leftOver)
        tree_.insert(pane, tree_.panes().back(), SplitDirection::down);
    leaveZoom();
    if (!tree_.contains(focused_)) focus(tree_.panes().front());
}

// All four conditions must hold: an integrated shell, no command run yet, no input received, and
// the shell itself in control of the terminal. A shell without integration never counts as idle.
bool TabModel::isIdleShell(const WorkspacePane& pane) {
    const PaneSession& session = pane.session();
    return session.isShellIntegrated() && !session.lastCommand() && !pane.receivedInput &&
           session.shellOwnsTerminal();
}

void TabModel::putBack(const History::Snapshot& shape,
                       std::vector<std::shared_ptr<WorkspacePane>> arriving,
                       const std::vector<WorkspacePane*>& ending) {
    const std::vector<WorkspacePane*> wanted = shape.leaves();
    const auto isArriving = [&arriving](const WorkspacePane* pane) {
        return std::ranges::any_of(arriving, [pane](const auto& held) { return held.get() == pane; });
    };
    // Every wanted pane must be in the tree or among the arriving ones, and this is settled before
    // the first change.
    for (WorkspacePane* pane : wanted)
        if (!tree_.contains(pane) && !isArriving(pane)) return;
    std::vector<WorkspacePane*> leftOver;
    for (WorkspacePane* pane : tree_.panes())
        if (std::ranges::find(wanted, pane) == wanted.end()) leftOver.push_back(pane);
    tree_.replaceRoot(shape);
    std::vector<WorkspacePane*> arrived;
    for (auto& pane : arriving) {
        arrived.push_back(pane.get());
        adopt(std::move(pane));
    }
    for (WorkspacePane* pane : leftOver) {
        // A pane left over is ended only if the undone change spawned it and it is still an idle
        // shell. If a template added C and D and D has received input, undoing ends C and keeps D
        // below the last pane.
        if (std::ranges::find(ending, pane) != ending.end() && isIdleShell(*pane)) {
            releaseFocus(pane);
            leave(*pane);  // its program ends
            continue;
        }
        tree_.insert(pane, tree_.panes().back(), SplitDirection::down);
    }
    // Heard once the tree is whole, so a view can lay out every pane it shows.
    for (WorkspacePane* pane : arrived)
        for (Observer* observer : observers()) observer->paneArrived(*pane);
    leaveZoom();
    if (!focused_ || !tree_.contains(focused_)) focus(tree_.panes().front());
    for (Observer* observer : observers()) observer->shapePutBack();
}

// Replaces the tab's contents. Arriving has to supply each leaf the tab does not own yet, and the
// shape needs at least one leaf for the final focus.
void TabModel::restore(const History::Snapshot& shape,
                       std::vector<std::shared_ptr<WorkspacePane>> arriving) {
    const std::vector<WorkspacePane*> incoming = shape.leaves();
    std::vector<WorkspacePane*> leaving;
    for (WorkspacePane* pane : tree_.panes())
        if (std::find(incoming.begin(), incoming.end(), pane) == incoming.end())
            leaving.push_back(pane);
    for (WorkspacePane* pane : leaving) editorSplits_.end(pane);
    leaveZoom();
    for (WorkspacePane* pane : leaving) releaseFocus(pane);
    tree_.replaceRoot(shape);
    for (auto& pane : arriving) adopt(std::move(pane));
    for (WorkspacePane* pane : leaving)
        if (owns(*pane)) leave(*pane);
    // Old snapshots name panes that may have gone, so the history and its spawned lists are
    // emptied together.
    history_.clear();
    spawnedByChange_.clear();
    if (!focused_ || !tree_.contains(focused_)) focus(incoming.front());
}

// Builds the shape without touching any tab. The shape holds raw pointers, so the panes are
// returned with it and must be kept as long as it is used. If a spawn throws, the vector releases
// those already made.
TabModel::Spawned TabModel::spawnAll(PaneSpawner& spawner, const SpawnShape& specs) {
    std::vector<std::shared_ptr<WorkspacePane>> panes;
    auto shape = specs.map([&](const PaneSpawnSpec& spec) {
        std::shared_ptr<WorkspacePane> pane = spawner.spawn(spec.request);
        pane->customName = spec.name;
        pane->color = spec.color;
        panes.push_back(pane);
        return pane.get();
    });
    return {std::move(shape), std::move(panes)};
}

// Two passes: every pane is announced before the first one starts, so an observer that throws
// leaves none of them started.
void TabModel::announceAndStart(const std::vector<WorkspacePane*>& panes) {
    std::exception_ptr error;
    for (WorkspacePane* pane : panes)
        if (!announceAdded(*pane, nullptr, error)) std::rethrow_exception(error);
    for (WorkspacePane* pane : panes) start(*pane);
}

std::vector<WorkspacePane*> TabModel::restore(const SpawnShape& specs,
                                              const std::function<bool()>& admit) {
    Spawned spawned = spawnAll(spawner(), specs);
    // Asked after spawning but before the tab changes. A false answer drops the new panes, keeps
    // the current contents and returns an empty list.
    if (admit && !admit()) return {};
    const std::vector<WorkspacePane*> incoming = spawned.shape.leaves();
    restore(spawned.shape, std::move(spawned.panes));
    announceAndStart(incoming);
    return incoming;
}

std::vector<WorkspacePane*> TabModel::applyTemplate(OmbryLibrary::LayoutTemplate layoutTemplate,
                                                    const LayoutRect& bounds) {
    const std::size_t minimum =
        std::size_t(std::max(0, OmbryLibrary::layoutTemplateMinimumPaneCount(layoutTemplate)));
    std::vector<std::shared_ptr<WorkspacePane>> made;
    // New panes copy the focused pane's remote or directory. All are spawned before the tree
    // changes, so a spawn that throws leaves the layout as it was. Two panes and a minimum of four
    // make two more.
    const PaneLaunchRequest like = requestLike(*focused_);
    for (std::size_t count = tree_.panes().size(); count < minimum; ++count)
        made.push_back(spawner().spawn(like));
    const auto before = tree_.shape();
    std::vector<WorkspacePane*> spawned;
    for (auto& pane : made) {
        spawned.push_back(pane.get());
        // A fresh pane beside the last one: always placed.
        (void)insert(std::move(pane), tree_.panes().back(), SplitDirection::right);
    }
    std::vector<std::pair<WorkspacePane*, LayoutRect>> frames;
    tree_.root()->forEachLeafFrame(bounds, 0, [&](WorkspacePane* pane, const LayoutRect& frame) {
        frames.emplace_back(pane, frame);
    });
    std::optional<std::size_t> focusedAt;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].first == focused_) focusedAt = i;
    const auto ordered = OmbryLibrary::paneReadingOrder(frames, focusedAt);
    // Sized by the actual pane count, not the minimum, so a tab with more panes than the template
    // needs still gets a slot for each.
    const auto shape = OmbryLibrary::layoutTemplateShape(layoutTemplate, int(ordered.size()));
    tree_.replaceRoot(
        shape.map([&](int slot) -> WorkspacePane* { return ordered[std::size_t(slot)]; }));
    // before predates the insertions, so a single undo covers both the new arrangement and the
    // panes added for it.
    recordLayoutChange(before, spawned);
    // Started once the shape is final: each program starts at its pane's size.
    announceAndStart(spawned);
    for (Observer* observer : observers()) observer->layoutRecorded();
    return spawned;
}

void TabModel::adopt(std::shared_ptr<WorkspacePane> pane) {
    if (!pane) return;
    WorkspacePane* key = pane.get();
    // For a pane already owned, try_emplace changes nothing and the tab pointer is left alone. The
    // key is read beforehand because the move empties pane.
    if (owned_.try_emplace(key, std::move(pane)).second) key->tab_ = this;
}

// Takes the pane out of the ownership map only; the tree is the caller's concern. The caller must
// hold the result for as long as it uses the pane, since it may be the last reference. Returns
// null for a pane not owned here.
std::shared_ptr<WorkspacePane> TabModel::handOver(const WorkspacePane& pane) {
    auto found = owned_.find(&pane);
    if (found == owned_.end()) return nullptr;
    auto owned = std::move(found->second);
    owned_.erase(found);
    owned->tab_ = nullptr;
    return owned;
}

void TabModel::setZoomed(WorkspacePane* pane) {
    if (pane == zoomed_) return;
    zoomed_ = pane;
    for (Observer* observer : observers()) observer->zoomChanged(pane);
}

void TabModel::notifyLeft(WorkspacePane& pane) {
    for (Observer* observer : observers()) observer->paneLeft(pane);
}

// Final step for a pane already out of the tree. The binding ends before paneLeft is sent, and the
// tab's reference goes when this returns.
void TabModel::leave(WorkspacePane& pane) {
    auto ending = handOver(pane);  // alive while the observers hear of it
    editorSplits_.end(&pane);
    notifyLeft(pane);
}

}  // namespace TermMux
