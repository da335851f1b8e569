// The workspace's windows and tabs: opening, closing, moving and selecting tabs, the windows
// shown front to back and what shows each tab.
#include "TermMux/workspace/Workspace.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace TermMux {

// windows() and tabs() return fresh lists, so closeTab() can erase from windows_ and from a
// window's tabs while these loops run.
Workspace::~Workspace() {
    for (const WindowId window : windows())
        for (TabModel* tab : tabs(window)) closeTab(*tab);
}

// The pane is spawned before newWindow() runs, so a spawn that throws leaves no empty window in
// windows_.
TabModel& Workspace::openWindow(const PaneLaunchRequest& request) {
    std::shared_ptr<WorkspacePane> first = spawner().spawn(request);
    return openSpawned(newWindow(), 0, std::move(first));
}

TabModel& Workspace::openTab(WindowId window, std::size_t index, const PaneLaunchRequest& request) {
    // Looked up first so that an unknown window throws before a pane is spawned for nothing.
    Window& target = require(window);
    return openSpawned(target, index, spawner().spawn(request));
}

TabModel& Workspace::openWindow(const TabModel::SpawnShape& specs) {
    TabModel::Spawned spawned = TabModel::spawnAll(spawner(), specs);
    // Raw pointers taken now, because spawned.panes is moved away by restore() while
    // announceAndStart() still needs the panes in leaf order.
    const std::vector<WorkspacePane*> panes = spawned.shape.leaves();
    TabModel& tab =
        open(newWindow(), 0, std::make_unique<TabModel>(spawned.panes.front(), post_, spawner_));
    // By now the tab is in its window and the observers know of it, so a failure has to go through
    // closeTab(), which tells them and drops the new window too.
    try {
        tab.restore(spawned.shape, std::move(spawned.panes));
        tab.announceAndStart(panes);
    } catch (...) {
        closeTab(tab);
        throw;
    }
    return tab;
}

TabModel& Workspace::openSpawned(Window& window, std::size_t index,
                                 std::shared_ptr<WorkspacePane> first) {
    TabModel& tab =
        open(window, index, std::make_unique<TabModel>(std::move(first), post_, spawner_));
    // Announcing and starting come after open(), so observers know the tab before they hear of its
    // pane. A throw here undoes the opening: in openTab() the window keeps its other tabs, in
    // openWindow() it closes with its only one.
    try {
        tab.startFirstPane();
    } catch (...) {
        closeTab(tab);
        throw;
    }
    return tab;
}

PaneSpawner& Workspace::spawner() const {
    if (!spawner_) throw std::logic_error("this workspace has no pane spawner");
    return *spawner_;
}

TabModel& Workspace::openWindow(std::shared_ptr<WorkspacePane> first) {
    // Built before newWindow() is called: a null pane throws here, with no window added yet.
    auto tab = std::make_unique<TabModel>(std::move(first), post_, spawner_);
    return open(newWindow(), 0, std::move(tab));
}

TabModel& Workspace::openTab(WindowId window, std::size_t index,
                             std::shared_ptr<WorkspacePane> first) {
    Window& target = require(window);
    return open(target, index, std::make_unique<TabModel>(std::move(first), post_, spawner_));
}

// Order matters here: the tab leaves its window, its editor splits end, its host is forgotten, the
// observers hear of it, and then an empty window goes.
void Workspace::closeTab(const TabModel& tab) {
    const auto place = placeOf(tab);
    if (!place) return;
    // The id is kept rather than the Place, which stops being valid once the tab is taken out.
    const WindowId window = place->window->id;
    // Holding the model here keeps the `tab` reference valid for the host lookup and the observers
    // below, though no window lists it any more.
    const std::unique_ptr<TabModel> closing = takeOut(*place);
    // Editors still open complete before the tab's views go.
    closing->endEditorSplits();
    // hosts_ is keyed by address, so an entry left behind could match a later tab allocated at the
    // same place. Observers told below already get null from hostOf().
    std::erase_if(hosts_, [&tab](const auto& held) { return held.first == &tab; });
    for (WorkspaceObserver* observer : observers()) observer->tabClosed(*closing);
    closeIfEmpty(window);
}

// Both lookups throw before anything changes. The index is the tab's final place, since it is
// counted after the tab is taken out: in A, B, C, moving A to 1 leaves B, C and then gives B, A,
// C.
void Workspace::moveTab(const TabModel& tab, WindowId window, std::size_t index) {
    const Place from = requirePlace(tab);
    Window& target = require(window);
    const WindowId source = from.window->id;
    // Within one window the last reachable place is size - 1, as the tab itself is counted: with
    // three tabs, moving the one at 2 to index 9 gives min(9, 2) = 2, so nothing happens and
    // nobody is told.
    if (from.window == &target && std::min(index, target.tabs.size() - 1) == from.index) return;
    TabModel& moved = insert(target, index, takeOut(from));
    for (WorkspaceObserver* observer : observers()) observer->tabMoved(moved, source, window);
    // Left until after tabMoved, so observers hear of the move before windowClosed for the source.
    closeIfEmpty(source);
}

WindowId Workspace::moveTabToNewWindow(const TabModel& tab) {
    const Place from = requirePlace(tab);
    // A tab alone in its window stays there: no new window, no events.
    if (from.window->tabs.size() == 1) return from.window->id;
    // The new window is empty until moveTab() inserts the tab, which also sends windowOpened ahead
    // of tabMoved.
    const WindowId window = newWindow().id;
    moveTab(tab, window, 0);
    return window;
}

// Observers are not told of a selection change.
void Workspace::select(const TabModel& tab) {
    if (const auto place = placeOf(tab))
        place->window->selected = place->window->tabs[place->index].get();
}

// The returned function refers to this workspace and to `tab`, so it must not outlive either;
// undo() and redo() use it within a single call. It answers null when the pane is in no tab here
// or already in `tab`.
TabModel::PullBack Workspace::pullInto(const TabModel& tab) {
    return [this, &tab](WorkspacePane& pane) -> std::shared_ptr<WorkspacePane> {
        TabModel* holder = tabOf(pane);
        return holder && holder != &tab ? holder->giveUp(pane) : nullptr;
    };
}

bool Workspace::undo(TabModel& tab) {
    return placeOf(tab) && tab.undo(pullInto(tab));
}

bool Workspace::redo(TabModel& tab) {
    return placeOf(tab) && tab.redo(pullInto(tab));
}

bool Workspace::movePane(WorkspacePane& pane, TabModel& target, const WorkspacePane* beside,
                         SplitDirection direction) {
    // Each check runs before giveUp(), so a refusal up to that point leaves both tabs as they
    // were.
    TabModel* source = tabOf(pane);
    if (!source || source == &target || !placeOf(target) || target.tree().contains(&pane))
        return false;
    // What receive() would refuse is refused before the pane leaves its tab.
    if (!target.tree().contains(beside) && !target.tree().contains(target.focused())) return false;
    auto given = source->giveUp(pane, TabModel::Edit::undoable);
    if (!given) return false;
    (void)target.receive(std::move(given), beside, direction);
    return true;
}

TabModel* Workspace::movePaneToNewWindow(WorkspacePane& pane) {
    TabModel* source = tabOf(pane);
    // The pane is given up before a window is made, so a refusal opens nothing.
    auto given = source ? source->giveUp(pane, TabModel::Edit::undoable) : nullptr;
    if (!given) return nullptr;
    TabModel& tab =
        open(newWindow(), 0, std::make_unique<TabModel>(std::move(given), post_, spawner_));
    // The pane's program is already running, so it is welcomed as an arrival instead of going
    // through startFirstPane().
    tab.welcomeFirstPane();
    return &tab;
}

// Only panes held by no tab here are refused in this function; the remaining refusals come from
// TabModel::exchange().
bool Workspace::exchangePanes(WorkspacePane& a, WorkspacePane& b) {
    TabModel* first = tabOf(a);
    TabModel* second = tabOf(b);
    return first && second && TabModel::exchange(*first, a, *second, b, TabModel::Edit::undoable);
}

// Kept as well as handed out: open() gives the stored copy to each tab made later.
void Workspace::setReconnectHandOff(TabModel::ReconnectHandOff handOff) {
    reconnectHandOff_ = std::move(handOff);
    for (const auto& window : windows_)
        for (const auto& tab : window->tabs) tab->setReconnectHandOff(reconnectHandOff_);
}

// A window can be listed while empty, between takeOut() and closeIfEmpty() or just after
// newWindow(). Observers called in between must not see it, so it is skipped.
std::vector<WindowId> Workspace::windows() const {
    std::vector<WindowId> out;
    for (const auto& window : windows_)
        if (!window->tabs.empty()) out.push_back(window->id);
    return out;
}

std::vector<TabModel*> Workspace::tabs(WindowId window) const {
    std::vector<TabModel*> out;
    if (const Window* found = find(window))
        for (const auto& tab : found->tabs) out.push_back(tab.get());
    return out;
}

TabModel* Workspace::selected(WindowId window) const {
    const Window* found = find(window);
    return found ? found->selected : nullptr;
}

// Compares addresses without reading the tab.
std::optional<WindowId> Workspace::windowOf(const TabModel& tab) const {
    for (const auto& window : windows_)
        for (const auto& held : window->tabs)
            if (held.get() == &tab) return window->id;
    return std::nullopt;
}

std::size_t Workspace::tabCount() const {
    std::size_t count = 0;
    for (const auto& window : windows_) count += window->tabs.size();
    return count;
}

void Workspace::raise(WindowId window) {
    // Incremented before use, so the first stamp is 1 and 0 stays free to mean not shown. Raising
    // windows 1, 2 and 1 again stamps them 3 and 2, which lists 1 in front.
    if (Window* found = find(window)) found->raised = ++raises_;
}

void Workspace::hide(WindowId window) {
    if (Window* found = find(window)) found->raised = 0;
}

std::vector<WindowId> Workspace::shownWindows() const {
    std::vector<const Window*> shown;
    for (const auto& window : windows_)
        if (window->raised && !window->tabs.empty()) shown.push_back(window.get());
    // Stamps come from one counter and are not shared by two windows, so the order has no ties.
    std::ranges::sort(shown, std::greater{}, &Window::raised);
    std::vector<WindowId> out;
    for (const Window* window : shown) out.push_back(window->id);
    return out;
}

std::vector<TabModel*> Workspace::shownTabs() const {
    std::vector<TabModel*> out;
    for (const WindowId id : shownWindows()) {
        // The id was just listed by shownWindows(), so find() answers a window, and as it has tabs
        // its selected tab is not null.
        const Window& window = *find(id);
        out.push_back(window.selected);
        for (const auto& tab : window.tabs)
            if (tab.get() != window.selected) out.push_back(tab.get());
    }
    return out;
}

// A pane that one tab has given up and no other has received yet is not found.
TabModel* Workspace::tabOf(const WorkspacePane& pane) const {
    for (const auto& window : windows_)
        for (const auto& tab : window->tabs)
            if (tab->tree().contains(&pane)) return tab.get();
    return nullptr;
}

void Workspace::setHost(const TabModel& tab, TabHost* host) {
    if (!windowOf(tab)) return;
    // Erasing first keeps one entry per tab and makes a null host simply clear it.
    std::erase_if(hosts_, [&tab](const auto& held) { return held.first == &tab; });
    if (host) hosts_.emplace_back(&tab, host);
}

TabHost* Workspace::hostOf(const TabModel& tab) const {
    const auto found =
        std::ranges::find_if(hosts_, [&tab](const auto& held) { return held.first == &tab; });
    return found == hosts_.end() ? nullptr : found->second;
}

Workspace::Window* Workspace::find(WindowId window) {
    // Dropping const is allowed because this overload runs on a non-const workspace, whose windows
    // are not const.
    return const_cast<Window*>(std::as_const(*this).find(window));
}

const Workspace::Window* Workspace::find(WindowId window) const {
    for (const auto& held : windows_)
        if (held->id == window) return held.get();
    return nullptr;
}

// The answer holds a window pointer and an index, good only until that window's tabs change or it
// closes.
std::optional<Workspace::Place> Workspace::placeOf(const TabModel& tab) {
    for (const auto& window : windows_)
        for (std::size_t index = 0; index < window->tabs.size(); ++index)
            if (window->tabs[index].get() == &tab) return Place{window.get(), index};
    return std::nullopt;
}

Workspace::Window& Workspace::require(WindowId window) {
    Window* found = find(window);
    if (!found) throw std::out_of_range("no such window in the workspace");
    return *found;
}

Workspace::Place Workspace::requirePlace(const TabModel& tab) {
    const auto place = placeOf(tab);
    if (!place) throw std::out_of_range("no such tab in the workspace");
    return *place;
}

// Adds an empty window without telling anyone; the caller must put a tab in it. Ids count up and
// are not reused, and the reference survives growth of windows_ because each window is allocated
// on its own.
Workspace::Window& Workspace::newWindow() {
    windows_.push_back(std::make_unique<Window>(Window{nextWindow_++, {}, nullptr}));
    return *windows_.back();
}

TabModel& Workspace::open(Window& window, std::size_t index, std::unique_ptr<TabModel> tab) {
    // Set before insert(), so the tab has its hand-off before any observer can reach it.
    tab->setReconnectHandOff(reconnectHandOff_);
    TabModel& opened = insert(window, index, std::move(tab));
    for (WorkspaceObserver* observer : observers()) observer->tabOpened(opened, window.id);
    return opened;
}

// Observers hear windowOpened only after the tab is in place and selected, so they find a complete
// window.
TabModel& Workspace::insert(Window& window, std::size_t index, std::unique_ptr<TabModel> tab) {
    // Only a new window (openWindow(), moveTabToNewWindow()) is empty.
    const bool opensWindow = window.tabs.empty();
    TabModel& inserted = *tab;
    // With two tabs, index 9 becomes 2, which appends.
    index = std::min(index, window.tabs.size());
    window.tabs.insert(window.tabs.begin() + std::ptrdiff_t(index), std::move(tab));
    if (!window.selected) window.selected = &inserted;
    if (opensWindow)
        for (WorkspaceObserver* observer : observers()) observer->windowOpened(window.id);
    return inserted;
}

// The selection passes to the tab that slides into the freed place, else to the last. From A, B,
// C, taking a selected B selects C, and taking a selected C (2 is not below the remaining 2)
// selects B.
std::unique_ptr<TabModel> Workspace::takeOut(Place place) {
    Window& window = *place.window;
    std::unique_ptr<TabModel> tab = std::move(window.tabs[place.index]);
    window.tabs.erase(window.tabs.begin() + std::ptrdiff_t(place.index));
    if (window.selected == tab.get())
        window.selected = window.tabs.empty()                ? nullptr
                          : place.index < window.tabs.size() ? window.tabs[place.index].get()
                                                             : window.tabs.back().get();
    return tab;
}

// Searched by id because an observer may have closed the window already; then nothing is done. It
// is erased before windowClosed is sent, so observers no longer find it.
void Workspace::closeIfEmpty(WindowId window) {
    const auto found =
        std::ranges::find_if(windows_, [window](const auto& held) { return held->id == window; });
    if (found == windows_.end() || !(*found)->tabs.empty()) return;
    windows_.erase(found);
    for (WorkspaceObserver* observer : observers()) observer->windowClosed(window);
}

}  // namespace TermMux
