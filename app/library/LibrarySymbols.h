// The library panel's small symbols, drawn with QPainter so they look the same on every desktop:
// the favourite star, the outcome marks of history rows, the search glass and the phrase button's
// calendar and check mark.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace Ombry::LibrarySymbols {

void star(QPainter& painter, const QRectF& box, bool filled, const QColor& color);
void dottedCircle(QPainter& painter, const QRectF& box, const QColor& color);
void checkCircle(QPainter& painter, const QRectF& box, const QColor& color, bool filled);
void crossCircle(QPainter& painter, const QRectF& box, const QColor& color);
void magnifyingGlass(QPainter& painter, const QRectF& box, const QColor& color);
void calendar(QPainter& painter, const QRectF& box, const QColor& color);

// The row highlight: the accent colour at 22 % in a rounded rectangle of radius 8.
void rowHighlight(QPainter& painter, const QRectF& rect, const QColor& accent);

}  // namespace Ombry::LibrarySymbols
