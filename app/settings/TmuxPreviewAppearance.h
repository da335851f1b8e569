// The tmux preview's panes in the configuration's font family and colour theme: each pane view is
// dressed so when it is made, and every open one again after each apply of the configuration.
// The configuration outlives the panel (or the panel's dressPane is cleared first). Main thread.
#pragma once

namespace Ombry {

class AppConfiguration;
class SSHTmuxPreviewPanel;

void dressTmuxPreviewPanes(SSHTmuxPreviewPanel& panel, const AppConfiguration& configuration);

}  // namespace Ombry
