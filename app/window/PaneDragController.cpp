// The pane drag: following the pointer, targets and their overlays and sentences, the size rule,
// the floating thumbnail, and the drop.
#include "app/window/PaneDragController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/arrange/DropZoneOverlay.h"
#include "app/arrange/PaneThumbnail.h"
#include "app/pane/PaneTitleBar.h"
#include "app/pane/PaneView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "app/window/WindowLayoutActions.h"

using OmbryLibrary::LayoutRect;
using TermMux::SplitLayout;

namespace Ombry {
namespace {

// Lays out a tree that need not be on screen, such as the copy allowsDrop() tries a move on, in a
// rectangle that starts at the origin.
std::vector<std::pair<PaneView*, QRectF>> leafFrames(const SplitLayout<PaneView>& tree,
                                                     QSizeF bounds) {
    std::vector<std::pair<PaneView*, QRectF>> out;
    tree.root()->forEachLeafFrame(LayoutRect{0, 0, bounds.width(), bounds.height()},
                                  PaneDragController::leafGap,
                                  [&](PaneView* pane, const LayoutRect& r) {
                                      out.emplace_back(pane, QRectF(r.x, r.y, r.width, r.height));
                                  });
    return out;
}

// The same list for the tree a tab really shows. The rectangles are in the tab's own coordinates,
// so target() maps the pointer into the tab before comparing.
std::vector<std::pair<PaneView*, QRectF>> leafFrames(const TabContentView& tab) {
    std::vector<std::pair<PaneView*, QRectF>> out;
    const LayoutRect bounds{0, 0, double(tab.width()), double(tab.height())};
    for (const auto& [pane, r] : tab.paneFrames(bounds, PaneDragController::leafGap))
        out.emplace_back(pane, QRectF(r.x, r.y, r.width, r.height));
    return out;
}

// The settings of the source tab's window (both off outside a terminal window).
DisplayAccessibility accessibilityOf(TabContentView* source) {
    const TerminalWindow* window = WindowLayoutActions::windowOfTab(source);
    return window ? window->displayAccessibility() : DisplayAccessibility{};
}

}  // namespace

// The accessibility settings are read once here, so a change of settings during the drag does not
// alter it. Nothing is shown or registered until run().
PaneDragController::PaneDragController(PaneView* pane, TabContentView* source, Running& running,
                                       const TerminalWindowPanes& windows)
    : pane_(pane),
      source_(source),
      accessibility_(accessibilityOf(source)),
      drags_(running),
      windows_(windows) {}

// After finish() this finds no thumbnail and no overlays left and does nothing more; it matters
// when the controller is destroyed in the middle of a drag.
PaneDragController::~PaneDragController() {
    tearDown();
}

// The controller gets no parent and nobody else owns it: run() or finish() ends its life with
// deleteLater().
void PaneDragController::start(TabContentView& tab, PaneView& pane, Running& running,
                               const TerminalWindowPanes& windows) {
    if (running.current()) return;
    auto* drag = new PaneDragController(&pane, &tab, running, windows);
    drag->run();
}

// The last return serves a pane that is not among the tab's leaves; its widget geometry stands in
// for a slot.
QRectF PaneDragController::frame(PaneView* pane, TabContentView* tab) {
    if (tab->zoomed() == pane) return QRectF(tab->rect());
    for (const auto& [leaf, rect] : leafFrames(*tab))
        if (leaf == pane) return rect;
    return QRectF(pane->geometry());
}

// Padding and title bar come off before dividing by the cell. With a cell 8 wide, a leaf 200 wide
// gives (200 - 28) / 8 = 21.5 columns and passes, while 180 gives 19 and fails. A single leaf that
// is too small refuses the whole layout.
bool PaneDragController::fits(const std::vector<QSizeF>& leaves, QSizeF cell, double titleBar) {
    // Without a usable cell size nothing can be measured, and the divisions below would be by
    // zero, so the rule does not apply.
    if (cell.width() <= 0 || cell.height() <= 0) return true;
    for (const QSizeF& leaf : leaves) {
        const double columns = (leaf.width() - horizontalPadding) / cell.width();
        const double rows = (leaf.height() - titleBar - verticalPadding) / cell.height();
        if (columns < minimumColumns || rows < minimumRows) return false;
    }
    return true;
}

// A centre drop swaps two panes and adds no split, so it skips the size rule. That test must come
// first, because a centre zone has no direction to dereference below.
bool PaneDragController::allowsDrop(PaneDropZone zone, PaneView* onto, TabContentView* tab) const {
    if (zone.isCenter() || !pane_) return true;
    // The move tried on a copy of the tab's tree.
    SplitLayout<PaneView> copy(tab->layoutSnapshot());
    // Within one tab the pane also gives up its old slot, so its neighbours' new sizes count. From
    // another tab it is a pure insertion, and only the receiving tab is measured.
    if (tab == source_)
        copy.move(pane_, onto, *zone.direction());
    else
        copy.insert(pane_, onto, *zone.direction());
    const auto cell = paneCellSize(pane_);
    if (!cell) return true;
    const auto mode = PaneTitleBar::visibilityMode();
    // The automatic mode is judged by the tree after the move: a tab with one pane that receives a
    // second gets title bars, so 26 points come off the height of both leaves.
    const bool bars = mode == PaneTitleBar::VisibilityMode::always ||
                      (mode == PaneTitleBar::VisibilityMode::automatic && copy.panes().size() > 1);
    std::vector<QSizeF> leaves;
    for (const auto& [leaf, rect] : leafFrames(copy, tab->size())) leaves.push_back(rect.size());
    return fits(leaves, *cell, bars ? titleBarHeight : 0);
}

// Works out what lies under a screen point without changing anything, so update() and drop() can
// both ask. The kind stays none over the dragged pane itself, in the gaps between panes and on the
// window's edges beside or below the content.
PaneDragController::Target PaneDragController::target(QPoint global) const {
    Target found;
    TerminalWindow* window = nullptr;
    for (TerminalWindow* candidate : windows_.terminalWindows())
        if (candidate->isVisible() && candidate->tabGroup() &&
            candidate->tabGroup()->frameGeometry().contains(global)) {
            window = candidate;
            break;
        }
    if (!window) {
        found.kind = Target::Kind::newWindow;
        return found;
    }
    TabContentView* tab = window->content();
    if (!tab) return found;
    const QPoint local = tab->mapFromGlobal(global);
    if (tab->rect().contains(local)) {
        std::vector<std::pair<PaneView*, QRectF>> candidates;
        // A zoomed pane covers its whole tab, so it is the only candidate there; the split frames
        // of the other panes would match places where they are not visible.
        if (PaneView* zoomed = tab->zoomed())
            candidates.emplace_back(zoomed, QRectF(tab->rect()));
        else
            candidates = leafFrames(*tab);
        for (const auto& [leaf, rect] : candidates) {
            if (!rect.contains(local)) continue;
            if (leaf == pane_) return found;
            found.kind = Target::Kind::pane;
            found.tab = tab;
            found.pane = leaf;
            found.zone = PaneDropZone::zone(
                local.x(), local.y(), LayoutRect{rect.x(), rect.y(), rect.width(), rect.height()});
            found.allowed = allowsDrop(found.zone, leaf, tab);
            return found;
        }
        return found;
    }
    // Only points above the content count, since the window's frame is already known to contain
    // the pointer. Points to the left, to the right or below keep the kind none.
    if (local.y() < 0) {  // the title and tab bar above the content
        found.kind = Target::Kind::newTab;
        found.window = window;
    }
    return found;
}

// Null when the tab never had an overlay, and also when the overlay was destroyed since: the map
// entry stays, but its QPointer is empty.
DropZoneOverlay* PaneDragController::overlay(TabContentView* tab) const {
    const auto found = overlays_.find(tab);
    return found == overlays_.end() ? nullptr : found->second.data();
}

// An overlay is made the first time its tab is needed and reused until tearDown(). It takes the
// tab's size at that moment and is raised above the panes.
DropZoneOverlay* PaneDragController::overlayFor(TabContentView* tab) {
    if (DropZoneOverlay* existing = overlay(tab)) return existing;
    auto* made = new DropZoneOverlay(accessibility_.increaseContrast, tab);
    made->setGeometry(tab->rect());
    made->raise();
    made->show();
    overlays_[tab] = made;
    return made;
}

void PaneDragController::run() {
    // Leaving here happens before the drag is registered as current, so a failed start does not
    // block the next one.
    if (!pane_ || !source_ || !source_->window() || !source_->window()->isVisible()) {
        deleteLater();
        return;
    }
    drags_.current_ = this;
    // Unzooming comes before frame() is asked, so the placeholder marks the pane's slot in the
    // split and not the whole tab, and the tab's other panes become reachable as targets.
    if (source_->zoomed()) source_->toggleZoom();
    DropZoneOverlay* origin = overlayFor(source_);
    origin->placeholder = frame(pane_, source_);
    origin->update();
    showThumbnail();
    announceForAccessibility(
        QStringLiteral("Dragging ") + pane_->displayName() + QStringLiteral(". Escape cancels."),
        source_);
    // Installed on the application so that events are seen whichever widget receives them. The
    // running flag is set last; until then eventFilter() and finish() do nothing.
    qApp->installEventFilter(this);
    running_ = true;
}

// The thumbnail follows each move, but overlays and speech change only when the target does, so
// moving about within one drop zone costs no repaint.
void PaneDragController::update(QPoint global) {
    if (thumbnail_) thumbnail_->move(global + QPoint(pointerOffset, pointerOffset));
    const Target next = target(global);
    if (next == target_) return;
    target_ = next;
    // Old previews are cleared in each overlay first, because the new target may lie in another
    // tab or nowhere.
    for (auto& [tab, weakOverlay] : overlays_) {
        if (!weakOverlay) continue;
        weakOverlay->preview.reset();
        if (tab != source_) weakOverlay->label.reset();
        weakOverlay->update();
    }
    QString spoken;
    switch (next.kind) {
        case Target::Kind::pane: {
            if (!next.tab || !next.pane) break;
            DropZoneOverlay* view = overlayFor(next.tab);
            const QRectF slot = frame(next.pane, next.tab);
            const LayoutRect r =
                next.zone.previewRect(LayoutRect{slot.x(), slot.y(), slot.width(), slot.height()});
            view->preview = QRectF(r.x, r.y, r.width, r.height);
            view->refused = !next.allowed;
            view->label = next.allowed ? next.zone.spokenDescription(next.pane->displayName())
                                       : QStringLiteral("Too narrow");
            view->update();
            spoken = *view->label;
            break;
        }
        case Target::Kind::newTab: {
            if (!next.window || !next.window->content()) break;
            DropZoneOverlay* view = overlayFor(next.window->content());
            view->preview = QRectF(next.window->content()->rect());
            view->refused = false;
            view->label = QStringLiteral("Drop: New Tab");
            view->update();
            spoken = QStringLiteral("New tab");
            break;
        }
        case Target::Kind::newWindow:
            spoken = QStringLiteral("New window");
            break;
        case Target::Kind::none:
            break;
    }
    // The same sentence is not repeated: going straight from one window's tab bar to another's
    // says "New tab" once. Passing over a spot with no target empties the last sentence, so coming
    // back is spoken again.
    if (!spoken.isEmpty() && spoken != lastLabel_) announceForAccessibility(spoken, source_);
    lastLabel_ = spoken;
}

void PaneDragController::showThumbnail() {
    const double paneWidth = pane_->width();
    // A pane 600 wide gives 180; one 400 wide gives 120, raised to 140; one 1000 wide gives 300,
    // cut to 260.
    const double w =
        std::clamp(thumbnailShare * paneWidth, thumbnailMinimumWidth, thumbnailMaximumWidth);
    // Keeps the pane's proportions: 600 by 400 becomes 180 by 120. The lower bound of 1 avoids
    // dividing by zero for a pane without width.
    const double h = w * pane_->height() / std::max(paneWidth, 1.0);
    // The panel floats near the pointer, so it must be transparent for input and take no focus;
    // otherwise it could catch the mouse or take the keyboard from the window. It has no parent,
    // and closing it in tearDown() deletes it.
    auto* panel =
        new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                 Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowOpacity(0.88);
    panel->setFixedSize(int(w), int(h));
    panel->setStyleSheet(
        QStringLiteral("background: black; border: 1.5px solid palette(highlight);"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    image_ = new QLabel(panel);
    image_->setAlignment(Qt::AlignCenter);
    image_->setStyleSheet(QStringLiteral("border: none;"));
    auto* name = new QLabel(pane_->displayName(), panel);
    QFont font = name->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    name->setFixedHeight(18);
    name->setStyleSheet(
        QStringLiteral("color: white; background: rgba(0, 0, 0, 153); border: none;"));
    layout->addWidget(image_, 1);
    layout->addWidget(name);
    panel->move(QCursor::pos() + QPoint(pointerOffset, pointerOffset));
    panel->show();
    thumbnail_ = panel;
    refreshThumbnail();
    // With reduced motion the first picture stays; otherwise it is renewed every 250 milliseconds.
    if (accessibility_.reduceMotion) return;
    thumbnailTimer_ = new QTimer(this);
    thumbnailTimer_->setInterval(thumbnailIntervalMs);
    connect(thumbnailTimer_, &QTimer::timeout, this, &PaneDragController::refreshThumbnail);
    thumbnailTimer_->start();
}

void PaneDragController::refreshThumbnail() {
    if (!pane_ || !thumbnail_) return;
    // The callback holds only a weak pointer to the label and not the controller, so a picture
    // that arrives after the drag has ended is dropped.
    QPointer<QLabel> weak(image_);
    renderPaneThumbnail(pane_, [weak](std::optional<QImage> image) {
        if (!weak) return;
        if (!image) return weak->clear();
        weak->setPixmap(QPixmap::fromImage(*image).scaled(weak->size(), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation));
    });
}

// Can run twice, from finish() and again from the destructor. The overlays are hidden at once
// because deleteLater() waits for the event loop, and they must not stay visible until then.
void PaneDragController::tearDown() {
    if (thumbnailTimer_) thumbnailTimer_->stop();
    if (thumbnail_) thumbnail_->close();
    thumbnail_ = nullptr;
    for (auto& [tab, weakOverlay] : overlays_)
        if (weakOverlay) {
            weakOverlay->hide();
            weakOverlay->deleteLater();
        }
    overlays_.clear();
}

// Moves are passed on to their widgets. The left button's release and Escape end the drag and are
// swallowed, so the Escape that cancels does not also reach the terminal's program.
bool PaneDragController::eventFilter(QObject*, QEvent* event) {
    if (!running_) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
            update(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return false;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            finish(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
            cancel();
            return true;
        default:
            return false;
    }
}

void PaneDragController::cancel() {
    finish(std::nullopt);
}

// The one way out for a drop and a cancel; without a point nothing moves. Clearing the running
// flag first makes a second call, or an event that arrives while the drop is carried out, do
// nothing.
void PaneDragController::finish(std::optional<QPoint> dropAt) {
    if (!running_) return;
    running_ = false;
    if (drags_.current_ == this) drags_.current_ = nullptr;
    qApp->removeEventFilter(this);
    // Overlays and thumbnail go before the drop rearranges the tabs and windows they belong to.
    tearDown();
    if (!dropAt) {
        if (source_) announceForAccessibility(QStringLiteral("Move cancelled."), source_);
    } else {
        drop(*dropAt);
    }
    // Deferred because this usually runs inside the controller's own event filter, which still has
    // to return.
    deleteLater();
}

void PaneDragController::drop(QPoint global) {
    TerminalWindow* sourceWindow = WindowLayoutActions::windowOfTab(source_);
    if (!sourceWindow || !pane_) return;
    // Asked afresh for the release point and not taken from the last move, so the drop lands where
    // the button was let go.
    const Target at = target(global);
    PaneView* pane = pane_;
    switch (at.kind) {
        case Target::Kind::none:
            return;
        case Target::Kind::newWindow:
            // The shift moves the point up and to the left: a release at (500, 300) passes on
            // (460, 288).
            WindowLayoutActions::movePaneToNewWindow(pane, global + newWindowShift);
            return;
        case Target::Kind::newTab:
            if (!at.window) return;
            // The only pane of a tab, dropped on its own window's tab bar, would merely swap its
            // tab for an equal one, so nothing is done.
            if (at.window == sourceWindow && source_->panes().size() == 1) return;
            WindowLayoutActions::movePaneToNewTab(pane, at.window, sourceWindow);
            return;
        case Target::Kind::pane:
            break;
    }
    if (!at.tab || !at.pane) return;
    if (!at.allowed) {
        QApplication::beep();
        announceForAccessibility(QStringLiteral("Too narrow. Nothing moved."), at.tab);
        return;
    }
    if (at.tab == source_) {
        if (at.zone.isCenter())
            source_->rearranger().swapPanes(pane, at.pane,
                               pane->displayName() + QStringLiteral(" swapped with ") +
                                   at.pane->displayName() + QLatin1Char('.'));
        else
            source_->rearranger().placePane(pane, at.pane, *at.zone.direction());
        // The source is checked again because the tab may have gone during the move.
        if (source_) source_->focus(pane, true);
        return;
    }
    if (at.zone.isCenter())
        LayoutCommands::swapPanesAcrossTabs(pane, at.pane);
    else
        LayoutCommands::movePaneToTab(pane, at.tab, at.pane, *at.zone.direction());
}

}  // namespace Ombry
