#include "app/session/TerminalMCPSecureState.h"

#include "app/profile/AppDefaults.h"
#include "common/Locked.h"

namespace Ombry {
namespace {

constexpr const char* secureKeyboardEntryKey = "secureKeyboardEntry";

OmbryCommon::Locked<TerminalMCPSecureState::Stamp>& box() {
    static OmbryCommon::Locked<TerminalMCPSecureState::Stamp> stamp(
        {AppDefaults::shared().boolean(secureKeyboardEntryKey).value_or(false), 0});
    return stamp;
}

}  // namespace

TerminalMCPSecureState::Stamp TerminalMCPSecureState::current() {
    return box().withLock([](Stamp& stamp) { return stamp; });
}

void TerminalMCPSecureState::update(bool enabled) {
    box().withLock([enabled](Stamp& stamp) {
        if (stamp.enabled == enabled) return;
        stamp.enabled = enabled;
        ++stamp.generation;
    });
}

}  // namespace Ombry
