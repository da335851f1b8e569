/*
 * Collects what a pane offers an action at one moment: a set of context tags and the values behind
 * them. Without a terminal surface the result holds only the remote or local tag. The pane-wide
 * facts come first, and those under a given cell are added last.
 */
#include "app/pane/PaneActionEnvironment.h"

#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/pane/PaneView.h"

namespace Ombry {

using OmbryLibrary::ActionContext;

OmbryLibrary::ActionEnvironment actionEnvironment(PaneView& pane, std::optional<PaneCell> cell) {
    OmbryLibrary::ActionEnvironment environment;
    const bool remote = pane.session().remote().has_value();
    environment.contexts.insert(remote ? ActionContext::ssh : ActionContext::local);
    auto* terminal = pane.surfaceSession();
    if (!terminal) return environment;

    if (terminal->hasSelection()) {
        // Empty text adds no selection tag, even though the terminal reports a selection.
        environment.selection = terminal->selectionText();
        if (environment.selection && !environment.selection->empty())
            environment.contexts.insert(ActionContext::selection);
    }
    const bool alternate = terminal->isAlternateScreenActive();
    if (pane.model().atPrompt && !alternate) environment.contexts.insert(ActionContext::atPrompt);
    const auto directory = pane.session().currentDirectory();
    // A remote folder is not given out as cwd, yet it still serves to resolve a path below.
    if (!remote) environment.cwd = directory;

    if (cell) {
        // A link wins over a path, so a cell never yields both.
        if (const auto link = terminal->link(cell->column, cell->row)) {
            environment.link = link->url;
            environment.contexts.insert(ActionContext::link);
        } else {
            const char* home = std::getenv("HOME");
            if (auto path = terminal->path(cell->column, cell->row, directory, home ? home : "")) {
                environment.path = std::move(path->path);
                environment.contexts.insert(ActionContext::path);
            }
        }
        if (terminal->hasCommandOutput(cell->column, cell->row)) {
            environment.contexts.insert(ActionContext::block);
            const auto last = pane.session().lastCommand();
            if (last && last->exitCode && *last->exitCode != 0)
                environment.contexts.insert(ActionContext::error);
        }
    }
    return environment;
}

}  // namespace Ombry
