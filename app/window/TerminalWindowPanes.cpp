#include "app/window/TerminalWindowPanes.h"

#include "app/pane/PaneView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry {
namespace {

TerminalWindow* terminalWindowOf(PaneControls& pane) {
    return WindowLayoutActions::windowOfPane(dynamic_cast<PaneView*>(&pane));
}

}  // namespace

std::vector<PaneControls*> TerminalWindowPanes::all() const {
    std::vector<PaneControls*> panes;
    for (TerminalWindow* window : TerminalWindow::allTerminalWindows()) {
        if (!window->content()) continue;
        for (PaneView* pane : window->content()->panes()) panes.push_back(pane);
    }
    return panes;
}

PaneControls* TerminalWindowPanes::focused() const {
    TabbedWindow* key = keyWindow();
    return key ? focusedIn(*key) : nullptr;
}

TabbedWindow* TerminalWindowPanes::keyWindow() const {
    return TerminalWindow::keyTerminalWindow();
}

TabbedWindow* TerminalWindowPanes::windowOf(PaneControls& pane) const {
    return terminalWindowOf(pane);
}

void TerminalWindowPanes::reveal(PaneControls& pane) {
    TerminalWindow* window = terminalWindowOf(pane);
    if (!window) return;
    window->makeKeyAndOrderFront();
    if (auto* group = window->tabGroup()) group->activateWindow();
    window->content()->focus(dynamic_cast<PaneView*>(&pane), true);
}

void TerminalWindowPanes::refreshPaneChrome() {
    for (TerminalWindow* window : TerminalWindow::allTerminalWindows())
        if (window->content()) window->content()->refreshPaneChrome();
}

PaneControls* TerminalWindowPanes::focusedIn(TabbedWindow& window) const {
    TabControls* tab = tabIn(window);
    return tab ? tab->focusedPane() : nullptr;
}

void TerminalWindowPanes::refreshTabBadge(PaneControls& pane) {
    if (TerminalWindow* window = terminalWindowOf(pane)) window->refreshTabBadge();
}

TabbedWindow* TerminalWindowPanes::frontWindow() const {
    const auto windows = TerminalWindow::allTerminalWindows();
    return windows.isEmpty() ? nullptr : windows.front();
}

TabControls* TerminalWindowPanes::tabIn(TabbedWindow& window) const {
    auto* terminal = qobject_cast<TerminalWindow*>(&window);
    return terminal ? terminal->content() : nullptr;
}

}  // namespace Ombry
