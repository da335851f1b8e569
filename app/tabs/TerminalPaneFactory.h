// The application's panes: the launching spawner that makes each pane's session from the launch
// decided for its request in the context of that moment (no widget: the tab's model hears of the
// pane first), and the view maker that then shows the session in the terminal surface view (the
// surface's failure, no OpenGL, ends the build), with the pane's abbreviation expander over the
// command library it is handed, its history feed (whose recorder records nothing once the feed
// stopped) and prediction ranker, its highlight callback from the highlight rules it is handed,
// its shell launched with the session services it is handed (the owner of both takes the panes'
// making down before they go), the pane effects it is handed (held weakly), the secure keyboard
// entry state its output records are stamped with (shared), and the production-host question
// before its clipboard pastes, shown through the presenter it is handed.
#pragma once

#include <memory>

#include "app/remote/ProductionPasteGuard.h"

namespace TermMux {
class SessionServices;
}

namespace Ombry {

class AppConfiguration;
class AppHighlights;
class ApplicationHistoryFeed;
class CommandStoreLoader;
class SharedLocalModel;
class TabServices;
class TerminalMCPSecureState;
struct PaneEffects;

// Installs both in the tab services; without highlights the panes
// have no highlight callback, without effects their events and actions reach no other feature,
// without session services their shells get neither the editor socket nor the agent bridge,
// without a history feed their commands are not kept and they show no ghost text, without a
// command library nothing expands, without a local model the ghost text has only the history's,
// without a secure state each session has its own, never on; without a presenter the production
// question is a modal alert; without a configuration the font family and colour theme come
// from the user defaults as they stand.
void installTerminalPaneFactory(
    TabServices& tabs, const AppHighlights* highlights = nullptr,
    std::weak_ptr<const PaneEffects> effects = {},
    const TermMux::SessionServices* sessionServices = nullptr,
    ApplicationHistoryFeed* history = nullptr,
    std::shared_ptr<const CommandStoreLoader> commandLibrary = nullptr,
    SharedLocalModel* localModel = nullptr,
    std::shared_ptr<const TerminalMCPSecureState> secureState = nullptr,
    ProductionPasteGuard::Presenter pastePresenter = ProductionPasteGuard::presentModally,
    const AppConfiguration* configuration = nullptr);

}  // namespace Ombry
