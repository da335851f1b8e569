// The privacy cover: background and padlock.
#include "app/applock/PrivacyCover.h"

#include <QPainter>
#include <QPainterPath>

namespace Ombry {
namespace {

// The padlock's height: about a large title's size.
constexpr int padlockHeight = 34;

}  // namespace

// Paints a padlock in the middle of a plain window background. Auto fill lays the background
// before paintEvent runs, so painting adds only the shackle and the body, both sized from one
// height and recomputed from the widget's centre at each paint.
PrivacyCover::PrivacyCover(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName({});
}

void PrivacyCover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::PlaceholderText);
    const qreal height = padlockHeight;
    const qreal width = height * 0.8;
    const QPointF centre = rect().center();
    const QRectF body(centre.x() - width / 2, centre.y() - height * 0.1, width, height * 0.6);
    // With a height of 34 the shackle box is 27.2 high and starts 17 above the centre, so its
    // middle lies 3.4 above the centre, exactly at the body's top edge.
    const QRectF shackle(centre.x() - width * 0.32, centre.y() - height * 0.5, width * 0.64,
                         height * 0.8);
    QPen pen(ink, height * 0.12);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this
    // draws the upper half.
    painter.drawArc(shackle, 0, 180 * 16);
    painter.drawLine(QPointF(shackle.left(), shackle.center().y()),
                     QPointF(shackle.left(), body.top()));
    painter.drawLine(QPointF(shackle.right(), shackle.center().y()),
                     QPointF(shackle.right(), body.top()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(body, height * 0.08, height * 0.08);
}

}  // namespace Ombry
