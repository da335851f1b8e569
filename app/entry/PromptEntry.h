// Installs the ways into the prompt built on the command library: the command-line editor panel
// behind the pane's Edit Command Line, and the pane menu's Save Last Command into the shared
// library.
#pragma once

#include "app/library/CommandStoreLoader.h"

namespace Ombry {

class CommandEditorPanel;

// The editor must outlive the installation, until uninstallPromptEntry; Save Last Command goes
// into the library.
void installPromptEntry(CommandEditorPanel& editor, CommandStoreSource library);
// Panes no longer reach the editor panel or the library.
void uninstallPromptEntry();

}  // namespace Ombry
