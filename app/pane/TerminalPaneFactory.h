// The application's pane builder: the per-pane session from the launch request, then the
// terminal surface view that draws it (the surface's failure, no OpenGL, ends the build), and
// the pane's abbreviation expander over the application's command library and its highlight
// callback from the application's highlight rules, and the production-host question before its
// clipboard pastes.
#pragma once

namespace Ombry {

// Installs the builder as the tab content view's pane factory.
void installTerminalPaneFactory();

}  // namespace Ombry
