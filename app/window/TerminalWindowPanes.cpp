/*
 * Answers which panes and terminal windows are open by asking the workspace afresh on each call;
 * nothing is cached, so an answer holds only until the workspace changes. Lookups go from a
 * workspace tab to its host window, and from there through the tab view to the pane. Revealing a
 * pane, finding its window and refreshing its badge share one check that a shown window really
 * lays it out, so a pane out of sight gets null or no action.
 */
#include "app/window/TerminalWindowPanes.h"

#include <algorithm>

#include "TermMux/workspace/Workspace.h"
#include "app/pane/PaneView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {

bool TerminalWindowPanes::isShown(TermMux::WindowId window) const {
    const auto shown = workspace_.shownWindows();
    return std::ranges::find(shown, window) != shown.end();
}

std::vector<TerminalWindow*> TerminalWindowPanes::terminalWindows() const {
    std::vector<TerminalWindow*> out;
    for (TermMux::TabModel* tab : workspace_.shownTabs())
        if (TerminalWindow* window = hostOf(*tab)) out.push_back(window);
    return out;
}

// A tab with no host, or with a host of another kind, gives null; callers skip such tabs.
TerminalWindow* TerminalWindowPanes::hostOf(const TermMux::TabModel& tab) const {
    return dynamic_cast<TerminalWindow*>(workspace_.hostOf(tab));
}

TerminalWindow* TerminalWindowPanes::windowShowing(PaneControls& pane) const {
    if (!pane.hasModel()) return nullptr;
    const TermMux::TabModel* tab = workspace_.tabOf(pane.model());
    TerminalWindow* window = tab ? hostOf(*tab) : nullptr;
    // The view must map the model back to this very pane, which rules out a second pane object on
    // the same model.
    if (!window || window->content()->viewOf(&pane.model()) != &pane) return nullptr;
    // The dereference relies on a tab with a host also belonging to a workspace window.
    return isShown(*workspace_.windowOf(*tab)) ? window : nullptr;
}

std::vector<PaneControls*> TerminalWindowPanes::all() const {
    std::vector<PaneControls*> panes;
    for (TermMux::TabModel* tab : workspace_.shownTabs()) {
        TerminalWindow* window = hostOf(*tab);
        if (!window) continue;
        // Panes come in tree order within each tab; one that the tab view has no view for is left
        // out.
        for (TermMux::WorkspacePane* pane : tab->tree().panes())
            if (PaneView* view = window->content()->viewOf(pane)) panes.push_back(view);
    }
    return panes;
}

PaneControls* TerminalWindowPanes::focused() const {
    TabbedWindow* key = keyWindow();
    return key ? focusedIn(*key) : nullptr;
}

TabbedWindow* TerminalWindowPanes::keyWindow() const {
    return TerminalWindow::keyTerminalWindow(workspace_);
}

TabbedWindow* TerminalWindowPanes::windowOf(PaneControls& pane) const {
    return windowShowing(pane);
}

void TerminalWindowPanes::reveal(PaneControls& pane) {
    TerminalWindow* window = windowShowing(pane);
    if (!window) return;
    window->makeKeyAndOrderFront();
    if (auto* group = window->tabGroup()) group->activateWindow();
    // viewOf supplies the PaneView that focus takes; windowShowing has already established that it
    // is this same pane.
    window->content()->focus(window->content()->viewOf(&pane.model()), true);
}

void TerminalWindowPanes::refreshPaneChrome() {
    for (TerminalWindow* window : terminalWindows()) window->content()->refreshPaneChrome();
}

PaneControls* TerminalWindowPanes::focusedIn(TabbedWindow& window) const {
    TabControls* tab = tabIn(window);
    return tab ? tab->focusedPane() : nullptr;
}

void TerminalWindowPanes::refreshTabBadge(PaneControls& pane) {
    if (TerminalWindow* window = windowShowing(pane)) window->refreshTabBadge();
}

TabbedWindow* TerminalWindowPanes::frontWindow() const {
    return frontTerminalWindow();
}

TerminalWindow* TerminalWindowPanes::frontTerminalWindow() const {
    const auto shown = terminalWindows();
    return shown.empty() ? nullptr : shown.front();
}

TerminalWindow* TerminalWindowPanes::keyOrFrontWindow() const {
    if (TerminalWindow* key = TerminalWindow::keyTerminalWindow(workspace_)) return key;
    return frontTerminalWindow();
}

TabControls* TerminalWindowPanes::tabIn(TabbedWindow& window) const {
    auto* terminal = qobject_cast<TerminalWindow*>(&window);
    return terminal ? terminal->content() : nullptr;
}

}  // namespace Ombry
