// The copies broadcast input makes of a key typed in one pane: each other pane's session gets the
// key as if typed there (typeInto does the typing). While the source's program reads with echo
// off (a password prompt; a source that cannot tell counts as one), the copies go only to
// sessions known to read with echo off too, so a password never reaches a prompt that echoes it
// or keeps it in history.
#pragma once

#include <functional>
#include <vector>

#include "TermSession/session/TerminalSurfaceSession.h"

namespace TermMux {

struct BroadcastFanout {
    using Typing = std::function<void(const TermSession::TerminalSurfaceSession& target)>;
    // `source` may be null (its pane is gone): then it counts as hidden. Answers the copies sent.
    static std::size_t deliver(const TermSession::TerminalSurfaceSession* source,
                               const std::vector<TermSession::TerminalSurfaceSession*>& targets,
                               const Typing& typeInto);
};

}  // namespace TermMux
