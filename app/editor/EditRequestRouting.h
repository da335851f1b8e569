// The editor server's request handler: pane actions to the pane attention, split requests to
// the split editor, every other request to the text editor window (commit messages spell
// checked with the spelling's checker; none: not spell checked).
#pragma once

#include "app/editor/EditorServer.h"

namespace Ombry {

class EditorSpelling;

void routeEditRequest(const EditRequest& request, const EditorServer::Reply& reply,
                      EditorSpelling* spelling);

}  // namespace Ombry
