// Installs the ways into the prompt built on the command library: the command-line editor panel
// behind the pane's Edit Command Line and the action palette's menu target.
#pragma once

namespace Ombry {

void installPromptEntry();

}  // namespace Ombry
