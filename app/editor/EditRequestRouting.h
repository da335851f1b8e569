// The editor server's request handler: pane actions to the pane attention, split requests to
// the split editor, every other request to the text editor window.
#pragma once

#include "app/editor/EditorServer.h"

namespace Ombry {

void routeEditRequest(const EditRequest& request, const EditorServer::Reply& reply);

}  // namespace Ombry
