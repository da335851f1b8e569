// A tab's layout history as the user meets it: the announcement of a recorded change with its
// banner, and undo and redo through the workspace.
#include "app/tabs/TabLayoutChanges.h"

#include <QApplication>

#include "TermMux/workspace/Workspace.h"
#include "app/pane/PaneView.h"
#include "app/tabs/LayoutUndoBanner.h"
#include "app/tabs/TabAccessibility.h"
#include "app/tabs/TabPaneViews.h"
#include "app/tabs/TabServices.h"
#include "app/widgets/AccessibilityAnnouncer.h"

namespace Ombry {
namespace {

constexpr int undoBannerBottomMargin = 14;
const char* const layoutChangedMessage = "Layout changed";

}  // namespace

TabLayoutChanges::TabLayoutChanges(const TabPaneViews& panes, QWidget& surface,
                                   TabServices& services)
    : panes_(panes), surface_(surface), services_(services) {}

bool TabLayoutChanges::recorded(bool changed, const QString& summary) {
    if (!changed) {
        QApplication::beep();
        return false;
    }
    announce(summary, true);
    return true;
}

// Needs a model: the reference leads straight into the model's own record.
const TermMux::TabModel::SpawnedPanes& TabLayoutChanges::templateSpawned() const {
    return panes_.model()->spawnedByChange();
}

bool TabLayoutChanges::undo() {
    return putBack(true, QStringLiteral("Layout change undone. "));
}

bool TabLayoutChanges::redo() {
    return putBack(false, QStringLiteral("Layout change redone. "));
}

bool TabLayoutChanges::putBack(bool undoing, const QString& announcement) {
    TermMux::Workspace* workspace = panes_.workspace();
    TermMux::TabModel* model = panes_.model();
    // A tab without a workspace or model counts as having nothing to undo or redo.
    const bool done =
        workspace && model && (undoing ? workspace->undo(*model) : workspace->redo(*model));
    // Runs before the result is looked at, so parked views are dropped after a refused undo as
    // well.
    services_.dropParkedViews();
    if (!done) {
        QApplication::beep();
        return false;
    }
    // The panes are counted after the shape is back. Passing false takes down any banner, so no
    // undo offer for an earlier change stays on screen.
    announce(announcement + paneCountPhrase(panes_.panes().size()), false);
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
    announceForAccessibility(summary, &surface_);
    // The listener runs before bannerAllowed is asked, so the answer reflects any state the
    // listener has just changed.
    if (announced) announced();
    if (!showBanner || (bannerAllowed && !bannerAllowed())) {
        dismissUndoBanner();
        return;
    }
    const QString message = QString::fromUtf8(layoutChangedMessage);
    // A banner already on this surface is reused, so changes in quick succession don't stack
    // banners.
    if (undoBanner_ && undoBanner_->parentWidget() == &surface_) {
        undoBanner_->setMessage(message);
    } else {
        auto* banner = new LayoutUndoBanner(message);
        // The changes live as long as the surface the banner is drawn on.
        QPointer<QWidget> alive(&surface_);
        banner->onUndo = [this, alive] {
            if (!alive) return;
            // Dismissed first because a refused undo returns before announce and would leave the
            // banner standing.
            dismissUndoBanner();
            undo();
        };
        banner->setParent(&surface_);
        undoBanner_ = banner;
    }
    undoBanner_->raise();
    undoBanner_->show();
    positionUndoBanner();
}

void TabLayoutChanges::positionUndoBanner() {
    if (!undoBanner_ || undoBanner_->parentWidget() != &surface_) return;
    const QSize size = undoBanner_->sizeHint();
    // Centred across and held off the bottom edge: on a 1000 by 600 surface, a 300 by 40 banner
    // goes to 350, 546. The place depends on the surface's size, so it has to be worked out again
    // after a resize.
    undoBanner_->setGeometry((surface_.width() - size.width()) / 2,
                             surface_.height() - size.height() - undoBannerBottomMargin,
                             size.width(), size.height());
    undoBanner_->raise();
}

}  // namespace Ombry
