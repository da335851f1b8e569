// The privacy shield: covering by phase alone.
#include "app/applock/PrivacyShieldModifier.h"

#include "app/applock/PrivacyCover.h"

namespace Ombry {

using VarekSecurity::AppLockScenePhase;

// Covers the content from the window's phase alone. The covering calls update at each phase event,
// and the constructor calls it once itself, so a window that starts hidden is covered without
// waiting for an event.
PrivacyShieldModifier::PrivacyShieldModifier(QWidget* window, QWidget* content,
                                             bool obscureWhenInactive, CoverBuilder cover)
    : QObject(window),
      obscureWhenInactive_(obscureWhenInactive),
      covering_(window, content,
                cover ? std::move(cover) : CoverBuilder([] { return new PrivacyCover(); }),
                [this] { update(); }) {
    update();
}

void PrivacyShieldModifier::update() {
    const auto phase = covering_.phase();
    // An active window is never covered; the flag matters only for the inactive phase.
    covering_.setCovered(phase == AppLockScenePhase::background ||
                         (phase == AppLockScenePhase::inactive && obscureWhenInactive_));
}

}  // namespace Ombry
