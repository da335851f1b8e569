// The editor server's part of the session services.
#include "app/editor/EditorSessionServices.h"

#include "app/editor/EditorServer.h"

namespace Ombry {

const EditorSessionServices& EditorSessionServices::shared() {
    static const EditorSessionServices services;
    return services;
}

SessionServices::Environment EditorSessionServices::editorShellEnvironment(
    const Environment& environment) const {
    return EditorServer::shared().shellEnvironment(environment);
}

}  // namespace Ombry
