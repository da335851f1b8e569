// A tab's layout history as the user meets it: the announcement of a recorded change with its
// banner, and undo and redo through the workspace.
#include "app/tabs/TabLayoutChanges.h"

#include <QApplication>

#include "app/tabs/LayoutUndoBanner.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"


namespace Ombry {
namespace {

constexpr int undoBannerBottomMargin = 14;
const char* const layoutChangedMessage = "Layout changed";

}  // namespace

TabLayoutChanges::TabLayoutChanges(TabContentView& tab) : tab_(tab) {}

bool TabLayoutChanges::recorded(bool changed, const QString& summary) {
    if (!changed) {
        QApplication::beep();
        return false;
    }
    announce(summary, true);
    return true;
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
    TermMux::Workspace* workspace = tab_.workspace();
    const bool done = workspace && (undoing ? workspace->undo(tab_.model())
                                            : workspace->redo(tab_.model()));
    tab_.services().dropParkedViews();
    if (!done) {
        QApplication::beep();
        return false;
    }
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
