// The plain text of the output of the command block before the current prompt, when its typed
// command is exactly the given one; none when the engine gives no text for it (alternate screen,
// too long, excluded from capture, another command).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace TermSession {

class TerminalSurfaceSession;

std::optional<std::string> lastCommandOutput(const TerminalSurfaceSession& session,
                                             std::string_view command);

}  // namespace TermSession
