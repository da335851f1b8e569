// Installs the ways into the prompt built on the command library: the command-line editor panel
// behind the pane's Edit Command Line, the action palette's menu target and the command
// hand-off's URLs on the application's bus object, and the pane menu's Save Last Command into
// the shared library.
#pragma once

namespace Ombry {

void installPromptEntry();

}  // namespace Ombry
