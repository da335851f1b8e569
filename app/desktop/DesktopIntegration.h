// Connects the panes' events to the desktop: finished commands and program notifications go to
// the attention center and the agent hub. Once per set of pane effects, at launch. Main thread.
#pragma once

namespace Ombry {

struct PaneEffects;

void installDesktopIntegration(PaneEffects& effects);

}  // namespace Ombry
