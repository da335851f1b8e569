// The fold peek's states, timer and bubble placement.
#include "app/pane/FoldPeekController.h"

#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/menu/MenuDispatcher.h"
#include "app/pane/PaneView.h"
#include "app/settings/AutoFoldSettingsPanel.h"

namespace Ombry {
namespace {
// The bubble's offsets from the pointer and its distance from the pane's edges.
constexpr int leftOfPointer = 12;
constexpr int belowPointer = 18;
constexpr int abovePointer = 12;
constexpr int edgeInset = 4;
}  // namespace

// The pane is the parent, so it deletes the controller and of() can find it among the pane's
// children.
FoldPeekController::FoldPeekController(PaneView& pane, TermView::TerminalSurfaceView& surface)
    : QObject(&pane), host_(&surface), watchedHost_(&surface) {
    setObjectName(QStringLiteral("FoldPeekController"));
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(showDelayMilliseconds);
    connect(timer_, &QTimer::timeout, this, &FoldPeekController::timerFired);
    // Without tracking, Qt sends moves only while a button is held, and the event filter treats
    // those as a reason to hide, so no peek would ever open.
    surface.setMouseTracking(true);
    surface.installEventFilter(this);
}

// Calling it again returns the controller already there, so a pane never gets two event filters
// from here. Null means the pane's surface is not a TerminalSurfaceView.
FoldPeekController* FoldPeekController::install(PaneView& pane) {
    if (auto* existing = of(pane)) return existing;
    auto* surface = qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
    if (!surface) return nullptr;
    return new FoldPeekController(pane, *surface);
}

FoldPeekController* FoldPeekController::of(PaneView& pane) {
    return pane.findChild<FoldPeekController*>(QString(), Qt::FindDirectChildrenOnly);
}

std::optional<FoldPeekBubble::Peek> FoldPeekController::peekAt(std::int64_t column,
                                                               std::int64_t row) const {
    if (!host_) return std::nullopt;
    // foldPeek takes the row first, the reverse of this method's own order.
    return host_->surfaceSession()->foldPeek(row, column, peekLines);
}

bool FoldPeekController::hover(std::int64_t column, std::int64_t row, QPoint point) {
    // The bubble is tested before the cell: it may cover rows that belong to no folded block, and
    // looking at those would close it under the pointer.
    if (bubble_ && bubble_->geometry()
                       .adjusted(-bubbleSlop, -bubbleSlop, bubbleSlop, bubbleSlop)
                       .contains(point)) {
        timer_->stop();
        return true;
    }
    const auto peek = peekAt(column, row);
    if (!peek) {
        hide();
        return false;
    }
    // Moves within the shown block or along the pending row change nothing. The timer is not
    // restarted, so small movements do not put off the bubble.
    if (shownFor_ == peek->promptRow || pending_ == row) return true;
    hide();
    pending_ = row;
    pendingColumn_ = column;
    pendingPoint_ = point;
    timer_->start();
    return true;
}

void FoldPeekController::hide() {
    timer_->stop();
    pending_.reset();
    if (bubble_) {
        bubble_->hide();
        // The bubble's own button can lead here through onSettings, so deleting it at once would
        // destroy the sender inside its click signal.
        bubble_->deleteLater();
        bubble_ = nullptr;
    }
    shownFor_.reset();
}

void FoldPeekController::timerFired() {
    if (!pending_) return;
    const std::int64_t row = *pending_;
    pending_.reset();
    if (!host_) return;
    // Asked again because the output may have changed or scrolled during the delay; if the cell is
    // no longer on a fold, nothing opens.
    const auto peek = peekAt(pendingColumn_, row);
    if (!peek) return;
    auto* bubble = new FoldPeekBubble(*peek);
    QPointer<FoldPeekController> self(this);
    bubble->onSettings = [self] {
        if (self) self->hide();
        // The panel is its menu target's, which the composition root registers.
        if (auto* target = MenuDispatcher::shared().target(AutoFoldMenuTarget::targetName))
            target->perform("open:", 0);
    };
    // The bubble becomes a child of the surface, so its geometry is in the same coordinates as the
    // pointer. It is placed before show() and so never appears elsewhere first.
    bubble->setParent(host_);
    bubble_ = bubble;
    shownFor_ = peek->promptRow;
    place(pendingPoint_);
    bubble->show();
    bubble->raise();
}

void FoldPeekController::place(QPoint point) {
    const QSize size = bubble_->sizeHint().boundedTo({FoldPeekBubble::maximumWidth, 10000});
    const int width = host_->width();
    const int height = host_->height();
    // For a surface of 800 by 600, a bubble of 300 by 120 and the pointer at (700, 550), x is the
    // smaller of 496 and 688, so 496. Below the pointer y would be 568 and the bottom 688, past
    // 596, so it goes above at 550 - 120 - 12 = 418.
    const int x = std::min(std::max(width - size.width() - edgeInset, edgeInset),
                           std::max(point.x() - leftOfPointer, edgeInset));
    int y = point.y() + belowPointer;
    if (y + size.height() > height - edgeInset)
        y = std::max(point.y() - size.height() - abovePointer, edgeInset);
    bubble_->setGeometry(x, y, size.width(), size.height());
}

bool FoldPeekController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watchedHost_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            // A move with a button held is a drag, such as selecting text, and the bubble would be
            // in its way.
            if (move->buttons() != Qt::NoButton) {
                hide();
                break;
            }
            const QPoint point = move->position().toPoint();
            const auto cell = host_->gridPoint(host_->pixelPoint(move->position()).x(),
                                               host_->pixelPoint(move->position()).y());
            hover(cell.column, cell.row, point);
            break;
        }
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::Leave:
            hide();
            break;
        default:
            break;
    }
    // The base filter returns false, so the surface still receives each event that was looked at
    // here.
    return QObject::eventFilter(watched, event);
}

}  // namespace Ombry
