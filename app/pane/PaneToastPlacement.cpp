// The toast's place.
#include "app/pane/PaneToastPlacement.h"

#include <algorithm>

namespace Ombry::PaneToastPlacement {

// Picks the toast's corner: pane height 400 and toast height 30 give top 362, used while
// cursorBottom is at most 354.
QPoint place(QSize toast, QSize pane, int cursorBottom, int headerBottom) {
    const int bottomTop = pane.height() - margin - toast.height();
    if (bottomTop >= cursorBottom + margin) return {margin, bottomTop};
    return {margin, std::max(0, headerBottom) + margin};
}

}  // namespace Ombry::PaneToastPlacement
