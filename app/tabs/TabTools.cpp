// The tab's tools: broadcast input with its indicators and key fan-out, the find bar's
// placement and the window's find commands, and the tab-wide font size.
#include "app/tabs/TabTools.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "TermMux/workspace/BroadcastFanout.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/pane/FindBar.h"
#include "app/pane/PaneView.h"
#include "app/profile/DefaultTerminalFontSize.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabs/BroadcastIndicator.h"
#include "app/tabs/TabPaneViews.h"
#include "app/tabs/TabServices.h"

namespace Ombry {
namespace {

constexpr double resetFontSize = 13;
// The find bar's distance from the pane's top, right and left edges.
constexpr int findBarTopInset = 8;
constexpr int findBarRightInset = 12;
constexpr int findBarLeftInset = 8;

TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    return pane ? qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()) : nullptr;
}

// Into the configuration the tab's services hold at the time (none: nowhere).
void writeFontSizeToConfiguration(const TabServices& services, double pointSize) {
    if (AppConfiguration* configuration = services.configuration())
        configuration->setValue(AppConfiguration::ConfigurationValue::number(pointSize),
                                AppConfiguration::ConfigurationKey::fontSize, true);
}

}  // namespace

TabTools::TabTools(const TabPaneViews& panes, QWidget& surface, TabServices& services)
    : fontSizeWriter(
          [&services](double pointSize) { writeFontSizeToConfiguration(services, pointSize); }),
      panes_(panes),
      surface_(surface) {}

void TabTools::fanOut(PaneView* source, const TermEngine::KeyInput& key,
                      const std::optional<std::string>& text) const {
    std::vector<TermSession::TerminalSurfaceSession*> targets;
    for (PaneView* pane : panes_.panes())
        if (pane != source) targets.push_back(pane->surfaceSession());
    TermMux::BroadcastFanout::deliver(
        source ? source->surfaceSession() : nullptr, targets,
        [&](const TermSession::TerminalSurfaceSession& target) {
            TermView::TerminalSurfaceView::sendKeyInput(key, text, target);
        });
}

void TabTools::setBroadcast(bool on) {
    broadcast_ = on;
    refreshBroadcastIndicators();
}

void TabTools::refreshBroadcastIndicators() {
    const auto shown = panes_.panes();
    const bool badge = broadcast_ && shown.size() > 1;
    // The tools live as long as the surface they draw on.
    QPointer<QWidget> alive(&surface_);
    for (PaneView* pane : shown) {
        BroadcastIndicator::setShown(pane, badge);
        auto* surface = surfaceOf(pane);
        if (!surface) continue;
        if (!broadcast_) {
            surface->keyFanout = nullptr;
            continue;
        }
        QPointer<PaneView> source(pane);
        surface->keyFanout = [this, alive, source](const TermEngine::KeyInput& key,
                                                   const std::optional<std::string>& text) {
            if (alive) fanOut(source.data(), key, text);
        };
    }
}

FindBar* TabTools::findBar() const {
    return findBar_;
}

void TabTools::showFind() {
    FindBar* bar = findBar_ ? findBar_.data() : makeFindBar();
    positionFindBar();
    bar->present(panes_.focused());
}

FindBar* TabTools::makeFindBar() {
    auto* bar = new FindBar;
    QPointer<QWidget> alive(&surface_);
    bar->onClose = [this, alive] {
        if (alive) closeFindBar(true);
    };
    bar->setParent(&surface_);
    bar->show();
    bar->raise();
    findBar_ = bar;
    return bar;
}

void TabTools::positionFindBar() {
    if (!findBar_ || !panes_.focused()) return;
    const QSize size = findBar_->fittingSize();
    const QRect pane = panes_.focused()->geometry();
    const int x = std::max(pane.left() + findBarLeftInset,
                           pane.left() + pane.width() - size.width() - findBarRightInset);
    const int width = std::max(0, std::min(size.width(), pane.width() - 2 * findBarLeftInset));
    findBar_->setGeometry(x, pane.top() + findBarTopInset, width, size.height());
    findBar_->raise();
}

void TabTools::findNext(bool next) {
    if (!findBar_) {
        makeFindBar();
        positionFindBar();
        findBar_->present(panes_.focused());
        if (lastQuery_.isEmpty()) return;
        // The last search again: a new query selects the newest match first, as typing it does.
        findBar_->field()->setText(lastQuery_);
    } else {
        findBar_->present(panes_.focused());
        findBar_->dropFirstMatchSelection();
        // Find Next walks towards older output: the search's "backwards".
        if (findBar_->hasSearch()) findBar_->move(next);
    }
    keepFindOnFocus_ = true;
    panes_.focused()->focusSurface();
    keepFindOnFocus_ = false;
}

void TabTools::closeFindBar(bool refocus) {
    // The pane the bar is over, taken before the bar goes: hiding its field moves Qt's focus to
    // the next widget of the window, which may be another pane, and that pane would then be the
    // tab's focused one.
    PaneView* pane = panes_.focused();
    if (findBar_) {
        FindBar* bar = findBar_;
        findBar_ = nullptr;
        if (!bar->field()->text().isEmpty()) lastQuery_ = bar->field()->text();
        bar->endSearch();
        bar->hide();
        bar->deleteLater();
    }
    if (refocus && pane) pane->focusSurface();
}

void TabTools::adjustFontSize(double delta, bool reset) {
    auto* focusedSurface = surfaceOf(panes_.focused());
    const double base =
        focusedSurface ? focusedSurface->fontPointSize() : defaultTerminalFontSize();
    const double size = reset ? resetFontSize : base + delta;
    for (PaneView* pane : panes_.panes())
        if (auto* surface = surfaceOf(pane)) surface->setFontSize(size);
    const double result =
        focusedSurface
            ? focusedSurface->fontPointSize()
            : std::clamp(std::round(size), TermView::TerminalSurfaceView::minimumFontPointSize,
                         TermView::TerminalSurfaceView::maximumFontPointSize);
    if (fontSizeWriter) fontSizeWriter(result);
    if (panes_.focused())
        panes_.focused()->showToast(QStringLiteral("%1 pt").arg(static_cast<long long>(result)));
}

}  // namespace Ombry
