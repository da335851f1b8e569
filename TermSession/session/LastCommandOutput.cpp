// The engine's last command output, for the application's one check of shareable output.
#include "TermSession/session/LastCommandOutput.h"

#include "TermEngine/engine/TerminalEngine.h"
#include "TermSession/session/TerminalSurfaceSession.h"

namespace TermSession {

std::optional<std::string> lastCommandOutput(const TerminalSurfaceSession& session,
                                             std::string_view command) {
    return session.engine()->outputText().lastCommandOutput(command);
}

}  // namespace TermSession
