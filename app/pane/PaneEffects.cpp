// A pane's weak reference to its effects, kept as a property of the pane's widget.
#include "app/pane/PaneEffects.h"

#include <QVariant>

#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

using Held = std::weak_ptr<const PaneEffects>;
constexpr const char* property = "ombryPaneEffects";

}  // namespace

std::shared_ptr<const PaneEffects> PaneEffects::of(const PaneView& pane) {
    const QVariant held = pane.property(property);
    return held.metaType() == QMetaType::fromType<Held>() ? held.value<Held>().lock() : nullptr;
}

void PaneEffects::handTo(PaneView& pane, const std::shared_ptr<const PaneEffects>& effects) {
    pane.setProperty(property, QVariant::fromValue(Held(effects)));
}

}  // namespace Ombry
