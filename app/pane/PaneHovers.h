// The pane's pointer hovers: its fold peek, and the command hover explanation that defers to it.
#pragma once

namespace Ombry {

class CommandHoverController;
class PaneView;

// Installs both on the pane (each once) and answers the hover explanation; none when the pane's
// surface is no terminal view. Its options panels open in the registry of the pane's effects.
CommandHoverController* installPaneHovers(PaneView& pane);

}  // namespace Ombry
