// The colour patch's drawing.
#include "app/settings/Swatch.h"

#include <QPainter>
#include <QPainterPath>

namespace Ombry {

Swatch::Swatch(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {
    setFixedSize(width, height);
}

void Swatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The one-pixel pen is centred on the path, so the half-pixel inset keeps the outline inside
    // the widget: 18 by 14 gives edges at 0.5 to 17.5 and 0.5 to 13.5.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                           cornerRadius);
    painter.fillPath(outline, fill_);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPath(outline);
}

}  // namespace Ombry
