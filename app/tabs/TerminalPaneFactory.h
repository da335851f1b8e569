// The application's pane builder: the per-pane session from the launch request, then the
// terminal surface view that draws it (the surface's failure, no OpenGL, ends the build), and
// the pane's abbreviation expander over the application's command library, its highlight
// callback from the highlight rules it is handed (their owner takes the factory down before
// they go), the pane effects it is handed (held weakly), and the production-host question before
// its clipboard pastes.
#pragma once

#include <memory>

namespace Ombry {

class AppHighlights;
struct PaneEffects;

// Installs the builder as the tab content view's pane factory; without highlights the panes
// have no highlight callback, without effects their events and actions reach no other feature.
void installTerminalPaneFactory(const AppHighlights* highlights = nullptr,
                                std::weak_ptr<const PaneEffects> effects = {});

}  // namespace Ombry
