// The editor server's request handler: pane actions to the pane attention it is handed, split
// requests to the split editor below one of the open panes, every other request to a text editor
// window of the editor windows it is handed, itself handed the services.
#pragma once

#include "app/editor/EditorServer.h"
#include "app/editor/EditorWindowServices.h"

namespace Ombry {

class EditorWindows;
class OpenPanes;
class PaneAttention;

void routeEditRequest(const EditRequest& request, const EditorServer::Reply& reply,
                      EditorWindows& editors, const EditorWindowServices& services,
                      PaneAttention& attention, const OpenPanes& panes);

}  // namespace Ombry
