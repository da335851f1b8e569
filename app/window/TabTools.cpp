// The window's tab-tool hooks.
#include "app/window/TabTools.h"

#include "app/pane/FindBar.h"
#include "app/pane/OutputSecretWarning.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {

// Fills the hook table that every terminal window shares, so one call serves windows made before
// or after it. Each hook looks the tab up when it runs and does nothing, or answers false, when
// the window has no content.
void installTabTools() {
    auto& hooks = TerminalWindow::tabToolHooks();
    hooks.showFind = [](TerminalWindow& window) {
        TabContentView* tab = window.content();
        if (!tab) return;
        // A tab gets its find bar on first use and keeps it; later calls place and present the
        // same bar.
        FindBar* bar = tab->findBar() ? tab->findBar() : tab->makeFindBar();
        tab->positionFindBar();
        bar->present(tab->focused());
    };
    hooks.moveToMatch = [](TerminalWindow& window, bool next) {
        if (TabContentView* tab = window.content()) tab->findNext(next);
    };
    hooks.toggleBroadcast = [](TerminalWindow& window) {
        TabContentView* tab = window.content();
        if (!tab) return;
        // The flag flips before the refresh, so the indicators are redrawn for the new state.
        tab->broadcast = !tab->broadcast;
        tab->refreshBroadcastIndicators();
    };
    hooks.isBroadcasting = [](const TerminalWindow& window) {
        return window.content() && window.content()->broadcast;
    };
    hooks.excludeLastOutput = [](TerminalWindow& window) {
        if (TabContentView* tab = window.content(); tab && tab->focused())
            OutputSecretWarning::hideAndExcludeLastOutput(*tab->focused());
    };
    hooks.canExcludeLastOutput = [](const TerminalWindow& window) -> bool {
        TabContentView* tab = window.content();
        return tab && tab->focused() && OutputSecretWarning::candidate(*tab->focused()).has_value();
    };
}

}  // namespace Ombry
