// A tab's pane chrome: which pane has a title bar or a grab handle, where it sits and what
// frame it leaves for the pane, the refresh of the bars' content, the one-second timer of
// running commands, and the chrome's gestures (menu, drag start, double click).
#include "app/tabs/PaneChrome.h"

#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "app/menu/MenuModel.h"
#include "app/pane/PaneGrabHandle.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneTitleBar.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TabPaneViews.h"

namespace Ombry {
namespace {

// Puts a title bar or grab handle on each pane's frame and turns its gestures into menus, drags
// and zoom. The tab's layout pass calls frameFor for a pane, which makes or drops the widget as
// needed and answers the rectangle left over. Both maps key weak pointers by pane, so a widget
// deleted elsewhere reads as null and is made again. Titles flow from each pane's titleInfo into
// its bar through refreshTitleBars, refreshTitleBar and tick, and all three call updateTimer,
// which starts or ends the timer behind tick.
constexpr int chromeTimerMilliseconds = 1000;

// popup() returns while the menu is still open, so the menu has to delete itself on close.
void popUp(QMenu* menu, QPoint at) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

}  // namespace

PaneChrome::PaneChrome(const TabPaneViews& panes, QWidget& surface)
    : menuPresenter(popUp), panes_(panes), surface_(surface) {}

bool PaneChrome::showsTitleBars() const {
    switch (PaneTitleBar::visibilityMode()) {
        case PaneTitleBar::VisibilityMode::always:
            return true;
        case PaneTitleBar::VisibilityMode::never:
            return false;
        case PaneTitleBar::VisibilityMode::automatic:
            // Panes hidden by a zoom still count: one pane of three zoomed keeps its title bar.
            return panes_.panes().size() >= 2;
    }
    return false;
}

PaneTitleBar* PaneChrome::titleBar(PaneView* pane) const {
    const auto found = titleBars_.find(pane);
    return found == titleBars_.end() ? nullptr : found->second.data();
}

PaneGrabHandle* PaneChrome::grabHandle(PaneView* pane) const {
    const auto found = grabHandles_.find(pane);
    return found == grabHandles_.end() ? nullptr : found->second.data();
}

QRect PaneChrome::frameFor(PaneView* pane, QRect frame) {
    if (showsTitleBars()) {
        // The entry leaves the map before the deferred delete, so grabHandle() cannot answer a
        // widget about to go.
        if (auto found = grabHandles_.extract(pane); !found.empty() && found.mapped())
            found.mapped()->deleteLater();
        PaneTitleBar* bar = titleBar(pane);
        if (!bar) bar = makeTitleBar(pane);
        bar->setGeometry(frame.x(), frame.y(), frame.width(), PaneTitleBar::barHeight);
        bar->show();
        bar->raise();
        // With a bar 24 high, a frame at y 0 and 400 high leaves y 24 and height 376; a frame
        // shorter than the bar leaves height 0, not a negative one.
        return QRect(frame.x(), frame.y() + PaneTitleBar::barHeight, frame.width(),
                     std::max(0, frame.height() - PaneTitleBar::barHeight));
    }
    if (auto found = titleBars_.extract(pane); !found.empty() && found.mapped())
        found.mapped()->deleteLater();
    // A lone pane that is not zoomed gets no handle, and one left from an earlier split is dropped
    // below.
    if (panes_.panes().size() > 1 || panes_.zoomed()) {
        PaneGrabHandle* handle = grabHandle(pane);
        if (!handle) handle = makeGrabHandle(pane);
        handle->setGeometry(frame.x(), frame.y(), frame.width(), PaneGrabHandle::handleHeight);
        handle->show();
        handle->raise();
    } else if (auto found = grabHandles_.extract(pane); !found.empty() && found.mapped()) {
        found.mapped()->deleteLater();
    }
    // The handle lies over the pane's top edge and takes no room, so the pane keeps the whole
    // frame.
    return frame;
}

PaneTitleBar* PaneChrome::makeTitleBar(PaneView* pane) {
    auto* bar = new PaneTitleBar(pane);
    bar->setParent(&surface_);
    bar->setActive(pane == panes_.focused());
    // The chrome lives as long as the surface its bars are drawn on.
    QPointer<QWidget> alive(&surface_);
    bar->onMenu = [this, alive](PaneView* p, QWidget* anchor, std::optional<QPoint> at) {
        if (alive) showPaneMenu(p, anchor, at);
    };
    bar->onDragStart = [this, alive](PaneView* p, QPoint) {
        if (alive && surface_.window()->isWindow()) startDrag(p);
    };
    bar->onDoubleClick = [this, alive](PaneView* p) {
        if (alive) toggleZoom(p);
    };
    // Filled here, so the bar has its title before frameFor first shows it.
    bar->apply(pane->titleInfo(PaneView::Clock::now()));
    titleBars_[pane] = bar;
    return bar;
}

PaneGrabHandle* PaneChrome::makeGrabHandle(PaneView* pane) {
    auto* handle = new PaneGrabHandle(pane);
    handle->setParent(&surface_);
    QPointer<QWidget> alive(&surface_);
    handle->onDragStart = [this, alive](PaneView* p, QPoint) {
        if (alive) startDrag(p);
    };
    handle->onDoubleClick = [this, alive](PaneView* p) {
        if (alive) toggleZoom(p);
    };
    grabHandles_[pane] = handle;
    return handle;
}

void PaneChrome::remove(PaneView* pane) {
    if (auto found = titleBars_.extract(pane); !found.empty() && found.mapped()) {
        // Hidden at once, because deleteLater() waits for the event loop and the widget would stay
        // on screen until then.
        found.mapped()->hide();
        found.mapped()->deleteLater();
    }
    if (auto found = grabHandles_.extract(pane); !found.empty() && found.mapped()) {
        found.mapped()->hide();
        found.mapped()->deleteLater();
    }
}

void PaneChrome::startDrag(PaneView* pane) const {
    if (!panes_.contains(pane) || !dragStarter) return;
    // The tab is looked up from the pane's parent when the drag starts; a pane whose parent is no
    // tab view starts none.
    if (auto* tab = qobject_cast<TabContentView*>(pane->parentWidget())) dragStarter(*tab, *pane);
}

void PaneChrome::dropGone() {
    // Collected first, since remove() erases from the maps being walked. A pane found in both is
    // listed twice, and its second removal finds nothing.
    std::vector<PaneView*> gone;
    for (const auto& [pane, bar] : titleBars_)
        if (!panes_.contains(pane)) gone.push_back(const_cast<PaneView*>(pane));
    for (const auto& [pane, handle] : grabHandles_)
        if (!panes_.contains(pane)) gone.push_back(const_cast<PaneView*>(pane));
    for (PaneView* pane : gone) remove(pane);
}

void PaneChrome::refreshTitleBars() {
    // One reading of the clock for all bars, so their running times agree.
    const auto now = PaneView::Clock::now();
    for (PaneView* pane : panes_.panes()) {
        if (PaneTitleBar* bar = titleBar(pane)) bar->apply(pane->titleInfo(now));
        if (titleRefreshed) titleRefreshed(pane);
    }
    updateTimer();
}

void PaneChrome::refreshTitleBar(PaneView* pane) {
    if (PaneTitleBar* bar = titleBar(pane)) bar->apply(pane->titleInfo(PaneView::Clock::now()));
    const auto shown = panes_.panes();
    std::optional<QString> position;
    if (const auto found = std::find(shown.begin(), shown.end(), pane); found != shown.end()) {
        QString text = localizedTitle("TerminalReading", "pane %ld of %ld");
        // Each pass fills the first placeholder still left: the second of three panes gives "pane
        // %ld of %ld", then "pane 2 of %ld", then "pane 2 of 3". A pane that is not shown keeps an
        // empty position.
        for (const auto number : {std::size_t(found - shown.begin() + 1), shown.size()})
            if (const auto at = text.indexOf(QStringLiteral("%ld")); at >= 0)
                text.replace(at, 3, QString::number(number));
        position = text;
    }
    pane->setAccessibleName(pane->accessibilityLabel(position));
    updateTimer();
    if (titleRefreshed) titleRefreshed(pane);
}

void PaneChrome::updateTimer() {
    bool running = false;
    if (showsTitleBars())
        for (PaneView* pane : panes_.panes())
            if (!pane->model().atPrompt && pane->model().commandStartedAt) {
                running = true;
                break;
            }
    if (running) {
        // A timer already running is left alone, so frequent refreshes do not keep putting off its
        // next tick.
        if (!timer_) {
            timer_ = new QTimer(&surface_);
            timer_->setInterval(chromeTimerMilliseconds);
            // A coarse timer may fire early: a tick at 0.95 s and the next one late would show
            // "0s" and then "2s".
            timer_->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer_, &QTimer::timeout, &surface_, [this] { tick(); });
            timer_->start();
        }
        return;
    }
    if (timer_) {
        timer_->stop();
        // tick() gets here from this timer's own timeout signal, so the timer must not be deleted
        // on the spot.
        timer_->deleteLater();
        timer_ = nullptr;
    }
}

bool PaneChrome::timerRunning() const {
    return timer_ && timer_->isActive();
}

void PaneChrome::stopTimer() {
    // Called as the tab closes. timer_ stays set and updateTimer() starts only a timer it has just
    // made, so a command still running does not set it ticking again.
    if (timer_) timer_->stop();
}

void PaneChrome::tick() {
    const auto now = PaneView::Clock::now();
    for (PaneView* pane : panes_.panes())
        if (pane->model().commandStartedAt)
            if (PaneTitleBar* bar = titleBar(pane)) bar->apply(pane->titleInfo(now));
    // Ends the timer on the first tick that finds no command running.
    updateTimer();
}

void PaneChrome::showPaneMenu(PaneView* pane, QWidget* anchor,
                              std::optional<QPoint> globalPosition) {
    PaneTab* tab = PaneTab::of(*pane);
    if (!tab || !panes_.contains(pane)) return;
    tab->focus(pane, true);
    QMenu* menu = PaneMenu::menu(pane, &surface_);
    // The anchor must not be null even when a position is given, as the argument of value_or is
    // evaluated either way. For an anchor 20 high, bottom() is 19, so the menu opens at y 21.
    const QPoint at =
        globalPosition.value_or(anchor->mapToGlobal(QPoint(0, anchor->rect().bottom() + 2)));
    if (menuPresenter) menuPresenter(menu, at);
}

void PaneChrome::toggleZoom(PaneView* pane) {
    PaneTab* tab = PaneTab::of(*pane);
    if (!tab || !panes_.contains(pane)) return;
    // toggleZoom() takes no pane, so the pane that was double-clicked gets the focus first.
    tab->focus(pane, true);
    tab->toggleZoom();
}

}  // namespace Ombry
