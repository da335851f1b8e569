// Broadcast input's copies of one key.
#include "TermMux/workspace/BroadcastFanout.h"

namespace TermMux {

std::size_t BroadcastFanout::deliver(
    const TermSession::TerminalSurfaceSession* source,
    const std::vector<TermSession::TerminalSurfaceSession*>& targets, const Typing& typeInto) {
    const bool sourceHidden = !source || source->isInputHidden().value_or(true);
    std::size_t sent = 0;
    for (auto* target : targets) {
        if (!target || target == source) continue;
        // An empty answer also differs from true, so a target that cannot tell is skipped. With a
        // hidden source and targets answering true, false and nothing, only the first gets the key
        // and the count is 1.
        if (sourceHidden && target->isInputHidden() != true) continue;
        typeInto(*target);
        ++sent;
    }
    return sent;
}

}  // namespace TermMux
