// SavedLayouts: layouts that are not saved layout files: blank panes, and a closed tab reopened
// beside a window.
#include <QUuid>

#include "app/entry/AppDelegate.h"
#include "app/layout/SavedLayouts.h"
#include "app/pane/PaneView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::SavedLayouts {

PaneSpec blankPaneSpec() {
    PaneSpec spec;
    spec.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    spec.runCommand = false;
    return spec;
}

void openClosedTab(const LayoutShape<bool>& shape, int focusedPane, TerminalWindow& anchor) {
    StagedLayout staged = stage(shape.map([](bool) { return blankPaneSpec(); }));
    TerminalWindow* window =
        TerminalWindow::make(staged.panes.front().second, anchor.content()->size());
    install(staged.shape, *window->content());
    window->setLevel(anchor.level());
    anchor.addTabbedWindow(window, TabbedWindow::Order::above);
    if (!anchor.tabGroup() || !anchor.tabbedWindows().contains(window)) {
        window->close();  // ends the staged panes before their shells started
        throw WindowLayoutFailure();
    }
    if (auto* delegate = AppDelegate::shared()) delegate->addWindow(window);
    wirePanes(staged.panes, *window->content());
    window->makeKeyAndOrderFront();
    if (focusedPane >= 0 && std::size_t(focusedPane) < staged.panes.size())
        window->content()->focus(staged.panes[std::size_t(focusedPane)].second, true);
}

}  // namespace Ombry::SavedLayouts
