// Entering and leaving arrange mode: the tab closes its find bar, zoom and undo banner, lays its
// panes out with arrange-mode chrome, the overlay goes on top with a fade and hooks the tab's
// layout and metadata callbacks so it follows every change.
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/LayoutCardView.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

namespace Ombry {

ArrangeModeView* ArrangeModeView::of(const TabContentView& tab) {
    return tab.findChild<ArrangeModeView*>(QString(), Qt::FindDirectChildrenOnly);
}

void ArrangeModeView::toggle(TabContentView& tab, DisplayAccessibility accessibility) {
    if (tab.isArranging) {
        if (ArrangeModeView* overlay = of(tab)) overlay->finish(true);
        return;
    }
    installArrangeAccessibility();
    if (tab.findBar()) tab.closeFindBar(false);
    tab.model().leaveZoom();
    tab.layoutChanges().dismissUndoBanner();
    tab.isArranging = true;
    tab.refreshPaneChrome();
    tab.layoutPanes();
    auto* overlay = new ArrangeModeView(&tab, accessibility);
    tab.arrangeOverlay = overlay;
    auto* fade = new QGraphicsOpacityEffect(overlay);
    fade->setOpacity(0);
    overlay->setGraphicsEffect(fade);
    overlay->raise();
    overlay->show();
    if (tab.window()) overlay->setFocus(Qt::OtherFocusReason);
    overlay->startThumbnails();
    auto* animation = new QPropertyAnimation(fade, "opacity", overlay);
    animation->setDuration(accessibility.reduceMotion ? reducedFadeMs : fadeMs);
    animation->setEndValue(1.0);
    // The effect renders the overlay offscreen; it goes once the fade is over.
    QObject::connect(animation, &QPropertyAnimation::finished, overlay,
                     [overlay] { overlay->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);

    overlay->restoreLayoutChange = tab.onLayoutChange;
    overlay->restoreMetadataChange = tab.onPaneMetadataChange;
    QPointer<ArrangeModeView> weak(overlay);
    tab.onLayoutChange = [weak, previous = tab.onLayoutChange] {
        if (previous) previous();
        if (weak) weak->reload();
    };
    tab.onPaneMetadataChange = [weak, previous = tab.onPaneMetadataChange](PaneView* pane) {
        if (previous) previous(pane);
        if (weak)
            if (LayoutCardView* card = weak->card(pane)) card->refresh();
    };
    announceForAccessibility(QStringLiteral("Arrange mode. ") + tab.paneCountPhrase() +
                                 QStringLiteral(" Arrows select, Space grabs, Return finishes, "
                                                "Escape cancels. Shells keep running."),
                             &tab);
}

void ArrangeModeView::end(TabContentView& tab, PaneView* focusing) {
    ArrangeModeView* overlay = of(tab);
    if (!overlay) return;
    tab.isArranging = false;
    tab.arrangeOverlay = nullptr;
    tab.onLayoutChange = overlay->restoreLayoutChange;
    tab.onPaneMetadataChange = overlay->restoreMetadataChange;
    overlay->hide();
    overlay->setParent(nullptr);
    overlay->deleteLater();
    tab.refreshPaneChrome();
    tab.layoutPanes();
    if (focusing) tab.focus(focusing, true);
}

}  // namespace Ombry
