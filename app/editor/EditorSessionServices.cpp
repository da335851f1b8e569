// The editor server's part of the session services.
#include "app/editor/EditorSessionServices.h"

#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "app/editor/EditorServer.h"
#include "app/profile/AppDefaults.h"

namespace Ombry {

TermMux::SessionServices::Environment EditorSessionServices::editorShellEnvironment(
    const Environment& environment) const {
    return server_.shellEnvironment(environment);
}

// The setting is loaded on each call and not kept here, so a changed choice reaches the next shell
// without rebuilding these services.
void EditorSessionServices::applyAgentSocket(Environment& environment) const {
    OmbryLibrary::SSHAgentSetting::load(AppDefaults::shared()).applyAgentSocket(environment);
}

// Loaded separately from applyAgentSocket, so a change between the two calls can show in one
// alone.
bool EditorSessionServices::agentSourceIsCorsalis() const {
    return OmbryLibrary::SSHAgentSetting::load(AppDefaults::shared()).source ==
           OmbryLibrary::SSHAgentSetting::Source::corsalis;
}

}  // namespace Ombry
