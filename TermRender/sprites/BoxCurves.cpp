// Rounded corners (╭╮╯╰) and diagonals (╱╲╳): antialiased strokes of the light thickness.
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "TermRender/sprites/SpriteParts.h"

namespace TermRender::SpriteParts {

namespace {

// Angle of point p around centre c in Qt's arc convention (degrees, counter-clockwise on
// screen, y downwards).
double screenAngle(QPointF c, QPointF p) {
    return std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180.0 / std::numbers::pi;
}

void drawArc(std::uint32_t c, SpriteCanvas& canvas) {
    const int t = canvas.thickness();
    const double w = canvas.width();
    const double h = canvas.height();
    const double cx = (canvas.width() - t) / 2 + t / 2.0;
    const double cy = (canvas.height() - t) / 2 + t / 2.0;
    const double verticalEnd = (c == 0x256D || c == 0x256E) ? h : 0;
    const double horizontalEnd = (c == 0x256D || c == 0x2570) ? w : 0;
    const double radius = std::min(std::abs(verticalEnd - cy), std::abs(horizontalEnd - cx));
    const double towardsV = verticalEnd > cy ? 1 : -1;
    const double towardsH = horizontalEnd > cx ? 1 : -1;

    // The arc is tangent to the vertical stroke at arcStart and to the horizontal one at arcEnd.
    const QPointF arcStart(cx, cy + towardsV * radius);
    const QPointF arcEnd(cx + towardsH * radius, cy);
    const QPointF centre(cx + towardsH * radius, cy + towardsV * radius);
    const double start = screenAngle(centre, arcStart);
    double sweep = screenAngle(centre, arcEnd) - start;
    if (sweep > 180) {
        sweep -= 360;
    } else if (sweep <= -180) {
        sweep += 360;
    }
    QPainterPath path(QPointF(cx, verticalEnd));
    path.lineTo(arcStart);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start,
               sweep);
    path.lineTo(horizontalEnd, cy);
    canvas.strokePath(path, t, false);
}

void drawDiagonal(std::uint32_t c, SpriteCanvas& canvas) {
    const double w = canvas.width();
    const double h = canvas.height();
    QPainterPath path;
    if (c == 0x2571 || c == 0x2573) {
        path.moveTo(w, 0);
        path.lineTo(0, h);
    }
    if (c == 0x2572 || c == 0x2573) {
        path.moveTo(0, 0);
        path.lineTo(w, h);
    }
    canvas.strokePath(path, canvas.thickness(), true);
}

}  // namespace

bool drawCurves(std::uint32_t c, SpriteCanvas& canvas) {
    if (c >= 0x256D && c <= 0x2570) {
        drawArc(c, canvas);
        return true;
    }
    if (c >= 0x2571 && c <= 0x2573) {
        drawDiagonal(c, canvas);
        return true;
    }
    return false;
}

}  // namespace TermRender::SpriteParts
