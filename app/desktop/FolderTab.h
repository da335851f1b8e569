// Opens a terminal tab whose shell starts in a folder: a new window around a pane that must
// enter the folder, added as a tab after the frontmost visible terminal window without a sheet
// (taking its level), or centred alone; then made key with its pane focused. Main thread.
#pragma once

#include <string>

namespace Ombry {

class TerminalWindowPanes;
class TerminalWindowRegistry;

// The new window goes to the registry; the window it joins is the front one of the open panes'.
// False, with nothing opened, without a registry (the application has not launched, or its
// delegate is gone), while a modal window is open or when the pane cannot be made in the folder.
bool openFolderTab(const std::string& path, TerminalWindowRegistry* windows,
                   const TerminalWindowPanes& open);

}  // namespace Ombry
