// The application's tabs, grouped into its windows: the one owner of every tab's model (and so,
// through it, of every pane's session). A window is an ordered list of tabs with one selected;
// it opens with its first tab and closes when its last tab leaves (closed or moved away). The
// windows and tabs of the application observe it (WorkspaceObserver) and send it commands.
//
// Opening: a tab's first pane is spawned with the workspace's spawner and takes the same road as
// a split's: the observers hear tabOpened (a window makes the tab's view over the model), then
// the tab's observers hear paneAdded, then its program starts.
//
// Ownership: a tab's model lives from openWindow()/openTab() to closeTab() (or the workspace's
// end), whatever window it is in; moving a tab moves its model, so its panes live on. When the
// workspace goes, each tab still open closes as closeTab() closes it, observers told.
//
// The windows in front of the user: a window is shown once it is raised, and shown windows are
// listed front (the last raised) to back. What shows a tab (its host, a window of the
// application) is kept with the tab wherever it moves, so the application goes from a pane to
// its tab, its host and its window through the workspace alone.
//
// Invariants: every window holds at least one tab, and its selected tab is one of them; windows
// are listed oldest first; a tab has at most one host, forgotten when the tab closes. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "TermMux/workspace/MainThreadPost.h"
#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux {

using WindowId = std::uint64_t;

class WorkspaceObserver {
  public:
    virtual ~WorkspaceObserver() = default;
    virtual void windowOpened(WindowId window) { (void)window; }
    // The window's last tab left; it has no tabs.
    virtual void windowClosed(WindowId window) { (void)window; }
    virtual void tabOpened(TabModel& tab, WindowId window) {
        (void)tab;
        (void)window;
    }
    // The tab is out of its window and still alive during the call; it and its panes end right
    // after (before its window, when it was the last one, is told closed).
    virtual void tabClosed(TabModel& tab) { (void)tab; }
    // To another window, or to another place in the same one.
    virtual void tabMoved(TabModel& tab, WindowId from, WindowId to) {
        (void)tab;
        (void)from;
        (void)to;
    }
};

// What shows one tab to the user; the workspace only keeps it.
class TabHost {
  public:
    virtual ~TabHost() = default;
};

class Workspace {
  public:
    // Its tabs start their panes' programs with the poster (none: they start none) and make
    // new panes with the spawner (none: they make none), which outlives the workspace.
    explicit Workspace(MainThreadPost post = {}, PaneSpawner* spawner = nullptr)
        : post_(std::move(post)), spawner_(spawner) {}
    // Closes every tab still open, in window order, as closeTab() does.
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    void addObserver(WorkspaceObserver& observer) { observers_.push_back(&observer); }
    void removeObserver(WorkspaceObserver& observer) { std::erase(observers_, &observer); }

    // A tab around a pane spawned from the request, selected, in a new window of its own; the
    // observers hear of the tab, then of its pane, then its program starts. Throws the
    // spawner's error (nothing opened), an observer's or the start's (the tab closes again,
    // the observers told), and std::logic_error without a spawner.
    TabModel& openWindow(const PaneLaunchRequest& request);
    // The same in the window at the index (clamped to its end), selected when it is the
    // window's only tab. Throws std::out_of_range for a window not open, before any spawn.
    TabModel& openTab(WindowId window, std::size_t index, const PaneLaunchRequest& request);
    // A tab of a saved layout in a new window of its own: every pane spawned from its spec (in
    // leaf order), the observers told of the tab, then of each pane, then the programs start in
    // leaf order. Throws as openWindow(request) does.
    TabModel& openWindow(const TabModel::SpawnShape& specs);
    // A tab around a pane made elsewhere (its program not started by the workspace), as above
    // but unannounced. Throws std::invalid_argument for a null pane, as TabModel does.
    TabModel& openWindow(std::shared_ptr<WorkspacePane> first);
    TabModel& openTab(WindowId window, std::size_t index, std::shared_ptr<WorkspacePane> first);
    // The tab leaves its window and ends with its panes; a window left empty closes. The
    // selection moves to the tab now at the closed one's place, else to the last tab. Nothing
    // for a tab not here.
    void closeTab(const TabModel& tab);
    // The tab goes to the window at the index (clamped; within its own window, its new place);
    // its panes live on. Selected there when it is the window's only tab; the window it left
    // closes when empty. Throws std::out_of_range for a tab or window not here.
    void moveTab(const TabModel& tab, WindowId window, std::size_t index);
    // The tab in a new window of its own; answers it (its own window when it is alone already).
    // Throws std::out_of_range for a tab not here.
    WindowId moveTabToNewWindow(const TabModel& tab);
    // Nothing for a tab not here.
    void select(const TabModel& tab);
    // Undoes (redoes) the tab's last recorded layout change (TabModel::undo()): a pane of the
    // recorded shape that another tab here holds is given up by that tab (TabModel::giveUp())
    // and pulled back. Answers whether there was a change to undo (redo); false for a tab not
    // here.
    bool undo(TabModel& tab);
    bool redo(TabModel& tab);
    // Moves the pane, its program running on, from its tab into the target tab beside `beside`
    // (null: the target's focused pane) on the direction's side: its tab gives it up
    // (TabModel::giveUp(), recorded there unless it was that tab's last pane) and the target
    // receives it (TabModel::receive(): heard as paneArrived, then focused). False, nothing
    // changed, for a pane in no tab here, one already in the target, a target not here or a pane
    // bound to an editor split.
    bool movePane(WorkspacePane& pane, TabModel& target, const WorkspacePane* beside,
                  SplitDirection direction);
    // The same into a tab of a new window of its own, its observers told of the tab, then of the
    // pane's arrival (TabModel::welcomeFirstPane()); answers the new tab, null when refused.
    TabModel* movePaneToNewWindow(WorkspacePane& pane);
    // Two panes of different tabs here take each other's place, one recorded step in each tab
    // (TabModel::exchange()). False, nothing changed, for panes of one tab or of none here, or
    // one bound to an editor split.
    bool exchangePanes(WorkspacePane& a, WorkspacePane& b);
    // Whether a remote pane's reconnection takes its program's end, for every tab open and to
    // come (the application's root hands it in; empty: none does).
    void setReconnectHandOff(TabModel::ReconnectHandOff handOff);

    // The open windows, oldest first.
    std::vector<WindowId> windows() const;
    // The window's tabs in order; none for a window not open.
    std::vector<TabModel*> tabs(WindowId window) const;
    // Null for a window not open.
    TabModel* selected(WindowId window) const;
    std::optional<WindowId> windowOf(const TabModel& tab) const;
    std::size_t tabCount() const;

    // The window comes in front of the user: shown, first of shownWindows(). Nothing for a
    // window not open.
    void raise(WindowId window);
    // The window goes out of the user's sight: not shown until it is raised again.
    void hide(WindowId window);
    // The open windows raised at least once, front to back. A window opened (openWindow(),
    // moveTabToNewWindow()) is shown once it is raised.
    std::vector<WindowId> shownWindows() const;
    // The tabs of the shown windows, front to back: each window's selected tab, then its others
    // in their order.
    std::vector<TabModel*> shownTabs() const;
    // The tab whose tree holds the pane; null for a pane in no tab here.
    TabModel* tabOf(const WorkspacePane& pane) const;
    // What shows the tab (null: nothing); nothing for a tab not here.
    void setHost(const TabModel& tab, TabHost* host);
    // Null for a tab not here or shown by nothing.
    TabHost* hostOf(const TabModel& tab) const;

  private:
    struct Window {
        WindowId id;
        std::vector<std::unique_ptr<TabModel>> tabs;
        TabModel* selected = nullptr;
        std::uint64_t raised = 0;  // when it was last raised (raises_ then); 0: not shown
    };
    struct Place {
        Window* window;
        std::size_t index;
    };

    // A copy: an observer may remove itself while it is told.
    std::vector<WorkspaceObserver*> observers() const { return observers_; }
    Window* find(WindowId window);
    const Window* find(WindowId window) const;
    std::optional<Place> placeOf(const TabModel& tab);
    Window& require(WindowId window);
    Place requirePlace(const TabModel& tab);
    Window& newWindow();
    PaneSpawner& spawner() const;
    // Pulls a pane another tab here holds into the tab.
    TabModel::PullBack pullInto(const TabModel& tab);
    // Opens the tab around the spawned pane, then has its observers hear of the pane and starts
    // its program; closes the tab again when either throws.
    TabModel& openSpawned(Window& window, std::size_t index, std::shared_ptr<WorkspacePane> first);
    // A new tab in the window at the index, observers told (of the window too when it opens).
    TabModel& open(Window& window, std::size_t index, std::unique_ptr<TabModel> tab);
    // Puts the tab in the window at the index (clamped), selected when it is the window's only
    // tab, and tells the observers of a window it opens.
    TabModel& insert(Window& window, std::size_t index, std::unique_ptr<TabModel> tab);
    // Takes the tab out of its window, the selection kept on a tab of it; the window stays
    // listed, possibly empty, until closeIfEmpty().
    std::unique_ptr<TabModel> takeOut(Place place);
    void closeIfEmpty(WindowId window);

    std::vector<std::unique_ptr<Window>> windows_;
    WindowId nextWindow_ = 1;
    std::uint64_t raises_ = 0;
    std::vector<std::pair<const TabModel*, TabHost*>> hosts_;
    MainThreadPost post_;
    PaneSpawner* spawner_;
    TabModel::ReconnectHandOff reconnectHandOff_;
    std::vector<WorkspaceObserver*> observers_;
};

}  // namespace TermMux
