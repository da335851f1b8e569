/*
 * Turns a projected tab into a tree of borrowed pane views and frames those views over the
 * widget's area. apply checks the tab first, then takes in the views and replaces the tree, pane
 * order and focused pane together; layoutPanes reuses that tree on every resize. Visible panes,
 * focus changes and the accessibility children all go through shownView, so a view that has moved
 * to another parent drops out of them without a new apply.
 */
#include "app/tmux/TmuxNativeWindowHost.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QResizeEvent>
#include <algorithm>
#include <set>

#include "app/tmux/TmuxNativeSurfaceCache.h"
#include "app/tmux/TmuxReadOnlyPaneView.h"
#include "app/widgets/AccessibleFactory.h"

namespace Ombry {
namespace {

using ViewShape = OmbryLibrary::LayoutShape<TmuxReadOnlyPaneView*>;

// Sets every split's ratio to the shape's own, walking both together.
void writeExactRatios(TmuxNativeWindowHost::Layout& tree, TmuxNativeWindowHost::Layout::Node& node,
                      const ViewShape& shape) {
    // The tree was built from this same shape, so both reach their leaves together; the check ends
    // the recursion there.
    if (shape.isLeaf() || node.isLeaf()) return;
    tree.setRatio(node, shape.ratio());
    writeExactRatios(tree, *node.children[0], shape.first());
    writeExactRatios(tree, *node.children[1], shape.second());
}

// The host as a group whose children are its visible pane views.
class HostAccessibility final : public QAccessibleWidget {
  public:
    explicit HostAccessibility(TmuxNativeWindowHost* host)
        : QAccessibleWidget(host, QAccessible::Grouping), host_(host) {}

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto views = children();
        if (index < 0 || index >= int(views.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(views[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto views = children();
        for (std::size_t i = 0; i < views.size(); ++i) {
            if (child && child->object() == views[i]) return int(i);
        }
        return -1;
    }

  private:
    // Built afresh on each call, so count, index and child follow panes that enter or leave the
    // host. The order is that of layoutIDs_.
    std::vector<QWidget*> children() const {
        std::vector<QWidget*> out;
        for (const auto& pane : host_->visiblePaneIDs()) {
            out.push_back(host_->surfaces()->view(pane));
        }
        return out;
    }
    TmuxNativeWindowHost* host_;
};

QAccessibleInterface* hostAccessibility(const QString& className, QObject* object) {
    // Null tells Qt to try its other factories. The exact name match is what makes the static_cast
    // below valid.
    if (className != QLatin1String("Ombry::TmuxNativeWindowHost")) return nullptr;
    return new HostAccessibility(static_cast<TmuxNativeWindowHost*>(object));
}

}  // namespace

TmuxNativeWindowHost::TmuxNativeWindowHost(TermMux::TmuxNativeProjection::TabID tabID,
                                           std::shared_ptr<TmuxNativeSurfaceCache> surfaces)
    : tabID_(tabID), surfaces_(std::move(surfaces)) {
    installAccessibleFactoryOnce<hostAccessibility>();
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
}

TmuxNativeWindowHost::~TmuxNativeWindowHost() {
    // Qt deletes the children a widget still has when it is destroyed. Detaching the views here
    // keeps them alive for the cache, which owns them.
    for (auto* view : findChildren<TmuxReadOnlyPaneView*>(Qt::FindDirectChildrenOnly)) {
        view->hide();
        view->setParent(nullptr);
    }
}

void TmuxNativeWindowHost::apply(const TermMux::TmuxNativeProjection::Tab& tab) {
    using Case = TmuxNativeWindowHostFailureCase;
    if (tab.id != tabID_ || surfaces_->attachmentID() != tab.id.attachmentID) {
        throw Failure(Case::wrongTab);
    }
    const auto& prepared = surfaces_->tabs();
    // Compares the whole tab, not just its id, so a tab with the right id but another layout than
    // the cache was prepared for is refused.
    if (std::find(prepared.begin(), prepared.end(), tab) == prepared.end()) {
        throw Failure(Case::staleLayout);
    }
    const std::vector<PaneID> paneIDs = tab.visibleLayout.leaves();
    for (const auto& pane : paneIDs) {
        if (!surfaces_->view(pane)) throw Failure(Case::incompleteLayout);
    }
    // Runs after the null check above, so every leaf of the shape holds a real view.
    const ViewShape shape =
        tab.visibleLayout.map([&](const PaneID& pane) { return surfaces_->view(pane); });
    const std::vector<TmuxReadOnlyPaneView*> views = shape.leaves();
    // A widget has one parent and one geometry, so a view used by two leaves could fill only one
    // of them. The set comes out smaller than the list in that case.
    const std::set<TmuxReadOnlyPaneView*> distinct(views.begin(), views.end());
    if (std::find(paneIDs.begin(), paneIDs.end(), tab.focusedPaneID) == paneIDs.end() ||
        distinct.size() != views.size()) {
        throw Failure(Case::incompleteLayout);
    }

    // Must be read before any view is hidden or reparented below, because that can take the focus
    // away from it.
    const QWidget* focused = window() ? window()->focusWidget() : nullptr;
    const bool focusInside = focused && focused->parentWidget() == this;

    // The new tree is finished before the first view moves, so an exception while building it
    // leaves the host as it was.
    auto tree = std::make_unique<Layout>(shape);
    writeExactRatios(*tree, *tree->root(), shape);

    for (auto* child : findChildren<TmuxReadOnlyPaneView*>(Qt::FindDirectChildrenOnly)) {
        // Views that stay in the layout are not detached, so they keep their place in the window
        // without being hidden in between.
        if (distinct.contains(child)) continue;
        child->hide();
        child->setParent(nullptr);
    }
    for (auto* view : views) {
        if (view->parentWidget() != this) view->setParent(this);
        // Needed after setParent, which leaves a widget hidden.
        view->show();
    }

    layoutTree_ = std::move(tree);
    layoutIDs_ = paneIDs;
    focusedPaneID_ = tab.focusedPaneID;
    layoutPanes();
    // Focus follows the tab only if one of this host's panes had it before; otherwise an update
    // would pull it away from another widget.
    if (focusInside) focus(tab.focusedPaneID);
}

void TmuxNativeWindowHost::layoutPanes() {
    if (!layoutTree_) return;
    const OmbryLibrary::LayoutRect bounds{0, 0, double(width()), double(height())};
    layoutTree_->root()->forEachLeafFrame(
        bounds, dividerGap, [this](TmuxReadOnlyPaneView* view, const OmbryLibrary::LayoutRect& r) {
            // The tree may still name a view that another host has taken since the last apply; its
            // geometry is now that host's to set.
            if (view->parentWidget() != this) return;
            // The casts drop fractions: a leaf at x 40.5 with width 39.5 is placed at x 40 with
            // width 39.
            view->setGeometry(int(r.x), int(r.y), int(r.width), int(r.height));
        });
}

void TmuxNativeWindowHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanes();
}

bool TmuxNativeWindowHost::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) layoutPanes();
    return QWidget::event(event);
}

TmuxReadOnlyPaneView* TmuxNativeWindowHost::shownView(const PaneID& pane) const {
    auto* view = surfaces_->view(pane);
    return view && view->parentWidget() == this ? view : nullptr;
}

bool TmuxNativeWindowHost::focus(const PaneID& pane) {
    if (std::find(layoutIDs_.begin(), layoutIDs_.end(), pane) == layoutIDs_.end()) return false;
    auto* view = shownView(pane);
    if (!view) return false;
    // On screen, the window must take the view as its focus widget.
    if (isVisible()) {
        view->setFocus(Qt::OtherFocusReason);
        // If the window did not accept the view, focusedPaneID_ keeps its old value and the caller
        // gets false. A host that is not visible skips this block and just records the pane.
        if (window()->focusWidget() != view) return false;
    }
    focusedPaneID_ = pane;
    return true;
}

// Only updates the record and sets no Qt focus; a pane whose view is not in this host is ignored.
void TmuxNativeWindowHost::noteFocus(const PaneID& pane) {
    if (shownView(pane)) focusedPaneID_ = pane;
}

std::vector<TermMux::TmuxNativeProjection::PaneID> TmuxNativeWindowHost::visiblePaneIDs() const {
    std::vector<PaneID> out;
    for (const auto& pane : layoutIDs_) {
        if (shownView(pane)) out.push_back(pane);
    }
    return out;
}

bool TmuxNativeWindowHost::cycleFocus(bool backward) {
    const auto panes = visiblePaneIDs();
    if (panes.empty()) return false;
    const std::size_t n = panes.size();
    // Starting point when no pane is focused or the focused one is not visible: the first pane
    // going forward, the last going backward.
    std::size_t next = backward ? n - 1 : 0;
    if (focusedPaneID_) {
        const auto at = std::find(panes.begin(), panes.end(), *focusedPaneID_);
        if (at != panes.end()) {
            const auto i = std::size_t(at - panes.begin());
            // Adding n before subtracting keeps the unsigned index from going below zero. With 3
            // panes, backward from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 3 % 3 =
            // 0.
            next = backward ? (i + n - 1) % n : (i + 1) % n;
        }
    }
    return focus(panes[next]);
}

}  // namespace Ombry
