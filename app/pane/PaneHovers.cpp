// The fold peek and the command hover of a pane, the peek seeing each pointer move first.
#include "app/pane/PaneHovers.h"

#include <QPointer>

#include "app/ai/CommandHoverController.h"
#include "app/pane/FoldPeekController.h"
#include "app/pane/PaneView.h"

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
    return CommandHoverController::install(pane, std::move(deferTo));
}

}  // namespace Ombry
