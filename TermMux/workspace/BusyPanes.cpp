/*
 * Decides from a pane's session and prompt mark whether it is busy, and counts panes and busy
 * panes over tabs. The workspace form only gathers the tabs of its windows and leaves the counting
 * to the list form.
 */
#include "TermMux/workspace/BusyPanes.h"

#include "TermMux/workspace/Workspace.h"

namespace TermMux {

bool isBusy(const WorkspacePane& pane) {
    const PaneSession& session = pane.session();
    if (!session.isRunning()) return false;
    // An editor pane runs the editor itself, with the document a person may not have saved.
    if (session.isEditorPane()) return true;
    if (pane.atPrompt) return false;
    // Reached only without a prompt mark. The remote test comes first because who owns the local
    // terminal says nothing about the far shell.
    return session.remote() || !session.shellOwnsTerminal();
}

PaneTally tallyPanes(const std::vector<const TabModel*>& tabs) {
    PaneTally tally;
    for (const TabModel* tab : tabs) {
        if (!tab) continue;
        for (const WorkspacePane* pane : tab->tree().panes()) {
            ++tally.panes;
            if (isBusy(*pane)) ++tally.busy;
        }
    }
    return tally;
}

PaneTally tallyPanes(const Workspace& workspace) {
    std::vector<const TabModel*> tabs;
    for (const WindowId window : workspace.windows())
        for (const TabModel* tab : workspace.tabs(window)) tabs.push_back(tab);
    return tallyPanes(tabs);
}

}  // namespace TermMux
