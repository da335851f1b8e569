// A tab's layout history: recorded changes, undo and redo, restoring a snapshot (pulling panes
// back from other tabs, ending idle panes a change made), and the announcement with its banner.
#include <QApplication>
#include <QLocale>
#include <algorithm>

#include "app/attention/AttentionServices.h"
#include "app/attention/DockProgress.h"
#include "app/menu/MenuModel.h"
#include "app/tabs/LayoutUndoBanner.h"
#include "app/tabs/PaneInputWitness.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using TermMux::SplitDirection;

namespace Ombry {
namespace {

// Runs a change to the split tree as one undoable step and moves back and forth between steps.
// performLayoutChange records the shape from before the change; undo and redo get a shape from the
// model, turn it into views and pass it to restoreLayout, which fits the tab's real panes to it.
// templateSpawned_ notes, by history depth, the panes a step created, so that undoing the step may
// end them. Successful steps finish in announceLayoutChange, whose banner can itself start an
// undo.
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

QString TabContentView::paneCountPhrase() const {
    const auto count = qlonglong(panes().size());
    // Only a count of exactly 1 takes the singular; the number is written in the user's locale.
    return localizedTitle("TerminalReading", count == 1 ? "%@ pane." : "%@ panes.")
        .replace(QStringLiteral("%@"), QLocale().toString(count));
}

bool TabContentView::performLayoutChange(const QString& summary,
                                         const std::vector<PaneView*>& spawned,
                                         const std::function<bool(TabContentView&)>& change) {
    const auto before = model_->tree().shape();
    // The shape is taken before the change runs. A change that returns false is not recorded, so
    // it must have left the tree alone.
    if (!change(*this)) {
        QApplication::beep();
        return false;
    }
    model_->recordLayoutChange(before);
    // Keyed by the history's depth, which keeps counting past its limit; steps that fell off the
    // undo stack or were replaced by this one keep no panes to end.
    const auto depth = std::size_t(model_->history().depth());
    templateSpawned_.erase(templateSpawned_.lower_bound(depth), templateSpawned_.end());
    // With a depth of 5 and three steps on the undo stack, the first erase drops keys from 5 up
    // and this one drops keys up to 2. Keys 3 and 4 remain, and 5 is free for this step.
    templateSpawned_.erase(
        templateSpawned_.begin(),
        templateSpawned_.upper_bound(depth - model_->history().undoStack().size()));
    // Guarded pointers let panes of this step be closed in the meantime; undo skips the ones that
    // are gone.
    if (!spawned.empty())
        templateSpawned_[depth] = std::vector<QPointer<PaneView>>(spawned.begin(), spawned.end());
    layoutPanes();
    refreshPaneChrome();
    announceLayoutChange(summary, true);
    return true;
}

bool TabContentView::undoLayoutChange() {
    // Read before the undo, because the panes were filed under the depth the history had right
    // after the step was recorded.
    const auto depth = std::size_t(model_->history().depth());
    auto restored = model_->undoLayoutChange();
    if (!restored) {
        QApplication::beep();
        return false;
    }
    std::vector<PaneView*> terminating;
    if (auto found = templateSpawned_.find(depth); found != templateSpawned_.end()) {
        for (const auto& pane : found->second)
            if (pane) terminating.push_back(pane);
        // The entry serves once. Redo files no new one, so undoing the same step again ends no
        // pane.
        templateSpawned_.erase(found);
    }
    restoreLayout(viewsOf(*restored), terminating);
    announceLayoutChange(QStringLiteral("Layout change undone. ") + paneCountPhrase(), false);
    return true;
}

bool TabContentView::redoLayoutChange() {
    auto restored = model_->redoLayoutChange();
    if (!restored) {
        QApplication::beep();
        return false;
    }
    // Nothing may end on redo: a pane missing from the redone shape is put back into the tree by
    // restoreLayout.
    restoreLayout(viewsOf(*restored), {});
    announceLayoutChange(QStringLiteral("Layout change redone. ") + paneCountPhrase(), false);
    return true;
}

TabContentView::LayoutSnapshot TabContentView::viewsOf(
    const Model::History::Snapshot& shape) const {
    return shape.map([this](TermMux::WorkspacePane* pane) { return findView(pane); });
}

// A pane can come back from this tab or from another one, but not if it has no tab or is bound to
// an editor split elsewhere, since detachPane would refuse to release it.
bool TabContentView::canRestore(PaneView* pane) const {
    if (!pane) return false;
    QWidget* home = pane->parentWidget();
    if (home == this) return true;
    auto* other = qobject_cast<TabContentView*>(home);
    return other && !other->isBoundToEditorSplit(pane);
}

// The order matters: panes are pulled from other tabs, leftovers are noted, the tree is replaced,
// newcomers are placed, and only then are the leftovers ended or put back.
void TabContentView::restoreLayout(const LayoutSnapshot& snapshot,
                                   const std::vector<PaneView*>& terminating) {
    auto kept = snapshot.compactMap([this](PaneView* pane) -> std::optional<PaneView*> {
        if (!canRestore(pane)) return std::nullopt;
        return pane;
    });
    // With no restorable pane in the snapshot, the tab keeps its present tree.
    if (!kept) return;
    const std::vector<PaneView*> wanted = kept->leaves();
    // Panes leave their old tab before the new tree takes them, so that none sits in two trees.
    // Even another tab's last pane may be taken.
    for (PaneView* pane : wanted)
        if (auto* other = qobject_cast<TabContentView*>(pane->parentWidget());
            other && other != this)
            other->detachPane(pane, true);
    // Collected while the old tree is still in place; after replaceRoot these panes could no
    // longer be found through it.
    std::vector<PaneView*> leftOver;
    for (PaneView* pane : panes())
        if (std::find(wanted.begin(), wanted.end(), pane) == wanted.end()) leftOver.push_back(pane);
    model_->tree().replaceRoot(
        kept->map([](PaneView* pane) -> TermMux::WorkspacePane* { return &pane->model(); }));
    for (PaneView* pane : wanted)
        if (pane->parentWidget() != this) placeNewPane(pane);
    for (PaneView* pane : leftOver) {
        const bool mayEnd =
            std::find(terminating.begin(), terminating.end(), pane) != terminating.end();
        // Ending needs both conditions: the undone step made the pane, and its shell is still
        // idle.
        if (mayEnd && isIdleShell(pane)) {
            if (const auto* services = attention()) services->progress.remove(pane);
            removeChrome(pane);
            model_->releaseFocus(&pane->model());
            endPane(pane);  // its program ends
            pane->hide();
            pane->setParent(nullptr);
            pane->deleteLater();
            continue;
        }
        // A pane that may not end goes below the tree's last pane, so its session is not lost just
        // because the snapshot lacks it.
        model_->tree().insert(&pane->model(), model_->tree().panes().back(), SplitDirection::down);
    }
    model_->leaveZoom();
    layoutPanes();
    refreshPaneChrome();
    // The focused pane may have ended above; the first pane then takes the focus.
    PaneView* current = focused();
    PaneView* next =
        current && current->parentWidget() == this && contains(current) ? current : panes().front();
    model_->focus(&next->model());
    focus(next, isKeyWindow());
}

LayoutUndoBanner* TabContentView::undoBanner() const {
    return undoBanner_;
}

void TabContentView::dismissUndoBanner() {
    if (undoBanner_) undoBanner_->dismiss();
    // Cleared at once, so the next announcement builds a new banner instead of reusing a dismissed
    // one.
    undoBanner_ = nullptr;
}

void TabContentView::announceLayoutChange(const QString& summary, bool showBanner) {
    announceForAccessibility(summary, this);
    if (onLayoutChange) onLayoutChange();
    // Undo and redo pass false here, so they also take down a banner left by an earlier change.
    if (!showBanner || isArranging) {
        dismissUndoBanner();
        return;
    }
    const QString message = QString::fromUtf8(layoutChangedMessage);
    // A banner still on display is reused, so quick changes in a row do not stack banners.
    if (undoBanner_ && undoBanner_->parentWidget() == this) {
        undoBanner_->setMessage(message);
    } else {
        auto* banner = new LayoutUndoBanner(message);
        QPointer<TabContentView> self(this);
        banner->onUndo = [self] {
            if (!self) return;
            self->dismissUndoBanner();
            self->undoLayoutChange();
        };
        banner->setParent(this);
        undoBanner_ = banner;
    }
    undoBanner_->raise();
    undoBanner_->show();
    positionUndoBanner();
}

void TabContentView::positionUndoBanner() {
    if (!undoBanner_ || undoBanner_->parentWidget() != this) return;
    const QSize size = undoBanner_->sizeHint();
    // Centred near the bottom edge: a 200 by 40 banner in an 800 by 600 tab lands at x 300, y 546.
    undoBanner_->setGeometry((width() - size.width()) / 2,
                             height() - size.height() - undoBannerBottomMargin, size.width(),
                             size.height());
    undoBanner_->raise();
}

}  // namespace Ombry
