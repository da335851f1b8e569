// The tab content view: focusing, splitting, closing and zooming panes, and the layout pass with
// its dividers.
#include "app/tabs/TabContentView.h"

#include <QResizeEvent>
#include <QTimer>

#include "app/attention/AttentionCenter.h"
#include "app/attention/AttentionServices.h"
#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/menu/MainMenu.h"
#include "app/pane/FindBar.h"
#include "app/pane/PaneGrabHandle.h"
#include "app/pane/PaneTitleBar.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/DefaultTerminalFontSize.h"
#include "app/remote/PaneHostTint.h"
#include "app/tabs/DividerView.h"
#include "app/tabs/TabAccessibility.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using TermMux::SplitDirection;

namespace Ombry {
namespace {

QRect toQRect(const LayoutRect& r) {
    return QRect(int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)),
                 int(std::lround(r.height)));
}

constexpr const char* arrangeHintShownKey = "layout.arrangeHintShown";

// The first split this user ever makes says how to rearrange panes; later splits say nothing.
void showArrangeHintOnce(PaneView& pane) {
    auto& defaults = AppDefaults::shared();
    if (defaults.boolean(arrangeHintShownKey).value_or(false)) return;
    defaults.set(arrangeHintShownKey, true);
    pane.showToast(MainMenu::shortcutLabelOf("arrangePanes:") +
                   QStringLiteral(" rearranges panes"));
}

}  // namespace

double TabContentView::defaultFontSize() {
    return defaultTerminalFontSize();
}

TabContentView::TabContentView(TabServices& services, TermMux::Workspace& workspace, Model& model,
                               QSize size)
    : services_(services), workspace_(&workspace), model_(&model) {
    // The pane views hear the model first: a pane's view is made before this view lays it out.
    paneViews_.observe(*model_, workspace);
    model_->addObserver(*this);
    workspace.addObserver(*this);
    resize(size);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.18f, 0.18f, 0.18f));
    setPalette(background);
    installTabAccessibility();
    chrome_.titleRefreshed = [this](PaneView* pane) {
        if (onPaneMetadataChange) onPaneMetadataChange(pane);
    };
    layoutChanges_.announced = [this] {
        if (onLayoutChange) onLayoutChange();
    };
    layoutChanges_.bannerAllowed = [this] { return !isArranging; };
}

void TabContentView::refreshPaneChrome() {
    chrome_.dropGone();
    layoutPanes();
    tools_.refreshBroadcastIndicators();
    chrome_.refreshTitleBars();
}

TabContentView::~TabContentView() {
    // The tab closes in the workspace: tabClosed() lets go of the pane views, then their
    // workspace panes end with the tab. Nothing to do when the workspace went first.
    if (workspace_) workspace_->closeTab(*model_);
}

void TabContentView::releasePaneViews() {
    // Only the views shown here: the tree may still name a last pane that moved away (and may
    // be gone).
    for (PaneView* pane : findChildren<PaneView*>(Qt::FindDirectChildrenOnly)) delete pane;
}

void TabContentView::tabClosed(TermMux::TabModel& tab) {
    if (&tab != model_) return;
    workspace_->removeObserver(*this);
    model_->removeObserver(*this);
    paneViews_.stopObserving();
    releasePaneViews();
    chrome_.stopTimer();
    paneViews_.forgetAll();
    workspace_ = nullptr;
    model_ = nullptr;
}

class TabContentView::Opening final : public TermMux::WorkspaceObserver {
  public:
    Opening(TabServices& services, TermMux::Workspace& workspace, QSize size)
        : services_(services), workspace_(workspace), size_(size) {
        workspace.addObserver(*this);
    }
    ~Opening() override { workspace_.removeObserver(*this); }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    void tabOpened(TermMux::TabModel& tab, TermMux::WindowId) override {
        if (!view) view = new TabContentView(services_, workspace_, tab, size_);
    }
    TabContentView* view = nullptr;

  private:
    TabServices& services_;
    TermMux::Workspace& workspace_;
    QSize size_;
};

TabContentView* TabContentView::viewOfOpening(TabServices& services, TermMux::Workspace& workspace,
                                              QSize size, const std::function<void()>& opening) {
    Opening maker(services, workspace, size);
    try {
        opening();
    } catch (...) {
        delete maker.view;  // the tab closed again: the view has no model left
        throw;
    }
    if (!maker.view) return nullptr;
    for (PaneView* pane : maker.view->panes()) refreshHostTint(*pane);
    return maker.view;
}

TabContentView* TabContentView::open(TabServices& services, TermMux::Workspace& workspace,
                                     const PaneLaunchRequest& request, QSize size) {
    return viewOfOpening(services, workspace, size, [&] { workspace.openWindow(request); });
}

TabContentView* TabContentView::open(TabServices& services, TermMux::Workspace& workspace,
                                     const Model::SpawnShape& specs, QSize size) {
    return viewOfOpening(services, workspace, size, [&] { workspace.openWindow(specs); });
}

TabContentView* TabContentView::openAround(TabServices& services, TermMux::Workspace& workspace,
                                           PaneView* moving, QSize size) {
    // The tab it leaves parks its view, which the new tab's view takes as the pane arrives.
    return viewOfOpening(services, workspace, size,
                         [&] { (void)workspace.movePaneToNewWindow(moving->model()); });
}

std::vector<PaneView*> TabContentView::restoreLayout(const Model::SpawnShape& specs,
                                                     const std::function<bool()>& admit) {
    std::vector<PaneView*> views;
    for (TermMux::WorkspacePane* pane : model_->restore(specs, admit))
        if (PaneView* view = viewOf(pane)) {
            refreshHostTint(*view);
            views.push_back(view);
        }
    layoutPanes();
    refreshPaneChrome();
    return views;
}

std::vector<PaneControls*> TabContentView::shownPanes() const {
    const auto views = panes();
    return {views.begin(), views.end()};
}

bool TabContentView::laysOut(PaneControls& pane) const {
    return pane.widget().parentWidget() == this && contains(dynamic_cast<PaneView*>(&pane));
}

void TabContentView::focusPane(PaneControls& pane) {
    if (auto* view = dynamic_cast<PaneView*>(&pane)) focus(view, true);
}

std::vector<std::pair<PaneView*, LayoutRect>> TabContentView::paneFrames(const LayoutRect& in,
                                                                         double gap) const {
    std::vector<std::pair<PaneView*, LayoutRect>> frames;
    model_->tree().root()->forEachLeafFrame(
        in, gap, [&](TermMux::WorkspacePane* pane, const LayoutRect& frame) {
            if (PaneView* view = viewOf(pane)) frames.emplace_back(view, frame);
        });
    return frames;
}

TabContentView::LayoutSnapshot TabContentView::layoutSnapshot() const {
    return paneViews_.shape();
}

void TabContentView::takeView(PaneView* pane, const TermMux::WorkspacePane& shown) {
    paneViews_.show(pane, shown);
    for (auto* divider : dividers_) divider->raise();
}

LayoutRect TabContentView::bounds() const {
    return paneViews_.bounds();
}

bool TabContentView::isKeyWindow() const {
    return paneViews_.isKeyWindow();
}

void TabContentView::focus(PaneView* pane, bool makeFirstResponder) {
    showFocusMoving(focused(), pane);
    {
        const KeepFocusInHand own = keepFocusInHand();
        model_->focus(&pane->model());
    }
    showFocus(pane, makeFirstResponder);
}

void TabContentView::showFocusMoving(PaneView* previous, PaneView* pane) {
    if (tools_.findBar() && !tools_.keepFindOnFocus()) tools_.closeFindBar(false);
    if (pane != previous && isKeyWindow()) {
        // The pane losing focus may have just been closed: its view is forgotten with it.
        if (previous && previous->hasModel()) previous->session().reportFocus(false);
        pane->session().reportFocus(true);
    }
}

void TabContentView::focusMoved(TermMux::WorkspacePane* previous, TermMux::WorkspacePane* now) {
    // The model moved the focus itself (a pane closed, an editor ended); a null previous pane is
    // a whole new tree, whose maker focuses it.
    if (holdsFocus_ || !previous) return;
    PaneView* pane = viewOf(now);
    if (!pane || pane->parentWidget() != this) return;
    showFocusMoving(viewOf(previous), pane);
    showFocus(pane, true);
}

void TabContentView::showFocus(PaneView* pane, bool makeFirstResponder) {
    const auto shown = panes();
    for (auto* q : shown) {
        q->setActivePane(q == pane || shown.size() == 1);
        if (PaneTitleBar* bar = chrome_.titleBar(q)) bar->setActive(q == pane);
    }
    if (makeFirstResponder && !isArranging) pane->focusSurface();  // arrange mode keeps the keys
    if (const auto* services = services_.attention()) services->panes.clear(pane);
    if (onTitleChange) onTitleChange(pane->title());
}

void TabContentView::splitFocusedPane(LayoutAxis axis) {
    if (PaneView* pane = splitBesideFocused(Model::requestLike(*model_->focused()), axis))
        showArrangeHintOnce(*pane);
}

bool TabContentView::splitRemotePane(const SSHTarget& target) {
    PaneLaunchRequest request;
    request.remote = target;
    if (!splitBesideFocused(request, LayoutAxis::horizontal)) return false;
    tools_.refreshBroadcastIndicators();
    return true;
}

PaneView* TabContentView::splitBesideFocused(const PaneLaunchRequest& request, LayoutAxis axis) {
    PaneView* pane =
        paneViews_.make(true, [&] { return model_->split(model_->focused(), request, axis); });
    if (pane) focus(pane, true);
    return pane;
}

PaneView* TabContentView::restartPane(PaneView* pane, ExitBanner* banner) {
    // A new pane in the old one's place takes the focus the old one had, focused here as this
    // view focuses (not as the model's relaunch moves it).
    const bool wasFocused = pane == focused();
    const auto own = keepFocusInHand();
    PaneView* fresh = paneViews_.restart(pane, banner, !isArranging);
    if (fresh && fresh != pane && wasFocused) focus(fresh, isKeyWindow());
    return fresh;
}

bool TabContentView::openEditorSplit(PaneView* origin, const std::string& path,
                                     const std::string& program, EditorCompletion completion) {
    PaneView* editor = paneViews_.openEditorSplit(origin, path, program, std::move(completion));
    if (editor) focus(editor, true);
    return editor != nullptr;
}

void TabContentView::closePane(PaneView* pane) {
    model_->setLayoutBounds(bounds());
    (void)model_->close(&pane->model());
}

void TabContentView::lastPaneClosed(TermMux::WorkspacePane& pane) {
    if (PaneView* view = viewOf(&pane)) {
        if (const auto* services = services_.attention()) services->center.forgetPane(*view, false);
        removeChrome(view);
        view->hide();
    }
    if (onEmpty) onEmpty();  // the tree still names the last pane; the window decides
}

void TabContentView::paneAdded(TermMux::WorkspacePane& pane, TermMux::WorkspacePane*) {
    PaneView* view = viewOf(&pane);
    if (!view) return;
    refreshPaneChrome();
    // The program starts at the size the pane has in this tab, not at the session's first one.
    layoutPanes();
    view->fitSurfaceToFrame();
}

void TabContentView::layoutRecorded() {
    layoutPanes();
    refreshPaneChrome();
}

void TabContentView::paneGivenUp(TermMux::WorkspacePane& pane) {
    PaneView* view = viewOf(&pane);
    // Every pane of the tree shown here before: the tab has one pane fewer now (else a pane of
    // another tab takes the leaving one's place, shown as it arrives).
    const bool onlyLeft = panes().size() == model_->tree().panes().size();
    paneViews_.forget(&pane);
    if (!view) return;
    removeChrome(view);
    view->hide();
    view->setParent(nullptr);
    view->setActivePane(true);
    services_.parkView(pane, view);
    if (model_->tree().contains(&pane)) {
        if (onEmpty) onEmpty();
        return;
    }
    layoutPanes();
    refreshPaneChrome();
    // The focus it had moves next (focusMoved); else the remaining panes' dimming follows.
    if (onlyLeft)
        if (PaneView* still = focused()) focus(still, false);
}

void TabContentView::paneArrived(TermMux::WorkspacePane& pane) {
    PaneView* view = services_.takeParkedView(pane);
    if (!view) return;
    takeView(view, pane);
    refreshPaneChrome();
}

void TabContentView::shapePutBack() {
    layoutPanes();
    refreshPaneChrome();
    if (PaneView* pane = focused()) focus(pane, isKeyWindow());
}

void TabContentView::toggleZoom() {
    model_->toggleZoom();
    layoutPanes();
}

void TabContentView::equalize() {
    model_->equalize();
    layoutPanes();
}

PaneView* TabContentView::neighborPane(PaneView* pane, SplitDirection direction) {
    return viewOf(model_->tree().neighbor(&pane->model(), direction, bounds()));
}

void TabContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (model_) layoutPanes();
}

void TabContentView::layoutPanes() {
    model_->setLayoutBounds(bounds());
    std::vector<Model::Tree::Node::Divider> entries;
    if (PaneView* zoomedPane = zoomed()) {
        for (auto* pane : panes()) {
            pane->setVisible(pane == zoomedPane);
            if (pane == zoomedPane) continue;
            if (auto* bar = chrome_.titleBar(pane)) bar->hide();
            if (auto* handle = chrome_.grabHandle(pane)) handle->hide();
        }
        zoomedPane->setGeometry(chrome_.frameFor(zoomedPane, rect()));
    } else {
        for (const auto& [pane, frame] : paneFrames(bounds(), gap)) {
            pane->show();
            pane->setGeometry(chrome_.frameFor(pane, toQRect(frame)));
        }
        model_->tree().root()->collectDividers(bounds(), gap, entries);
    }
    // Divider views are reused in place, so a drag in progress keeps its view.
    while (dividers_.size() > qsizetype(entries.size())) {
        DividerView* extra = dividers_.takeLast();
        extra->hide();
        extra->deleteLater();
    }
    while (dividers_.size() < qsizetype(entries.size()))
        dividers_.append(new DividerView(LayoutAxis::horizontal, this));
    QPointer<TabContentView> self(this);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        LayoutRect frame = entry.divider;
        if (entry.node->axis == LayoutAxis::horizontal) {
            frame.x -= dividerSlop;
            frame.width += 2 * dividerSlop;
        } else {
            frame.y -= dividerSlop;
            frame.height += 2 * dividerSlop;
        }
        DividerView* divider = dividers_[qsizetype(i)];
        divider->setAxis(entry.node->axis);
        divider->setGeometry(toQRect(frame));
        std::weak_ptr<Model::Tree::Node> node = entry.node;
        const LayoutRect splitFrame = entry.frame;
        divider->onDrag = [self, node, splitFrame](QPointF location) {
            auto split = node.lock();
            if (!self || !split) return;
            const bool vertical = split->axis == LayoutAxis::vertical;
            const double offset =
                vertical ? location.y() - splitFrame.y : location.x() - splitFrame.x;
            const double length = vertical ? splitFrame.height : splitFrame.width;
            if (length <= 0) return;
            self->model_->setRatio(*split, std::clamp(offset / length, 0.1, 0.9));
            self->layoutPanes();
        };
        divider->onDoubleClick = [self] {
            if (self)
                QTimer::singleShot(0, self, [self] {
                    if (self) self->equalize();
                });
        };
        divider->show();
        divider->raise();
    }
    layoutChanges_.positionUndoBanner();
    tools_.positionFindBar();
}

void TabContentView::paneLeft(TermMux::WorkspacePane& pane) {
    PaneView* view = viewOf(&pane);
    paneViews_.forget(&pane);
    if (!view) return;
    removeChrome(view);
    // A pane that ends takes its view along; a replaced pane's view has left already.
    if (view->parentWidget() != this) return;
    if (const auto* services = services_.attention()) {
        services->center.forgetPane(*view, false);
        services->progress.remove(view);
    }
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
    refreshPaneChrome();
    // A pane that kept the focus: the remaining panes' dimming follows the new count.
    if (model_->focused() != &pane)
        if (PaneView* still = focused()) focus(still, false);
}

bool TabContentView::event(QEvent* event) {
    // A window's activation reaches its shown children as these two (not as ActivationChange,
    // which only the window itself gets); a hidden tab gets neither.
    const auto type = event->type();
    if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate)
        if (PaneView* pane = focused(); pane && pane->hasModel())
            pane->session().reportFocus(type == QEvent::WindowActivate);
    return QWidget::event(event);
}

}  // namespace Ombry
