// The pane hooks of the attention center and the agent hub.
#include "app/desktop/DesktopIntegration.h"

#include "app/attention/AttentionCenter.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"

namespace Ombry {

// Wraps three pane hooks so that each first runs the hook it found and then serves the attention
// center, the pane flags and the agent board. Calling it twice on the same effects would chain the
// hooks and handle each event twice.
void installDesktopIntegration(PaneEffects& effects,
                               std::weak_ptr<const AttentionServices> services) {
    // The capture copies the present hook before the assignment replaces it; this is what keeps
    // the earlier one callable.
    effects.commandFinished = [earlier = effects.commandFinished, services](
                                  PaneView& pane, const TermSession::CommandLog::Entry& entry) {
        if (earlier) earlier(pane, entry);
        if (const auto live = services.lock()) live->center.commandDidFinish(entry, pane);
    };
    effects.notification = [earlier = effects.notification, services](
                               PaneView& pane, const std::string& title, const std::string& body) {
        if (earlier) earlier(pane, title, body);
        // The lock holds the services for the whole call, so they cannot go away between the three
        // steps below.
        const auto live = services.lock();
        if (!live) return;
        live->agents.noteNotification(title, body, pane);
        if (!pane.isPrivate()) live->panes.flag(&pane);
        live->center.notify(OmbryLibrary::NotificationPrivacy::ProgramNotification{title, body},
                            pane);
    };
    effects.paneTurnedPrivate = [earlier = effects.paneTurnedPrivate,
                                 services](PaneControls& pane) {
        if (earlier) earlier(pane);
        // The hub takes no events from private panes, so a status left here would never be updated
        // again and would keep showing what the pane did before.
        if (const auto live = services.lock())
            live->agents.board().removeStatus(PaneAttention::paneID(pane));
    };
}

}  // namespace Ombry
