// Installs the ways into the prompt built on the command library in the panes' effects: the
// command-line editor panel behind the pane's Edit Command Line, and the pane menu's Save Last
// Command into the shared library.
#pragma once

#include "app/library/CommandStoreLoader.h"

namespace Ombry {

class CommandEditorPanel;
struct PaneEffects;

// The editor must outlive the effects; Save Last Command goes into the library.
void installPromptEntry(PaneEffects& effects, CommandEditorPanel& editor,
                        CommandStoreSource library);

}  // namespace Ombry
