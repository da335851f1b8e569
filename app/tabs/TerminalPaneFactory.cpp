// Building a pane: session, surface view, pane view.
#include "app/tabs/TerminalPaneFactory.h"

#include "app/library/CommandStoreLoader.h"
#include "app/pane/GhostTextPrediction.h"
#include "app/pane/LibraryAbbreviationExpander.h"
#include "app/pane/LineEditingKeys.h"
#include "app/pane/PaneHovers.h"
#include "app/pane/PaneLaunchContext.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/remote/ProductionPasteGuard.h"
#include "app/session/ApplicationHistoryFeed.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/SharedLocalModel.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

void installTerminalPaneFactory(TabServices& tabs, const AppHighlights* highlights,
                                std::weak_ptr<const PaneEffects> effects,
                                const TermMux::SessionServices* sessionServices,
                                ApplicationHistoryFeed* history,
                                std::shared_ptr<const CommandStoreLoader> commandLibrary,
                                SharedLocalModel* localModel,
                                std::shared_ptr<const TerminalMCPSecureState> secureState) {
    const auto recorder = history ? history->recorder() : ApplicationHistoryFeed::Recorder();
    const auto ranker =
        history ? history->ranker() : std::shared_ptr<OmbryLibrary::PredictionRanker>();
    tabs.setPaneFactory([=](const PaneLaunchRequest& request) -> PaneView* {
        auto session = OmbrySession::make(request, currentPaneLaunchContext(sessionServices),
                                          recorder, secureState);
        auto* surface = new PaneSurfaceView(session);
        surface->setFontSize(TabContentView::defaultFontSize());
        auto* pane = new PaneView(session, surface);
        if (highlights) highlights->install(*pane);
        if (auto held = effects.lock()) PaneEffects::handTo(*pane, held);
        if (commandLibrary) LibraryAbbreviationExpander::install(*pane, commandLibrary);
        LineEditingKeys::install(*pane);
        installPaneHovers(*pane);
        GhostTextPrediction::install(*pane, ranker,
                                     localModel ? localModel->controller() : nullptr);
        installProductionPasteGuard(*pane);
        if (session->shellWarning()) pane->model().launchWarning = *session->shellWarning();
        return pane;
    });
}

}  // namespace Ombry
