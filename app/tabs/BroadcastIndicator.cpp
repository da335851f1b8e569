// The broadcast border and badge over a pane.
#include "app/tabs/BroadcastIndicator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace Ombry {
namespace {
// Draws a border and a badge over a pane through a child widget that setShown creates, refreshes
// or removes. The indicator filters the pane's events, so a resize leads to follow, which fits the
// overlay to the pane again and puts the badge back in its corner.
const QColor borderColor(255, 149, 0);
constexpr int badgeInset = 6;
}  // namespace

BroadcastIndicator::BroadcastIndicator(QWidget* pane) : QWidget(pane) {
    setObjectName(QStringLiteral("BroadcastIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = new QLabel(QCoreApplication::translate("TerminalReading", "Broadcast"), this);
    badge_->setStyleSheet(QStringLiteral(
        "background: rgb(255, 149, 0); color: black; padding: 1px 6px; border-radius: 4px;"));
    badge_->adjustSize();
    pane->installEventFilter(this);
    follow();
}

BroadcastIndicator* BroadcastIndicator::of(QWidget* pane) {
    // The search stops at direct children, so an indicator of a pane nested deeper is not taken
    // for this one's.
    return pane->findChild<BroadcastIndicator*>(QString(), Qt::FindDirectChildrenOnly);
}

void BroadcastIndicator::setShown(QWidget* pane, bool shown) {
    BroadcastIndicator* indicator = of(pane);
    if (!shown) {
        if (indicator) {
            pane->removeEventFilter(indicator);
            indicator->hide();
            indicator->deleteLater();
            // Deletion is deferred, so leaving the parent now makes of() return null at once, and
            // a following show builds a new indicator.
            indicator->setParent(nullptr);
        }
        return;
    }
    if (!indicator) indicator = new BroadcastIndicator(pane);
    indicator->follow();
    indicator->show();
    indicator->raise();
}

void BroadcastIndicator::follow() {
    const QWidget* pane = parentWidget();
    setGeometry(pane->rect());
    // In a pane 400 wide, a badge 80 wide goes to x = 400 - 80 - 6 - 2 = 312, y = 8.
    badge_->move(width() - badge_->width() - badgeInset - borderWidth, badgeInset + borderWidth);
}

bool BroadcastIndicator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) follow();
    return QWidget::eventFilter(watched, event);
}

void BroadcastIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(borderColor);
    pen.setWidth(borderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The pen is centred on the outline, so the inset of 1 keeps its full width of 2 inside the
    // widget.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

}  // namespace Ombry
