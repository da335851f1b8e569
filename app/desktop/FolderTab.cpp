// The folder tab: the pane, its window and where the window goes.
#include "app/desktop/FolderTab.h"

#include <QApplication>
#include <exception>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "app/window/TerminalWindowRegistry.h"

namespace Ombry {

// Builds the pane first, since that is the step that can fail, and only then the window, its
// registration and its place on screen. A failure up to that point therefore leaves no window
// behind.
bool openFolderTab(const std::string& path, TerminalWindowRegistry* windows,
                   const TerminalWindowPanes& open) {
    if (!windows || QApplication::activeModalWidget()) return false;
    PaneLaunchRequest request;
    request.directory = path;
    // Makes the folder a condition of the launch and not just a wish.
    request.requiresWorkingDirectory = true;
    const QSize frame{TerminalWindow::defaultWidth, TerminalWindow::defaultHeight};
    TabContentView* tab = nullptr;
    try {
        tab = TabContentView::open(windows->tabServices(), windows->workspace(), request, frame);
    } catch (const std::exception&) {
        return false;
    }
    TerminalWindow* window = TerminalWindow::make(tab, frame);
    windows->addWindow(window);
    TerminalWindow* front = nullptr;
    // The new window is already registered and must be skipped, or it could be chosen to join
    // itself. The first match wins, so the order of the list decides.
    for (TerminalWindow* candidate : open.terminalWindows())
        if (candidate != window && candidate->isVisible() && !candidate->attachedSheet()) {
            front = candidate;
            break;
        }
    if (front) {
        // The level is matched before the window joins the group.
        window->setLevel(front->level());
        front->addTabbedWindow(window, TabbedWindow::Order::above);
    } else {
        window->center();
    }
    window->makeKeyAndOrderFront();
    if (auto* group = window->tabGroup()) group->activateWindow();
    tab->focus(tab->focused(), true);
    return true;
}

}  // namespace Ombry
