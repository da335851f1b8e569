// What a pane's session reports to its host: the session event, and on the event that completed a
// command, the command log's entry for it.
#pragma once

#include <optional>

#include "TermSession/session/CommandLog.h"
#include "TermSession/session/SessionEvent.h"

namespace TermMux {

struct PaneHostEvent {
    TermSession::Event event;
    std::optional<TermSession::CommandLog::Entry>
        completedCommand;  // on the event that completed it
};

}  // namespace TermMux
