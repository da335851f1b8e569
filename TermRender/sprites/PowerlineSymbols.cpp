// Powerline triangles: filled (U+E0B0, U+E0B2) and outlined (U+E0B1, U+E0B3) arrows.
#include <QPainterPath>

#include "TermRender/sprites/SpriteParts.h"

namespace TermRender::SpriteParts {

bool drawPowerline(std::uint32_t c, SpriteCanvas& canvas) {
    if (c < 0xE0B0 || c > 0xE0B3) {
        return false;
    }
    const double w = canvas.width();
    const double h = canvas.height();
    const bool pointsRight = c <= 0xE0B1;
    const double apex = pointsRight ? w : 0;
    const double base = pointsRight ? 0 : w;
    QPainterPath path(QPointF(base, 0));
    // The path runs from one base corner over the apex to the other; h is a double, so an odd
    // height keeps its half pixel (17 gives 8.5).
    path.lineTo(apex, h / 2);
    path.lineTo(base, h);
    if (c == 0xE0B0 || c == 0xE0B2) {
        path.closeSubpath();
        canvas.fillPath(path);
    } else {
        // The path stays open here, so no line is drawn along the base edge.
        canvas.strokePath(path, canvas.thickness(), false);
    }
    return true;
}

}  // namespace TermRender::SpriteParts
