/*
 * Turns a pane launch request into a terminal window, either added to the tabs of an existing
 * window or standing alone, and answers with the pane that ends up focused, or null when nothing
 * opened. A standalone window is made first and then put to the caller's admission test; only
 * after that is it registered, shown and focused.
 */
#include "app/window/TerminalWindowOpening.h"

#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowRegistry.h"

namespace Ombry {

PaneControls* TerminalWindowOpening::openInTab(TabbedWindow& window,
                                               const TermMux::PaneLaunchRequest& request) {
    auto* terminal = qobject_cast<TerminalWindow*>(&window);
    TerminalWindow* tab = terminal ? terminal->addTab(request) : nullptr;
    return tab ? tab->content()->focused() : nullptr;
}

PaneControls* TerminalWindowOpening::openInWindow(const TermMux::PaneLaunchRequest& request) {
    return openInWindowIf(request, nullptr);
}

PaneControls* TerminalWindowOpening::openInWindowIf(const TermMux::PaneLaunchRequest& request,
                                                    const Admission& admit) {
    TerminalWindow* window = TerminalWindow::make(tabs_, workspace_, request);
    if (!window) return nullptr;
    // Asked before the window is registered or raised, so a refused one is closed without reaching
    // the registry. An empty test admits the window.
    if (admit && !admit(window->content()->focused(), *window)) {
        window->close();
        return nullptr;
    }
    if (windows_) windows_->addWindow(window);
    window->makeKeyAndOrderFront();
    TabContentView* content = window->content();
    content->focus(content->focused(), true);
    return content->focused();
}

}  // namespace Ombry
