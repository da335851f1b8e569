// The pane grab handle: its pill and gestures.
#include "app/pane/PaneGrabHandle.h"

#include <QMouseEvent>

#include "app/pane/PaneView.h"

namespace Ombry {

// Turns pointer input on a thin strip into two hook calls, each made with the pane. A left press
// arms drag_, moves feed it global positions, and when it answers a start point onDragStart gets
// that point; a release ends the gesture. The pill is a child shown between enter and leave and
// transparent to the mouse, so a press on it reaches the handle.
PaneGrabHandle::PaneGrabHandle(PaneView* pane) : pane_(pane) {
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_Hover);
    pill_ = new QWidget(this);
    pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill_->setStyleSheet(
        QStringLiteral("background: rgba(255, 255, 255, 140); border-radius: 2px;"));
    pill_->hide();
}

void PaneGrabHandle::resizeEvent(QResizeEvent*) {
    pill_->setGeometry((width() - pillWidth) / 2, 1, pillWidth, pillHeight);
}

void PaneGrabHandle::enterEvent(QEnterEvent*) {
    pill_->show();
}

void PaneGrabHandle::leaveEvent(QEvent*) {
    pill_->hide();
}

void PaneGrabHandle::mousePressEvent(QMouseEvent* event) {
    if (!pane_ || event->button() != Qt::LeftButton) return;
    drag_.press(event->globalPosition().toPoint());
}

void PaneGrabHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pane_) return;
    // The hook is tested after the move, so the gesture advances even while no hook is set.
    if (const auto start = drag_.move(event->globalPosition().toPoint()); start && onDragStart)
        onDragStart(pane_, *start);
}

void PaneGrabHandle::mouseReleaseEvent(QMouseEvent*) {
    drag_.release();
}

void PaneGrabHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (pane_ && event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick(pane_);
}

}  // namespace Ombry
