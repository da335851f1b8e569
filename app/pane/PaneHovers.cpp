// The fold peek and the command hover of a pane, the peek seeing each pointer move first.
#include "app/pane/PaneHovers.h"

#include <QPointer>

#include "app/ai/CommandHoverController.h"
#include "app/pane/FoldPeekController.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"

namespace Ombry {

CommandHoverController* installPaneHovers(PaneView& pane) {
    QPointer<FoldPeekController> peek = FoldPeekController::install(pane);
    CommandHoverController::Peek deferTo;
    if (peek) {
        deferTo.hover = [peek](std::int64_t column, std::int64_t row, QPoint point) {
            return peek && peek->hover(column, row, point);
        };
        deferTo.hide = [peek] {
            if (peek) peek->hide();
        };
    }
    auto* hover = CommandHoverController::install(pane, std::move(deferTo));
    // The options panels of the pane's effects, asked at the click: the set may come later.
    if (hover && !hover->optionsPanels)
        hover->optionsPanels = [weak = QPointer<PaneView>(&pane)]() -> OptionsPanels* {
            const auto effects = weak ? PaneEffects::of(*weak) : nullptr;
            return effects && effects->optionsPanels ? effects->optionsPanels() : nullptr;
        };
    return hover;
}

}  // namespace Ombry
