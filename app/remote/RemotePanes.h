// Installs what remote panes add to every pane: automatic reconnection when a remote pane's
// program ends (the production paste question is installed on each pane as it is built). Once
// per process, before the first pane; main thread.
#pragma once

namespace Ombry {

void installRemotePanes();

}  // namespace Ombry
