// Whether a pane's last output may be archived, and whether its tab may be archived and closed.
#include "TermView/view/TerminalSurfaceView.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/screenshot/PaneScreenshotMode.h"
#include "app/session/OmbrySession.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry::SessionArchiveActions {
namespace {

// Decides whether a pane's output may be archived, and whether its tab may also be closed
// afterwards, by a chain of refusals in which the first failing condition ends the check.
// canArchiveAndClose adds conditions on the window, the focus and the single pane, then ends in
// canArchiveOutput, so closing is never allowed where archiving is not. ReviewedClose::make runs
// that check and records the window, tab group, pane and input revision; isStillValid later
// compares the record with the present state and runs the whole check again.
bool secureKeyboardEntryOn() {
    return AppDefaults::shared().boolean("secureKeyboardEntry") == true;
}

}  // namespace

bool canArchiveOutput(PaneView& pane) {
    // The cast gives null when the pane has no parent or a parent that is not a tab, so a detached
    // pane is refused here.
    auto* tab = qobject_cast<TabContentView*>(pane.parentWidget());
    if (!tab || tab->focused() != &pane) return false;
    if (!WindowLayoutActions::windowOfTab(tab)) return false;
    if (pane.session().privacyState().stamp().isPrivate) return false;
    if (secureKeyboardEntryOn()) return false;
    if (pane.session().remote()) return false;
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    if (!session || session->remoteContext()->currentHost()) return false;
    if (session->isEditorPane()) return false;
    if (!pane.isAtEmptyLocalPrompt()) return false;
    auto* terminal = pane.surfaceSession();
    return terminal && terminal->isInputHidden() == false;
}

bool canArchiveAndClose(PaneView& pane, TerminalWindow& window) {
    TabContentView* tab = window.content();
    if (!tab || !window.isVisible() || !window.isKeyWindow() || window.isMiniaturized() ||
        window.attachedSheet())
        return false;
    // A window without a group, or a group that reports no selected window, passes; only another
    // selected window refuses.
    if (auto* group = window.tabGroup())
        if (auto* selected = group->selectedWindow(); selected && selected != &window) return false;
    if (!pane.surfaceHasFocus() || tab->focused() != &pane || pane.parentWidget() != tab)
        return false;
    const auto panes = tab->panes();
    // The tab must hold exactly this pane. With two panes the size is 2 and the check refuses even
    // if this one has the focus.
    if (panes.size() != 1 || panes.front() != &pane) return false;
    if (tab->broadcasts() || tab->isArranging || tab->hasEditorSplit(&pane)) return false;
    if (pane.screenshotMode().isOn()) return false;
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    if (!session || session->terminalMCPProposalToken()) return false;
    auto* view = qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
    if (view && view->hasComposition()) return false;
    return canArchiveOutput(pane);
}

std::shared_ptr<ReviewedClose> ReviewedClose::make(TerminalWindow& window, PaneView& pane) {
    if (!canArchiveAndClose(pane, window)) return nullptr;
    std::shared_ptr<ReviewedClose> closing(new ReviewedClose());
    closing->window_ = &window;
    closing->group_ = window.tabGroup();
    // Kept beside group_, because a null group_ alone could not tell a window that had no group
    // from one whose group has since gone.
    closing->hadGroup_ = window.tabGroup() != nullptr;
    closing->inputRevision_ = pane.userInputRevision();
    if (auto* session = dynamic_cast<OmbrySession*>(&pane.session()))
        closing->paneID_ = session->paneID();
    return closing;
}

TerminalWindow* ReviewedClose::window() const {
    return qobject_cast<TerminalWindow*>(window_.data());
}

bool ReviewedClose::isStillValid(PaneView& pane) const {
    TerminalWindow* current = window();
    if (!current || lostKey_) return false;
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    if (!session || session->paneID() != paneID_) return false;
    if (pane.userInputRevision() != inputRevision_) return false;
    // The stored group, compared by identity; a group that went away is no longer the same.
    QObject* group = current->tabGroup();
    // Recorded in group A: only A passes now. Recorded without a group: joining any group refuses.
    if (hadGroup_ ? (!group_ || group != group_.data()) : group != nullptr) return false;
    return canArchiveAndClose(pane, *current);
}

}  // namespace Ombry::SessionArchiveActions
