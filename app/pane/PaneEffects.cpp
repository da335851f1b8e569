// A pane's weak reference to its effects (the set itself is declared in app/session), and the
// pane's answer to the features that see it as its controls.
#include "app/session/PaneEffects.h"

#include "app/pane/PaneView.h"

namespace Ombry {

std::shared_ptr<const PaneEffects> PaneEffects::of(const PaneView& pane) {
    return pane.effects.lock();
}

std::shared_ptr<const PaneEffects> PaneView::paneEffects() const {
    return PaneEffects::of(*this);
}

void PaneEffects::handTo(PaneView& pane, const std::shared_ptr<const PaneEffects>& effects) {
    pane.effects = effects;
}

PaneEffects::LayoutActions PaneEffects::layoutActionsOf(const PaneView* pane) {
    const auto effects = pane ? of(*pane) : nullptr;
    return effects ? effects->layoutActions : LayoutActions{};
}

}  // namespace Ombry
