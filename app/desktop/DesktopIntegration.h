// Connects the panes' events to the desktop: finished commands and program notifications go to
// the attention center and the agent hub. Once at launch (again: nothing more happens). Main
// thread.
#pragma once

namespace Ombry {

void installDesktopIntegration();

}  // namespace Ombry
