// Entering and leaving arrange mode: the tab closes its find bar, zoom and undo banner, lays its
// panes out with arrange-mode chrome, puts the overlay on top with a fade and hooks its layout
// and metadata callbacks so the overlay follows every change.
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/DisplayAccessibility.h"
#include "app/arrange/LayoutCardView.h"
#include "app/tabs/LayoutUndoBanner.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

namespace Ombry {

// Looks at direct children only, so an overlay that endArrangeMode() has detached is no longer
// found, even while its deletion is still pending.
ArrangeModeView* TabContentView::arrangeModeView() const {
    return findChild<ArrangeModeView*>(QString(), Qt::FindDirectChildrenOnly);
}

void TabContentView::toggleArrangeMode() {
    if (isArranging) {
        if (ArrangeModeView* overlay = arrangeModeView()) overlay->finish(true);
        return;
    }
    installArrangeAccessibility();
    if (findBar()) closeFindBar(false);
    model_.leaveZoom();
    if (undoBanner_) undoBanner_->dismiss();
    undoBanner_ = nullptr;
    // Set ahead of the chrome refresh and layout, so whatever they call already sees the mode as
    // running.
    isArranging = true;
    refreshPaneChrome();
    layoutPanes();
    auto* overlay = new ArrangeModeView(this);
    auto* fade = new QGraphicsOpacityEffect(overlay);
    // Transparent before show(), so the overlay never flashes at full opacity; the animation sets
    // no start value and so fades from this 0 to 1.
    fade->setOpacity(0);
    overlay->setGraphicsEffect(fade);
    overlay->raise();
    overlay->show();
    if (window()) overlay->setFocus(Qt::OtherFocusReason);
    overlay->startThumbnails();
    auto* animation = new QPropertyAnimation(fade, "opacity", overlay);
    animation->setDuration(DisplayAccessibility::current().reduceMotion
                               ? ArrangeModeView::reducedFadeMs
                               : ArrangeModeView::fadeMs);
    animation->setEndValue(1.0);
    // The effect renders the overlay offscreen; it goes once the fade is over.
    QObject::connect(animation, &QPropertyAnimation::finished, overlay,
                     [overlay] { overlay->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);

    // Saved before the wrappers below go in; saved afterwards, leaving the mode would put the
    // wrappers back and each new round would nest another.
    overlay->restoreLayoutChange = onLayoutChange;
    overlay->restoreMetadataChange = onPaneMetadataChange;
    QPointer<ArrangeModeView> weak(overlay);
    // The capture copies the old callback before the assignment replaces it, so previous is not
    // the wrapper itself. The weak pointer turns null if the overlay is deleted first.
    onLayoutChange = [weak, previous = onLayoutChange] {
        if (previous) previous();
        if (weak) weak->reload();
    };
    onPaneMetadataChange = [weak, previous = onPaneMetadataChange](PaneView* pane) {
        if (previous) previous(pane);
        if (weak)
            if (LayoutCardView* card = weak->card(pane)) card->refresh();
    };
    announceForAccessibility(QStringLiteral("Arrange mode. ") + paneCountPhrase() +
                                 QStringLiteral(" Arrows select, Space grabs, Return finishes, "
                                                "Escape cancels. Shells keep running."),
                             this);
}

void TabContentView::endArrangeMode(PaneView* focusing) {
    ArrangeModeView* overlay = arrangeModeView();
    if (!overlay) return;
    isArranging = false;
    // Puts back the callbacks from entry, before the refresh below, so a callback assigned to the
    // tab during the mode is dropped.
    onLayoutChange = overlay->restoreLayoutChange;
    onPaneMetadataChange = overlay->restoreMetadataChange;
    overlay->hide();
    // Detached at once but deleted from the event loop, so overlay code still on the call stack
    // can return.
    overlay->setParent(nullptr);
    overlay->deleteLater();
    refreshPaneChrome();
    layoutPanes();
    // Comes after the final layout; null leaves the focus as it is.
    if (focusing) focus(focusing, true);
}

}  // namespace Ombry
