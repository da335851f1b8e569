// The application's panes: the launching spawner, then the surface view and pane view.
#include "app/tabs/TerminalPaneFactory.h"

#include "TermMux/launch/LaunchingPaneSpawner.h"
#include "TermMux/workspace/WorkspacePane.h"
#include "app/library/CommandStoreLoader.h"
#include "app/pane/GhostTextPrediction.h"
#include "app/pane/LibraryAbbreviationExpander.h"
#include "app/pane/LineEditingKeys.h"
#include "app/pane/PaneHovers.h"
#include "app/pane/PaneLaunchContext.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/settings/PaneAppearance.h"
#include "app/settings/AppConfiguration.h"
#include "app/remote/ProductionPasteGuard.h"
#include "app/session/ApplicationHistoryFeed.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/SharedLocalModel.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

// Wires pane creation in two stages that meet at the workspace pane. The spawner's callbacks run
// first: one reads the launch context, the other turns the launch into an OmbrySession. The view
// maker runs later with the finished WorkspacePane, takes that same session back out of it and
// builds the surface and pane view around it. Both stages copy what they capture, so the shared
// pointers stay held by the callbacks, while the raw pointers for highlights, session services,
// local model and configuration must stay valid for as long as panes can be made.
void installTerminalPaneFactory(TabServices& tabs, const AppHighlights* highlights,
                                std::weak_ptr<const PaneEffects> effects,
                                const TermMux::SessionServices* sessionServices,
                                ApplicationHistoryFeed* history,
                                std::shared_ptr<const CommandStoreLoader> commandLibrary,
                                SharedLocalModel* localModel,
                                std::shared_ptr<const TerminalMCPSecureState> secureState,
                                ProductionPasteGuard::Presenter pastePresenter,
                                const AppConfiguration* configuration) {
    // Recorder and ranker are taken once here and copied into the callbacks, so panes made later
    // don't go back to the feed for them. With no feed, both are default values.
    const auto recorder = history ? history->recorder() : ApplicationHistoryFeed::Recorder();
    const auto ranker =
        history ? history->ranker() : std::shared_ptr<OmbryLibrary::PredictionRanker>();
    auto spawner = std::make_shared<TermMux::LaunchingPaneSpawner>(
        [sessionServices] { return currentPaneLaunchContext(sessionServices); },
        [recorder, secureState](TermMux::PaneLaunch launch,
                   const PaneLaunchRequest& request) -> std::shared_ptr<TermMux::PaneSession> {
            return OmbrySession::make(std::move(launch), request, recorder, secureState);
        });
    tabs.setPaneMaking(
        std::move(spawner), [=](const std::shared_ptr<TermMux::WorkspacePane>& made) -> PaneView* {
            // The pane holds its session under the general type. The cast gives null for another
            // kind of session or for none, and the build then ends before any widget exists.
            auto session = std::dynamic_pointer_cast<OmbrySession>(made->sharedSession());
            if (!session) throw TabContentView::Failure(TabContentView::FailureCase::noPaneBuilder);
            auto* surface = new PaneSurfaceView(session);
            surface->setFontSize(TabContentView::defaultFontSize());
            (configuration ? configuration->appearance() : PaneAppearance::current())
                .applyTo(*surface);
            auto* pane = new PaneView(made, surface);
            if (highlights) highlights->install(*pane);
            // The weak reference is locked anew for each pane, so panes made after the effects are
            // gone are still built, just without them.
            if (auto held = effects.lock()) PaneEffects::handTo(*pane, held);
            if (commandLibrary) LibraryAbbreviationExpander::install(*pane, commandLibrary);
            LineEditingKeys::install(*pane);
            installPaneHovers(*pane);
            GhostTextPrediction::install(*pane, ranker,
                                         localModel ? localModel->controller() : nullptr);
            installProductionPasteGuard(*pane, pastePresenter);
            return pane;
        });
}

}  // namespace Ombry
