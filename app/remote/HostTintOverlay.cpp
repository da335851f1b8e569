/*
 * Paints an environment's border, wash and badge over the parent widget and keeps to the parent's
 * size through an event filter. The setters only store their values, and setEnvironment also asks
 * for a repaint. The accessible name is built from both values by updateAccessibility, which has
 * to be called after either setter for the name to follow.
 */
#include "app/remote/HostTintOverlay.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace Ombry {

HostTintOverlay::HostTintOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (parent) {
        setGeometry(parent->rect());
        // Only the parent given here is watched; moving the overlay to another parent would need a
        // new filter.
        parent->installEventFilter(this);
    }
    updateAccessibility();
}

bool HostTintOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Follows the pane's size.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void HostTintOverlay::setEnvironment(OmbryLibrary::HostEnvironment environment) {
    environment_ = std::move(environment);
    update();
}

void HostTintOverlay::setHost(QString host) {
    // No repaint: the host is not drawn and shows up only in the accessible name.
    host_ = std::move(host);
}

void HostTintOverlay::updateAccessibility() {
    QString label = QString::fromStdString(environment_.badge().value_or(""));
    if (!host_.isEmpty()) label += QStringLiteral(" host ") + host_;
    setAccessibleName(label);
}

void HostTintOverlay::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

void HostTintOverlay::paintEvent(QPaintEvent*) {
    const auto rgb = environment_.rgb();
    const auto badge = environment_.badge();
    // Without both a colour and a badge nothing is drawn, not even the border.
    if (!rgb || !badge) return;
    const QColor base = QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2]));
    const bool heavy = environment_.isProduction();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QColor border = base;
    border.setAlphaF(float(borderAlpha));
    const qreal width = heavy ? thickBorder : thinBorder;
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's edge, so with an inset of 1 the 2-pixel border covers
    // 0 to 2 and is not clipped by the widget.
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));

    if (heavy) {
        QColor wash = base;
        wash.setAlphaF(float(washAlpha));
        // Filled before the badge, which therefore keeps its full colour.
        painter.fillRect(rect(), wash);
    }

    QFont font = this->font();
    font.setPointSize(badgeFontPoints);
    font.setBold(true);
    const QString text = QString::fromStdString(*badge);
    const QFontMetricsF metrics(font);
    const qreal w = metrics.horizontalAdvance(text);
    const qreal h = metrics.height();
    // In a pane 400 wide, a text of 30 puts the box at 400 - 30 - 16 = 354 with a width of 40, so
    // it ends 6 pixels from the right edge.
    const QRectF box(qreal(this->width()) - w - badgeRightGap, badgeTop, w + 2 * badgePaddingX,
                     h + 2 * badgePaddingY);
    QPainterPath path;
    path.addRoundedRect(box, badgeRadius, badgeRadius);
    painter.setPen(Qt::NoPen);
    painter.fillPath(path, base);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(box.left() + badgePaddingX, box.top() + badgePaddingY, w, h),
                     Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace Ombry
