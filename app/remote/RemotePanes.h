// Installs what remote panes add to every pane: the production paste question before a
// clipboard paste, and automatic reconnection when a remote pane's program ends. Once per
// process, before the first pane; main thread.
#pragma once

namespace Ombry {

void installRemotePanes();

}  // namespace Ombry
