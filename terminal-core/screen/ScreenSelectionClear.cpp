/*
 * Untracks both tracked ends in the page list while the selection still holds them, then drops it
 * and raises the render bit.
 */
#include "screen/ScreenSelectionClear.h"

namespace zaririrovi {

void clearSelection(Screen& screen) noexcept {
    if (!screen.selection) {
        return;
    }
    for (const SelectionEnd* end : {&screen.selection->start, &screen.selection->end}) {
        if (end->tracked != nullptr) {
            screen.pages().untrackPin(const_cast<Pin*>(end->tracked));
        }
    }
    screen.selection.reset();
    screen.renderDirty |= selectionChangedBit;
}

}  // namespace zaririrovi
