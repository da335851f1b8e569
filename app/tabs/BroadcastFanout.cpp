// Broadcast input's copies of one key.
#include "app/tabs/BroadcastFanout.h"

#include "TermView/view/TerminalSurfaceView.h"

namespace Ombry {

// Sends one key to the other sessions of a broadcast and returns how many received it.
std::size_t BroadcastFanout::deliver(
    const TermSession::TerminalSurfaceSession* source,
    const std::vector<TermSession::TerminalSurfaceSession*>& targets,
    const TermEngine::KeyInput& key, const std::optional<std::string>& text) {
    // A missing source or an unknown state counts as hidden.
    const bool sourceHidden = !source || source->isInputHidden().value_or(true);
    std::size_t sent = 0;
    for (auto* target : targets) {
        if (!target || target == source) continue;
        // Hidden input goes just to targets known to hide theirs; an unknown state is skipped.
        if (sourceHidden && target->isInputHidden() != true) continue;
        TermView::TerminalSurfaceView::sendKeyInput(key, text, *target);
        ++sent;
    }
    return sent;
}

}  // namespace Ombry
