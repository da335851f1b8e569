// The tab's tools: broadcast input with its indicators and key fan-out, the find bar's
// placement and the window's find commands, and the tab-wide font size.
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "TermMux/workspace/BroadcastFanout.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/pane/FindBar.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabs/BroadcastIndicator.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {
namespace {

constexpr double resetFontSize = 13;
// The find bar's distance from the pane's top, right and left edges.
constexpr int findBarTopInset = 8;
constexpr int findBarRightInset = 12;
constexpr int findBarLeftInset = 8;

// Null both for a null pane and for a pane whose surface is of another class, so callers test the
// result before use.
TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    return pane ? qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()) : nullptr;
}

// Copies a key typed in the source pane to every other pane of the tab.
void fanOut(TabContentView& tab, PaneView* source, const TermEngine::KeyInput& key,
            const std::optional<std::string>& text) {
    // The panes are listed at the time of the key, so one added later receives it too. A null
    // source, when its view is gone, excludes nobody.
    std::vector<TermSession::TerminalSurfaceSession*> targets;
    for (PaneView* pane : tab.panes())
        if (pane != source) targets.push_back(pane->surfaceSession());
    TermMux::BroadcastFanout::deliver(
        source ? source->surfaceSession() : nullptr, targets,
        [&](const TermSession::TerminalSurfaceSession& target) {
            TermView::TerminalSurfaceView::sendKeyInput(key, text, target);
        });
}

}  // namespace

void TabContentView::refreshBroadcastIndicators() {
    const auto shown = panes();
    // The badge needs a second pane to copy to. With one pane and broadcast on, the key hook below
    // is still installed but no badge shows.
    const bool badge = broadcast && shown.size() > 1;
    QPointer<TabContentView> self(this);
    for (PaneView* pane : shown) {
        BroadcastIndicator::setShown(pane, badge);
        auto* surface = surfaceOf(pane);
        if (!surface) continue;
        // Switching broadcast off must clear the hook on each surface, or typing would go on being
        // copied.
        if (!broadcast) {
            surface->keyFanout = nullptr;
            continue;
        }
        // The hook is stored in the surface and may be called after the tab or the pane is gone,
        // hence guarded pointers for both. A pane added later copies its own keys only once this
        // method has run again.
        QPointer<PaneView> source(pane);
        surface->keyFanout = [self, source](const TermEngine::KeyInput& key,
                                            const std::optional<std::string>& text) {
            if (self) fanOut(*self, source.data(), key, text);
        };
    }
}

FindBar* TabContentView::findBar() const {
    return findBar_;
}

// Makes the bar and stores it, but neither places it nor ties it to a pane: callers follow with
// positionFindBar and present.
FindBar* TabContentView::makeFindBar() {
    auto* bar = new FindBar;
    QPointer<TabContentView> self(this);
    bar->onClose = [self] {
        if (self) self->closeFindBar(true);
    };
    // Qt hides a widget when its parent is set, so show has to come after setParent; raise then
    // puts the bar above the panes.
    bar->setParent(this);
    bar->show();
    bar->raise();
    findBar_ = bar;
    return bar;
}

void TabContentView::positionFindBar() {
    if (!findBar_ || !focused()) return;
    const QSize size = findBar_->fittingSize();
    const QRect pane = focused()->geometry();
    // The bar sits at the pane's right unless that would push it past the left inset. For a pane
    // at 0 that is 800 wide, a 300 wide bar lands at 488. In a pane 200 wide the sum gives -112,
    // so x becomes 8 and the width below shrinks to 184.
    const int x = std::max(pane.left() + findBarLeftInset,
                           pane.left() + pane.width() - size.width() - findBarRightInset);
    // The outer max keeps the width from going negative in a pane narrower than both insets
    // together.
    const int width = std::max(0, std::min(size.width(), pane.width() - 2 * findBarLeftInset));
    findBar_->setGeometry(x, pane.top() + findBarTopInset, width, size.height());
    findBar_->raise();
}

void TabContentView::findNext(bool next) {
    // The first call only opens the bar; stepping through matches starts with the next one.
    if (!findBar_) {
        makeFindBar();
        positionFindBar();
        findBar_->present(focused());
        return;
    }
    findBar_->present(focused());
    findBar_->dropFirstMatchSelection();
    // Find Next walks towards older output: the search's "backwards".
    if (findBar_->hasSearch()) findBar_->move(next);
    // Raised just around the focus call, so code that hears of the focus can tell this move from
    // the user's own. Left set, it would also cover later focus changes.
    keepFindOnFocus_ = true;
    focused()->focusSurface();
    keepFindOnFocus_ = false;
}

void TabContentView::closeFindBar(bool refocus) {
    if (findBar_) {
        FindBar* bar = findBar_;
        // Cleared before the search ends, so a nested call finds no bar to close. The bar is
        // deleted later because this can run from its own onClose.
        findBar_ = nullptr;
        bar->endSearch();
        bar->hide();
        bar->deleteLater();
    }
    if (refocus && focused()) focused()->focusSurface();
}

// One writer shared by all tabs and handed out by reference, so assigning to it redirects the
// saving for each of them. It may be empty, which adjustFontSize checks for.
std::function<void(double)>& TabContentView::fontSizeWriter() {
    static std::function<void(double)> writer = [](double pointSize) {
        AppConfiguration::shared().setValue(AppConfiguration::ConfigurationValue::number(pointSize),
                                            AppConfiguration::ConfigurationKey::fontSize, true);
    };
    return writer;
}

void TabContentView::adjustFontSize(double delta, bool reset) {
    auto* focusedSurface = surfaceOf(focused());
    // The focused pane sets the base for all panes, so differing sizes become one: with 14
    // focused, 11 elsewhere and a delta of 1, both are set to 15.
    const double base = focusedSurface ? focusedSurface->fontPointSize() : defaultFontSize();
    const double size = reset ? resetFontSize : base + delta;
    for (PaneView* pane : panes())
        if (auto* surface = surfaceOf(pane)) surface->setFontSize(size);
    // Read back after setting, so what is saved and shown is the size the surface really took.
    // Without a focused surface the same figure is worked out by rounding and clamping.
    const double result =
        focusedSurface
            ? focusedSurface->fontPointSize()
            : std::clamp(std::round(size), TermView::TerminalSurfaceView::minimumFontPointSize,
                         TermView::TerminalSurfaceView::maximumFontPointSize);
    if (fontSizeWriter()) fontSizeWriter()(result);
    // The cast drops any fraction, so 13.5 would read as 13 pt.
    if (focused())
        focused()->showToast(QStringLiteral("%1 pt").arg(static_cast<long long>(result)));
}

}  // namespace Ombry
