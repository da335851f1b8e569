// The library panel's drawn symbols.
#include "app/library/LibrarySymbols.h"

#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace Ombry::LibrarySymbols {

namespace {

// Draws the panel's icons as vector shapes, so they scale with the box they are given. Each icon
// is fitted into a centred square from inset and, but for the white tick of a filled circle, takes
// the caller's colour; rowHighlight instead fills the whole rectangle it gets. Every drawing
// function saves the painter and restores it, so a caller's pen, brush and hints survive.
constexpr double strokeWidth = 1.4;
constexpr double highlightOpacity = 0.22;
constexpr double highlightRadius = 8;

QPen pen(const QColor& color) {
    QPen made(color, strokeWidth);
    made.setCapStyle(Qt::RoundCap);
    made.setJoinStyle(Qt::RoundJoin);
    return made;
}

QRectF inset(const QRectF& box) {
    // Leaves 1 unit free on each side, enough for the half of the 1.4 stroke that falls outside
    // the outline. A 20 by 16 box at the origin gives a square of 14 at (3, 1).
    const double side = std::min(box.width(), box.height()) - 2;
    return {box.center().x() - side / 2, box.center().y() - side / 2, side, side};
}

}  // namespace

void star(QPainter& painter, const QRectF& box, bool filled, const QColor& color) {
    const QRectF square = inset(box);
    const QPointF centre = square.center();
    const double outer = square.width() / 2;
    const double inner = outer * 0.45;
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        // Starts at -90 degrees, which is straight up as y grows downwards, and moves 36 degrees
        // per point.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        // Even points are the five tips, odd ones the notches between them: with an outer radius
        // of 7 the notches lie at 3.15.
        const double radius = i % 2 == 0 ? outer : inner;
        points << QPointF(centre.x() + radius * std::cos(angle),
                          centre.y() + radius * std::sin(angle));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen(color));
    painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    painter.drawPolygon(points);
    painter.restore();
}

void dottedCircle(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen dotted = pen(color);
    dotted.setStyle(Qt::DotLine);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(inset(box));
    painter.restore();
}

void checkCircle(QPainter& painter, const QRectF& box, const QColor& color, bool filled) {
    const QRectF circle = inset(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen(color));
    painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    painter.drawEllipse(circle);
    const double s = circle.width();
    QPainterPath mark;
    mark.moveTo(circle.left() + s * 0.28, circle.top() + s * 0.52);
    mark.lineTo(circle.left() + s * 0.44, circle.top() + s * 0.68);
    mark.lineTo(circle.left() + s * 0.72, circle.top() + s * 0.34);
    // On a filled circle the tick would vanish in the circle's own colour, so it is drawn white.
    painter.setPen(pen(filled ? QColor(Qt::white) : color));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mark);
    painter.restore();
}

void crossCircle(QPainter& painter, const QRectF& box, const QColor& color) {
    const QRectF circle = inset(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    // Half the extent of the cross on each axis. Its ends lie about 0.45 of the width from the
    // centre, just inside the circle's radius of 0.5.
    const double s = circle.width() * 0.32;
    const QPointF c = circle.center();
    painter.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
    painter.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
    painter.restore();
}

void magnifyingGlass(QPainter& painter, const QRectF& box, const QColor& color) {
    const QRectF square = inset(box);
    const double side = square.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(square.left(), square.top(), side * 0.7, side * 0.7));
    // The lens has its centre and radius at 0.35 of the side, so its rim crosses the diagonal at
    // about 0.35 + 0.25 = 0.6, where the handle begins.
    painter.drawLine(QPointF(square.left() + side * 0.6, square.top() + side * 0.6),
                     square.bottomRight());
    painter.restore();
}

void calendar(QPainter& painter, const QRectF& box, const QColor& color) {
    const QRectF square = inset(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(square.adjusted(0, square.height() * 0.12, 0, 0), 2, 2);
    // Measured from the full square, not from the lowered page: with a side of 14 the page starts
    // 1.68 down and the bar lies at 5.32.
    const double bar = square.top() + square.height() * 0.38;
    painter.drawLine(QPointF(square.left(), bar), QPointF(square.right(), bar));
    painter.restore();
}

void rowHighlight(QPainter& painter, const QRectF& rect, const QColor& accent) {
    QColor fill = accent;
    // Replaces the accent's own alpha rather than scaling it, so a translucent accent gives the
    // same strength of highlight.
    fill.setAlphaF(highlightOpacity);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, highlightRadius, highlightRadius);
    painter.restore();
}

}  // namespace Ombry::LibrarySymbols
