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

// Only a pane of the tab's own tree: a pane on its way to another tab is not restarted here.
PaneTab* PaneView::holdingTab() const {
    PaneTab* tab = PaneTab::of(*this);
    return tab && tab->contains(this) ? tab : nullptr;
}

PaneControls* PaneView::restartInTab() {
    PaneTab* tab = holdingTab();
    return tab ? tab->restartPane(this, nullptr) : nullptr;
}

void PaneView::showExitBannerInTab(std::int32_t status) {
    if (PaneTab* tab = holdingTab()) tab->showExitBanner(this, status);
}

bool PaneView::splitRemotePane(const OmbryLibrary::SSHTarget& target) {
    PaneTab* tab = PaneTab::of(*this);
    return tab && tab->splitRemotePane(target);
}

void PaneView::hostTintChanged() {
    if (PaneTab* tab = PaneTab::of(*this)) tab->paneHostTintChanged();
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
