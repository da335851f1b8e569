// A tab's layout history: recorded changes, undo and redo, restoring a snapshot (pulling panes
// back from other tabs for the model to put back), and the announcement with its banner.
#include "app/tabs/TabLayoutChanges.h"

#include <QApplication>
#include <algorithm>

#include "app/tabs/LayoutUndoBanner.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using TermMux::SplitDirection;

namespace Ombry {
namespace {

constexpr int undoBannerBottomMargin = 14;
const char* const layoutChangedMessage = "Layout changed";

}  // namespace

TabLayoutChanges::TabLayoutChanges(TabContentView& tab) : tab_(tab) {}

bool TabLayoutChanges::perform(const QString& summary,
                               const std::function<bool(TabContentView&)>& change) {
    auto& model = tab_.model();
    const auto before = model.tree().shape();
    if (!change(tab_)) {
        QApplication::beep();
        return false;
    }
    model.recordLayoutChange(before);
    recorded(summary);
    return true;
}

void TabLayoutChanges::recorded(const QString& summary) {
    tab_.layoutPanes();
    tab_.refreshPaneChrome();
    announce(summary, true);
}

const TermMux::TabModel::SpawnedPanes& TabLayoutChanges::templateSpawned() const {
    return tab_.model().spawnedByChange();
}

bool TabLayoutChanges::undo() {
    return putBack(true, QStringLiteral("Layout change undone. "));
}

bool TabLayoutChanges::redo() {
    return putBack(false, QStringLiteral("Layout change redone. "));
}

bool TabLayoutChanges::putBack(bool undoing, const QString& announcement) {
    // A pane of the shape another tab shows leaves it as a detached view for this tab.
    std::vector<PaneView*> arriving;
    const auto pull = [&](TermMux::WorkspacePane& pane) -> std::shared_ptr<TermMux::WorkspacePane> {
        PaneView* view = tab_.paneViews().findView(&pane);
        auto* other = view ? qobject_cast<TabContentView*>(view->parentWidget()) : nullptr;
        if (!other || other == &tab_ || !other->rearranger().detachPane(view, true)) return nullptr;
        arriving.push_back(view);
        return view->handOverModel();
    };
    auto& model = tab_.model();
    if (!(undoing ? model.undo(pull) : model.redo(pull))) {
        QApplication::beep();
        return false;
    }
    for (PaneView* pane : arriving) {
        tab_.takeView(pane, pane->model());
    }
    tab_.layoutPanes();
    tab_.refreshPaneChrome();
    PaneView* current = tab_.focused();
    PaneView* next = current && current->parentWidget() == &tab_ && tab_.contains(current)
                         ? current
                         : tab_.panes().front();
    model.focus(&next->model());
    tab_.focus(next, tab_.isKeyWindow());
    announce(announcement + tab_.paneCountPhrase(), false);
    return true;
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
