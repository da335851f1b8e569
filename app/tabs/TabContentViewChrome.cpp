// A tab's pane chrome: which pane has a title bar or a grab handle, where it sits and what
// frame it leaves for the pane, the refresh of the bars' content, the one-second timer of
// running commands, and the chrome's gestures (menu, drag start, double click).
#include <QMenu>
#include <QTimer>

#include "app/menu/MenuModel.h"
#include "app/pane/PaneGrabHandle.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneTitleBar.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {
namespace {

// Gives panes a title bar or a grab handle and keeps both in maps keyed by pane, making them on
// demand. chromeFrame decides between the two and returns the frame left for the pane, so a switch
// of mode or pane count takes effect when frames are worked out again. refreshTitleBar updates one
// pane and refreshPaneChrome the whole tab; both call updateChromeTimer, which creates or drops
// the timer. Gestures come back through callbacks that hold a guarded pointer to the tab and act
// only on a pane the tab still contains.
constexpr int chromeTimerMilliseconds = 1000;

}  // namespace

// One starter for all tabs, returned by reference so that other code can set it. It is empty until
// then, so the drag callbacks test it before calling.
std::function<void(TabContentView&, PaneView&)>& TabContentView::paneDragStarter() {
    static std::function<void(TabContentView&, PaneView&)> starter;
    return starter;
}

std::function<void(QMenu*, QPoint)>& TabContentView::menuPresenter() {
    static std::function<void(QMenu*, QPoint)> presenter = [](QMenu* menu, QPoint at) {
        // popup returns at once, while the menu is still open, so the menu has to delete itself
        // when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    };
    return presenter;
}

bool TabContentView::showsTitleBars() const {
    switch (PaneTitleBar::visibilityMode()) {
        case PaneTitleBar::VisibilityMode::always:
            return true;
        case PaneTitleBar::VisibilityMode::never:
            return false;
        case PaneTitleBar::VisibilityMode::automatic:
            return panes().size() >= 2;
    }
    return false;
}

// Null means either no entry or an entry whose bar has already been destroyed; callers handle both
// the same way.
PaneTitleBar* TabContentView::titleBar(PaneView* pane) const {
    const auto found = titleBars_.find(pane);
    return found == titleBars_.end() ? nullptr : found->second.data();
}

PaneGrabHandle* TabContentView::grabHandle(PaneView* pane) const {
    const auto found = grabHandles_.find(pane);
    return found == grabHandles_.end() ? nullptr : found->second.data();
}

// A title bar takes its height off the top of the frame; a grab handle lies over the pane, which
// then keeps the whole frame. A pane has at most one of the two, so each branch first drops the
// other kind.
QRect TabContentView::chromeFrame(PaneView* pane, QRect frame) {
    if (showsTitleBars()) {
        // extract takes the entry out of the map at once, so no later lookup finds a handle that
        // is waiting for deletion. deleteLater matters because a gesture on the widget itself can
        // lead here.
        if (auto found = grabHandles_.extract(pane); !found.empty() && found.mapped())
            found.mapped()->deleteLater();
        PaneTitleBar* bar = titleBar(pane);
        if (!bar) bar = makeTitleBar(pane);
        bar->setGeometry(frame.x(), frame.y(), frame.width(), PaneTitleBar::barHeight);
        bar->show();
        bar->raise();
        // A frame shorter than the bar leaves the pane a height of 0, not a negative one.
        return QRect(frame.x(), frame.y() + PaneTitleBar::barHeight, frame.width(),
                     std::max(0, frame.height() - PaneTitleBar::barHeight));
    }
    if (auto found = titleBars_.extract(pane); !found.empty() && found.mapped())
        found.mapped()->deleteLater();
    if (panes().size() > 1 || zoomed()) {
        PaneGrabHandle* handle = grabHandle(pane);
        if (!handle) handle = makeGrabHandle(pane);
        // The handle shares the top strip with the pane, so it must be raised above it to receive
        // the mouse.
        handle->setGeometry(frame.x(), frame.y(), frame.width(), PaneGrabHandle::handleHeight);
        handle->show();
        handle->raise();
    } else if (auto found = grabHandles_.extract(pane); !found.empty() && found.mapped()) {
        found.mapped()->deleteLater();
    }
    return frame;
}

// The tab becomes the bar's parent and so its owner. The bar is filled once here, so it has
// content before the next refresh; chromeFrame places and shows it.
PaneTitleBar* TabContentView::makeTitleBar(PaneView* pane) {
    auto* bar = new PaneTitleBar(pane);
    bar->setParent(this);
    bar->setActive(pane == focused());
    QPointer<TabContentView> self(this);
    bar->onMenu = [self](PaneView* p, QWidget* anchor, std::optional<QPoint> at) {
        if (self) self->showPaneMenu(p, anchor, at);
    };
    bar->onDragStart = [self](PaneView* p, QPoint) {
        if (self && paneDragStarter() && self->contains(p) && self->window()->isWindow())
            paneDragStarter()(*self, *p);
    };
    bar->onDoubleClick = [self](PaneView* p) {
        if (self) self->toggleZoomFromChrome(p);
    };
    bar->apply(pane->titleInfo(PaneView::Clock::now()));
    titleBars_[pane] = bar;
    return bar;
}

PaneGrabHandle* TabContentView::makeGrabHandle(PaneView* pane) {
    auto* handle = new PaneGrabHandle(pane);
    handle->setParent(this);
    QPointer<TabContentView> self(this);
    handle->onDragStart = [self](PaneView* p, QPoint) {
        if (self && paneDragStarter() && self->contains(p)) paneDragStarter()(*self, *p);
    };
    handle->onDoubleClick = [self](PaneView* p) {
        if (self) self->toggleZoomFromChrome(p);
    };
    grabHandles_[pane] = handle;
    return handle;
}

void TabContentView::paneLeft(TermMux::WorkspacePane& pane) {
    // Chrome is keyed by the view but the caller names the model pane, so the view is looked up
    // before its entry is erased.
    if (PaneView* view = viewOf(&pane)) removeChrome(view);
    views_.erase(&pane);
}

void TabContentView::removeChrome(PaneView* pane) {
    if (auto found = titleBars_.extract(pane); !found.empty() && found.mapped()) {
        // deleteLater waits for the event loop, so without hide the chrome would stay on screen
        // until then.
        found.mapped()->hide();
        found.mapped()->deleteLater();
    }
    if (auto found = grabHandles_.extract(pane); !found.empty() && found.mapped()) {
        found.mapped()->hide();
        found.mapped()->deleteLater();
    }
}

void TabContentView::refreshPaneChrome() {
    const auto shown = panes();
    // removeChrome erases from the maps walked here, so the panes are collected first and removed
    // afterwards. A pane collected from both maps is harmless: the second removal finds nothing.
    std::vector<PaneView*> gone;
    for (const auto& [pane, bar] : titleBars_)
        if (!contains(pane)) gone.push_back(const_cast<PaneView*>(pane));
    for (const auto& [pane, handle] : grabHandles_)
        if (!contains(pane)) gone.push_back(const_cast<PaneView*>(pane));
    for (PaneView* pane : gone) removeChrome(pane);
    layoutPanes();
    tools_.refreshBroadcastIndicators();
    // One reading of the clock serves all bars, so their running times agree.
    const auto now = PaneView::Clock::now();
    for (PaneView* pane : shown) {
        if (PaneTitleBar* bar = titleBar(pane)) bar->apply(pane->titleInfo(now));
        if (onPaneMetadataChange) onPaneMetadataChange(pane);
    }
    updateChromeTimer();
}

void TabContentView::refreshTitleBar(PaneView* pane) {
    if (PaneTitleBar* bar = titleBar(pane)) bar->apply(pane->titleInfo(PaneView::Clock::now()));
    const auto shown = panes();
    // Stays empty for a pane that is not among the shown ones, and the accessible name then
    // carries no position.
    std::optional<QString> position;
    if (const auto found = std::find(shown.begin(), shown.end(), pane); found != shown.end()) {
        QString text = localizedTitle("TerminalReading", "pane %ld of %ld");
        // Each pass fills the first placeholder still left: for the third of four panes, 3 and
        // then 4 give "pane 3 of 4". A text without a placeholder is left as it is.
        for (const auto number : {std::size_t(found - shown.begin() + 1), shown.size()})
            if (const auto at = text.indexOf(QStringLiteral("%ld")); at >= 0)
                text.replace(at, 3, QString::number(number));
        position = text;
    }
    pane->setAccessibleName(pane->accessibilityLabel(position));
    updateChromeTimer();
    if (onPaneMetadataChange) onPaneMetadataChange(pane);
}

// The timer exists only while title bars are shown and some pane has a command under way. Call
// this after changing atPrompt or commandStartedAt, since both are read here.
void TabContentView::updateChromeTimer() {
    bool running = false;
    if (showsTitleBars())
        for (PaneView* pane : panes())
            if (!pane->model().atPrompt && pane->model().commandStartedAt) {
                running = true;
                break;
            }
    if (running) {
        // A timer that already runs is left alone; starting it again would put off its next tick.
        if (!chromeTimer_) {
            chromeTimer_ = new QTimer(this);
            chromeTimer_->setInterval(chromeTimerMilliseconds);
            // A coarse timer may fire early: a tick at 0.95 s and the next one late would show
            // "0s" and then "2s".
            chromeTimer_->setTimerType(Qt::PreciseTimer);
            connect(chromeTimer_, &QTimer::timeout, this, &TabContentView::chromeTick);
            chromeTimer_->start();
        }
        return;
    }
    if (chromeTimer_) {
        chromeTimer_->stop();
        // chromeTick calls this from the timer's own timeout signal, so the timer must not be
        // deleted on the spot.
        chromeTimer_->deleteLater();
        chromeTimer_ = nullptr;
    }
}

bool TabContentView::chromeTimerRunning() const {
    return chromeTimer_ && chromeTimer_->isActive();
}

void TabContentView::chromeTick() {
    const auto now = PaneView::Clock::now();
    for (PaneView* pane : panes())
        if (pane->model().commandStartedAt)
            if (PaneTitleBar* bar = titleBar(pane)) bar->apply(pane->titleInfo(now));
    // Lets the timer end itself when nothing runs any more or the bars have been turned off.
    updateChromeTimer();
}

void TabContentView::showPaneMenu(PaneView* pane, QWidget* anchor,
                                  std::optional<QPoint> globalPosition) {
    if (!contains(pane)) return;
    focus(pane, true);
    QMenu* menu = PaneMenu::menu(pane, this);
    // Without a given position the menu opens just below the anchor: for an anchor 20 pixels high,
    // bottom() is 19 and the menu starts at y 21.
    const QPoint at =
        globalPosition.value_or(anchor->mapToGlobal(QPoint(0, anchor->rect().bottom() + 2)));
    menuPresenter()(menu, at);
}

void TabContentView::toggleZoomFromChrome(PaneView* pane) {
    if (!contains(pane)) return;
    // toggleZoom takes no pane, so the double-clicked one is focused first.
    focus(pane, true);
    toggleZoom();
}

}  // namespace Ombry
