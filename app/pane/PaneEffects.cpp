// A pane's weak reference to its effects (the set itself is declared in app/session).
#include "app/session/PaneEffects.h"

#include "app/pane/PaneView.h"

namespace Ombry {

std::shared_ptr<const PaneEffects> PaneEffects::of(const PaneView& pane) {
    return pane.effects.lock();
}

void PaneEffects::handTo(PaneView& pane, const std::shared_ptr<const PaneEffects>& effects) {
    pane.effects = effects;
}

}  // namespace Ombry
