// What a pane is called wherever it is named (its title bar, menus, tab cards, spoken messages,
// the listings of panes), in UTF-8: the name the user gave it (what in it would not show as itself
// written escaped, "⟦U+202E⟧"); else the terminal's title trimmed of
// spaces and tabs, unless that leaves nothing or "~"; else the remote host's name; else the last
// name of its folder ("~" for the home folder, "/" for the root); "Shell" when it knows no folder.
#pragma once

#include <string>
#include <string_view>

#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux {

// The title is the one the terminal's program set; the home folder is the user's.
std::string paneDisplayName(const WorkspacePane& pane, std::string_view title,
                            std::string_view homeFolder);

}  // namespace TermMux
