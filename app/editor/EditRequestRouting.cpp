// Routing an accepted editor request on the main thread.
#include "app/editor/EditRequestRouting.h"

#include "app/attention/PaneAttention.h"
#include "app/editor/SplitEditorController.h"
#include "app/editor/EditorWindows.h"

namespace Ombry {

// Exactly one of three handlers takes the request, tested in order: a request with an action goes
// to the pane attention even if its split flag is also set.
void routeEditRequest(const EditRequest& request, const EditorServer::Reply& reply,
                      EditorWindows& editors, const EditorWindowServices& services,
                      PaneAttention& attention, const OpenPanes& panes) {
    if (request.action) {
        attention.perform(
            {request.pane, *request.action},
            [reply](PaneAttention::Response response, const std::optional<std::string>& message) {
                reply(response == PaneAttention::Response::opened ? EditResponse::Result::opened
                                                                  : EditResponse::Result::refused,
                      message);
            });
        return;
    }
    // An unset split counts as false and falls through to the editor windows.
    if (request.split.value_or(false)) {
        SplitEditorController::routeSplitEditRequest(request, reply, panes);
        return;
    }
    editors.open(request, reply, services);
}

}  // namespace Ombry
