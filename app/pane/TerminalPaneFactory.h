// The application's pane builder: the per-pane session from the launch request, then the
// terminal surface view that draws it (the surface's failure, no OpenGL, ends the build), and
// the pane's abbreviation expander over the application's command library, its highlight
// callback from the highlight rules it is handed (their owner takes the factory down before
// they go), and the production-host question before its clipboard pastes.
#pragma once

namespace Ombry {

class AppHighlights;

// Installs the builder as the tab content view's pane factory; without highlights the panes
// have no highlight callback.
void installTerminalPaneFactory(const AppHighlights* highlights = nullptr);

}  // namespace Ombry
