// Which panes a close would interrupt: a pane is busy while its program runs and is more than
// its shell waiting for a command. A shell waits when shell integration has marked its prompt,
// or, in a local pane, when the shell itself owns its terminal (no other program in the
// foreground, integrated or not). A remote pane's shell lies beyond ssh, so only its prompt mark
// tells. An editor pane, which runs the editor itself, is busy while it runs. An ended program,
// at its exit banner, interrupts nothing. The questions before replacing
// a tab and before closing tabs, windows or the application count these.
#pragma once

#include <cstddef>
#include <vector>

#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux {

class Workspace;

bool isBusy(const WorkspacePane& pane);

struct PaneTally {
    std::size_t panes = 0;
    std::size_t busy = 0;
    friend bool operator==(const PaneTally&, const PaneTally&) = default;
};

// The panes of the tabs and how many of them are busy.
PaneTally tallyPanes(const std::vector<const TabModel*>& tabs);
// Every tab of every window of the workspace.
PaneTally tallyPanes(const Workspace& workspace);

}  // namespace TermMux
