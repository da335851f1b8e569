// What a pane asks of the tab that lays it out.
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"

namespace Ombry {

bool PaneView::isInTab() const {
    return PaneTab::of(*this) != nullptr;
}

bool PaneView::openEditorSplit(const std::string& path, const std::string& program,
                               std::function<void(std::int32_t status)> completion) {
    PaneTab* tab = PaneTab::of(*this);
    return tab && tab->openEditorSplit(this, path, program, std::move(completion));
}

bool PaneView::isFocusedInTab() const {
    const PaneTab* tab = PaneTab::of(*this);
    return tab && tab->contains(this) && tab->focused() == this;
}

std::uint64_t PaneView::tabFocusRevision() const {
    const PaneTab* tab = PaneTab::of(*this);
    return tab ? tab->focusRevision() : 0;
}

}  // namespace Ombry
