/*
 * Holds the on/off flag and its flip count under one lock, so a reader gets a matching pair.
 */
#include "app/session/TerminalMCPSecureState.h"

#include "platform/defaults/UserDefaults.h"

namespace Ombry {

std::shared_ptr<TerminalMCPSecureState> TerminalMCPSecureState::seededFrom(
    const OmbryDefaults::UserDefaults& defaults) {
    return std::make_shared<TerminalMCPSecureState>(
        defaults.boolean("secureKeyboardEntry").value_or(false));
}

TerminalMCPSecureState::Stamp TerminalMCPSecureState::current() const {
    return stamp_.withLock([](Stamp& stamp) { return stamp; });
}

void TerminalMCPSecureState::update(bool enabled) {
    stamp_.withLock([enabled](Stamp& stamp) {
        // Repeating a value must not raise the generation. Off, on, off ends at generation 2 and
        // so differs from the stamp taken at 0.
        if (stamp.enabled == enabled) return;
        stamp.enabled = enabled;
        ++stamp.generation;
    });
}

}  // namespace Ombry
