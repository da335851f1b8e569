// SavedLayouts: layouts that are not saved layout files: blank panes, a closed tab reopened
// beside a window, and archived tabs and windows restored as windows and tab groups.
#include <QUuid>
#include <algorithm>

#include "app/pane/PaneView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowRegistry.h"

using OmbryLibrary::LayoutShape;

namespace Ombry::SavedLayouts {

// Each call makes a new id, so mapping a shape through this function gives every leaf its own.
PaneSpec blankPaneSpec() {
    PaneSpec spec;
    spec.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    spec.runCommand = false;
    return spec;
}

// The bool in each leaf is ignored; only the arrangement of the splits is used. The specs and the
// workspace are settled before the window is made, so a failure there leaves nothing to close.
void openClosedTab(const LayoutShape<bool>& shape, int focusedPane, TerminalWindow& anchor) {
    TabServices& tabs = anchor.content()->services();
    const auto specs = spawnSpecs(tabs, shape.map([](bool) { return blankPaneSpec(); }));
    TermMux::Workspace* workspace = anchor.workspace();
    if (!workspace) throw WindowLayoutFailure();
    TerminalWindow* window =
        TerminalWindow::make(tabs, *workspace, specs, anchor.content()->size());
    window->setLevel(anchor.level());
    anchor.addTabbedWindow(window, TabbedWindow::Order::above);
    // Joining reports no result here, so it is checked afterwards: the anchor must have a group
    // and that group must list the new window. Otherwise the window would stay open outside the
    // group.
    if (!anchor.tabGroup() || !anchor.tabbedWindows().contains(window)) {
        window->close();  // ends its shells
        throw WindowLayoutFailure();
    }
    if (auto* windows = anchor.registry()) windows->addWindow(window);
    window->makeKeyAndOrderFront();
    const auto panes = window->content()->panes();
    // A position outside the panes is ignored and not an error, unlike in openTabLayoutWindow():
    // with 2 panes, -1 and 2 both leave the tab's own focus.
    if (focusedPane >= 0 && std::size_t(focusedPane) < panes.size())
        window->content()->focus(panes[std::size_t(focusedPane)], true);
}

namespace {

// Hosts, folders and start commands are all dropped, so restoring an archived layout opens no ssh
// connection and inserts no command.
LayoutShape<PaneSpec> blankShape(const LayoutShape<PaneSpec>& shape) {
    return shape.map([](const PaneSpec&) { return blankPaneSpec(); });
}

// Shown alone first: never joined to a group that happens to be in front.
void showAlone(TerminalWindow* window) {
    window->center();
    window->makeKeyAndOrderFront();
}

// Compares the whole group with the first count windows, so count must not exceed the vector's
// size. Group A, B against A, B, C holds for count 2 and fails for 3.
bool sameOrder(const QList<TabbedWindow*>& group, const std::vector<TerminalWindow*>& windows,
               std::size_t count) {
    if (std::size_t(group.size()) != count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (group[qsizetype(i)] != windows[i]) return false;
    return true;
}

}  // namespace

TerminalWindow* openTabLayoutWindow(const LayoutShape<PaneSpec>& root, int focusedPane,
                                    TabServices& tabs, TermMux::Workspace& workspace,
                                    TerminalWindowRegistry* windows) {
    const auto leaves = root.leaves().size();
    // The negative test comes before the cast, since -1 would turn into a huge unsigned number. A
    // shape without leaves fails for every position.
    if (focusedPane < 0 || std::size_t(focusedPane) >= leaves) throw WindowLayoutFailure();
    TerminalWindow* window =
        TerminalWindow::make(tabs, workspace, spawnSpecs(tabs, blankShape(root)));
    if (windows) windows->addWindow(window);
    showAlone(window);
    window->content()->focus(window->content()->panes()[std::size_t(focusedPane)], true);
    return window;
}

void openWindowLayout(const std::vector<LayoutShape<PaneSpec>>& tabs, int selectedTab,
                      TabServices& services, TermMux::Workspace& workspace,
                      TerminalWindowRegistry* registry) {
    if (tabs.empty() || selectedTab < 0 || std::size_t(selectedTab) >= tabs.size())
        throw WindowLayoutFailure();
    std::vector<TermMux::TabModel::SpawnShape> specs;
    // All specs are resolved before the first window exists, so a throw here needs no clean-up.
    for (const auto& tab : tabs) specs.push_back(spawnSpecs(services, blankShape(tab)));
    std::vector<TerminalWindow*> windows;
    try {
        for (const auto& tab : specs)
            windows.push_back(TerminalWindow::make(services, workspace, tab));
    } catch (...) {
        // Only the windows made so far are in the list; the one that threw was never added.
        for (auto* window : windows) window->close();  // ends their shells
        throw;
    }
    TerminalWindow* selected = windows[std::size_t(selectedTab)];
    // The first window has to stand alone because groupWindows() accepts an existing group only if
    // it holds nothing but that window.
    showAlone(windows.front());
    try {
        groupWindows(windows, selected);
    } catch (...) {
        for (auto* window : windows) window->close();  // ends their shells
        throw;
    }
    for (auto* window : windows)
        if (registry) registry->addWindow(window);
    selected->makeKeyAndOrderFront();
    // No pane position is passed in, so the selected tab's own current pane takes the focus.
    selected->content()->focus(selected->content()->focused(), true);
}

// For A, B, C with A ungrouped, B joins A and the group must read A, B; then C joins B and it must
// read A, B, C. If A already has a group, that group must hold A alone, and both B and C are added
// in the loop.
void groupWindows(const std::vector<TerminalWindow*>& windows, TerminalWindow* selecting) {
    if (windows.empty() || std::find(windows.begin(), windows.end(), selecting) == windows.end())
        throw WindowLayoutFailure();
    // A single window is left as it is: no group is made and nothing is selected.
    if (windows.size() == 1) return;
    std::size_t grouped = 1;
    if (!windows[0]->tabGroup()) {
        windows[0]->addTabbedWindow(windows[1], TabbedWindow::Order::above);
        grouped = 2;
    }
    TabGroupWindow* group = windows[0]->tabGroup();
    if (!group || !sameOrder(group->windows(), windows, grouped)) throw WindowLayoutFailure();
    // Each window joins its predecessor and not the first one, which makes the tabs follow the
    // vector's order. The comparison below confirms it.
    for (std::size_t i = grouped; i < windows.size(); ++i)
        windows[i - 1]->addTabbedWindow(windows[i], TabbedWindow::Order::above);
    if (!sameOrder(group->windows(), windows, windows.size())) throw WindowLayoutFailure();
    group->select(selecting);
}

}  // namespace Ombry::SavedLayouts
