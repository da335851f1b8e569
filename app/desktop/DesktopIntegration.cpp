// The pane hooks of the attention center and the agent hub.
#include "app/desktop/DesktopIntegration.h"

#include "app/attention/AttentionCenter.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/pane/PaneEffects.h"
#include "app/pane/PaneView.h"

namespace Ombry {

void installDesktopIntegration(PaneEffects& effects) {
    // A hook another feature set first keeps running before ours.
    effects.commandFinished = [earlier = effects.commandFinished](
                                  PaneView& pane, const TermSession::CommandLog::Entry& entry) {
        if (earlier) earlier(pane, entry);
        AttentionCenter::shared().commandDidFinish(entry, pane);
    };
    effects.notification = [earlier = effects.notification](
                               PaneView& pane, const std::string& title, const std::string& body) {
        if (earlier) earlier(pane, title, body);
        AgentHub::shared().noteNotification(title, body, pane);
        if (!pane.isPrivate()) PaneAttention::shared().flag(&pane);
        AttentionCenter::shared().notify(
            OmbryLibrary::NotificationPrivacy::ProgramNotification{title, body}, pane);
    };
    effects.paneTurnedPrivate = [earlier = effects.paneTurnedPrivate](PaneView& pane) {
        if (earlier) earlier(pane);
        AgentHub::shared().board().removeStatus(PaneAttention::paneID(pane));
    };
}

}  // namespace Ombry
