// The pane grab handle: its pill and gestures.
#include "app/pane/PaneGrabHandle.h"

#include <QMouseEvent>
#include <cmath>

#include "app/pane/PaneTitleBar.h"
#include "app/pane/PaneView.h"

namespace Ombry {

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
    downPosition_ = event->globalPosition().toPoint();
}

void PaneGrabHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!downPosition_ || !pane_) return;
    const QPoint delta = event->globalPosition().toPoint() - *downPosition_;
    if (std::hypot(delta.x(), delta.y()) < PaneTitleBar::dragThreshold) return;
    const QPoint start = *downPosition_;
    downPosition_.reset();
    if (onDragStart) onDragStart(pane_, start);
}

void PaneGrabHandle::mouseReleaseEvent(QMouseEvent*) {
    downPosition_.reset();
}

void PaneGrabHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (pane_ && event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick(pane_);
}

}  // namespace Ombry
