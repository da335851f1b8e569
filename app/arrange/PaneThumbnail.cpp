// The pane thumbnail through the pane's terminal surface.
#include "app/arrange/PaneThumbnail.h"

#include <QTimer>
#include <algorithm>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

// Reaches a pane's terminal surface to draw a thumbnail or read the cell size. The other functions
// all start from this lookup, which gives null both for a null pane and for a surface of another
// class, so one null test covers every pane without a renderer.
TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    return pane ? qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()) : nullptr;
}

}  // namespace

bool paneHasRenderer(PaneView* pane) {
    return surfaceOf(pane) != nullptr;
}

void renderPaneThumbnail(PaneView* pane, std::function<void(std::optional<QImage>)> completion) {
    TermView::TerminalSurfaceView* surface = surfaceOf(pane);
    if (!surface) {
        // Goes through the event loop so the completion does not run inside this call, even when
        // there is nothing to draw.
        QTimer::singleShot(0, [completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    const qreal scale = pane->devicePixelRatioF();
    const int width = int(pane->width() * scale);
    const int height = int(pane->height() * scale);
    surface->renderThumbnail(width, height, std::move(completion));
}

std::optional<QSizeF> paneCellSize(PaneView* pane) {
    TermView::TerminalSurfaceView* surface = surfaceOf(pane);
    if (!surface) return std::nullopt;
    const double scale = std::max(1.0, double(pane->devicePixelRatioF()));
    // Dividing by the scale turns device pixels into points: a cell 18 pixels wide at scale 2 is 9
    // points.
    const auto& metrics = surface->geo().metrics;
    return QSizeF(std::max(1.0, metrics.cellWidth / scale),
                  std::max(1.0, metrics.cellHeight / scale));
}

}  // namespace Ombry
