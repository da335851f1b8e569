// A tab's layout history: recorded changes, undo and redo, restoring a snapshot (pulling panes
// back from other tabs, ending idle panes a change made), and the announcement with its banner.
#include "app/tabs/TabLayoutChanges.h"

#include <QApplication>
#include <algorithm>

#include "app/attention/AttentionServices.h"
#include "app/attention/DockProgress.h"
#include "app/tabs/LayoutUndoBanner.h"
#include "app/tabs/PaneInputWitness.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using TermMux::SplitDirection;

namespace Ombry {
namespace {

constexpr int undoBannerBottomMargin = 14;
const char* const layoutChangedMessage = "Layout changed";

// A pane a change made may end on undo only while nobody can have anything in it: its shell
// reports its commands, none has finished, nobody typed into it and no program runs in front.
bool isIdleShell(PaneView* pane) {
    const TermMux::PaneSession& session = pane->session();
    return session.isShellIntegrated() && !session.lastCommand() &&
           !PaneInputWitness::sawInput(pane) && session.shellOwnsTerminal();
}

}  // namespace

TabLayoutChanges::TabLayoutChanges(TabContentView& tab) : tab_(tab) {}

bool TabLayoutChanges::perform(const QString& summary, const std::vector<PaneView*>& spawned,
                               const std::function<bool(TabContentView&)>& change) {
    auto& model = tab_.model();
    const auto before = model.tree().shape();
    if (!change(tab_)) {
        QApplication::beep();
        return false;
    }
    model.recordLayoutChange(before);
    // Keyed by the history's depth, which keeps counting past its limit; steps that fell off the
    // undo stack or were replaced by this one keep no panes to end.
    const auto depth = std::size_t(model.history().depth());
    templateSpawned_.erase(templateSpawned_.lower_bound(depth), templateSpawned_.end());
    templateSpawned_.erase(templateSpawned_.begin(),
                           templateSpawned_.upper_bound(depth - model.history().undoStack().size()));
    if (!spawned.empty())
        templateSpawned_[depth] = std::vector<QPointer<PaneView>>(spawned.begin(), spawned.end());
    tab_.layoutPanes();
    tab_.refreshPaneChrome();
    announce(summary, true);
    return true;
}

bool TabLayoutChanges::undo() {
    const auto depth = std::size_t(tab_.model().history().depth());
    auto restored = tab_.model().undoLayoutChange();
    if (!restored) {
        QApplication::beep();
        return false;
    }
    std::vector<PaneView*> terminating;
    if (auto found = templateSpawned_.find(depth); found != templateSpawned_.end()) {
        for (const auto& pane : found->second)
            if (pane) terminating.push_back(pane);
        templateSpawned_.erase(found);
    }
    restore(viewsOf(*restored), terminating);
    announce(QStringLiteral("Layout change undone. ") + tab_.paneCountPhrase(), false);
    return true;
}

bool TabLayoutChanges::redo() {
    auto restored = tab_.model().redoLayoutChange();
    if (!restored) {
        QApplication::beep();
        return false;
    }
    restore(viewsOf(*restored), {});
    announce(QStringLiteral("Layout change redone. ") + tab_.paneCountPhrase(), false);
    return true;
}

TabLayoutChanges::Snapshot TabLayoutChanges::viewsOf(
    const TermMux::TabModel::History::Snapshot& shape) const {
    return shape.map(
        [this](TermMux::WorkspacePane* pane) { return tab_.paneViews().findView(pane); });
}

bool TabLayoutChanges::canRestore(PaneView* pane) const {
    if (!pane) return false;
    QWidget* home = pane->parentWidget();
    if (home == &tab_) return true;
    auto* other = qobject_cast<TabContentView*>(home);
    return other && !other->isBoundToEditorSplit(pane);
}

void TabLayoutChanges::restore(const Snapshot& snapshot,
                               const std::vector<PaneView*>& terminating) {
    auto kept = snapshot.compactMap([this](PaneView* pane) -> std::optional<PaneView*> {
        if (!canRestore(pane)) return std::nullopt;
        return pane;
    });
    if (!kept) return;
    const std::vector<PaneView*> wanted = kept->leaves();
    for (PaneView* pane : wanted)
        if (auto* other = qobject_cast<TabContentView*>(pane->parentWidget());
            other && other != &tab_)
            other->rearranger().detachPane(pane, true);
    auto& model = tab_.model();
    std::vector<PaneView*> leftOver;
    for (PaneView* pane : tab_.panes())
        if (std::find(wanted.begin(), wanted.end(), pane) == wanted.end()) leftOver.push_back(pane);
    model.tree().replaceRoot(
        kept->map([](PaneView* pane) -> TermMux::WorkspacePane* { return &pane->model(); }));
    for (PaneView* pane : wanted)
        if (pane->parentWidget() != &tab_) tab_.placeNewPane(pane);
    for (PaneView* pane : leftOver) {
        const bool mayEnd =
            std::find(terminating.begin(), terminating.end(), pane) != terminating.end();
        if (mayEnd && isIdleShell(pane)) {
            if (const auto* services = tab_.services().attention()) services->progress.remove(pane);
            tab_.removeChrome(pane);
            model.releaseFocus(&pane->model());
            tab_.endPane(pane);  // its program ends
            pane->hide();
            pane->setParent(nullptr);
            pane->deleteLater();
            continue;
        }
        model.tree().insert(&pane->model(), model.tree().panes().back(), SplitDirection::down);
    }
    model.leaveZoom();
    tab_.layoutPanes();
    tab_.refreshPaneChrome();
    PaneView* current = tab_.focused();
    PaneView* next = current && current->parentWidget() == &tab_ && tab_.contains(current)
                         ? current
                         : tab_.panes().front();
    model.focus(&next->model());
    tab_.focus(next, tab_.isKeyWindow());
}

LayoutUndoBanner* TabLayoutChanges::undoBanner() const {
    return undoBanner_;
}

void TabLayoutChanges::dismissUndoBanner() {
    if (undoBanner_) undoBanner_->dismiss();
    undoBanner_ = nullptr;
}

void TabLayoutChanges::announce(const QString& summary, bool showBanner) {
    announceForAccessibility(summary, &tab_);
    if (tab_.onLayoutChange) tab_.onLayoutChange();
    if (!showBanner || tab_.isArranging) {
        dismissUndoBanner();
        return;
    }
    const QString message = QString::fromUtf8(layoutChangedMessage);
    if (undoBanner_ && undoBanner_->parentWidget() == &tab_) {
        undoBanner_->setMessage(message);
    } else {
        auto* banner = new LayoutUndoBanner(message);
        QPointer<TabContentView> self(&tab_);
        banner->onUndo = [self] {
            if (!self) return;
            self->layoutChanges().dismissUndoBanner();
            self->layoutChanges().undo();
        };
        banner->setParent(&tab_);
        undoBanner_ = banner;
    }
    undoBanner_->raise();
    undoBanner_->show();
    positionUndoBanner();
}

void TabLayoutChanges::positionUndoBanner() {
    if (!undoBanner_ || undoBanner_->parentWidget() != &tab_) return;
    const QSize size = undoBanner_->sizeHint();
    undoBanner_->setGeometry((tab_.width() - size.width()) / 2,
                             tab_.height() - size.height() - undoBannerBottomMargin, size.width(),
                             size.height());
    undoBanner_->raise();
}

}  // namespace Ombry
