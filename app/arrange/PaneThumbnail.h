// A pane's live thumbnail: its current frame drawn offscreen at the pane view's backing pixel
// size and handed back on the main thread. Arrange mode, the overview and the pane drag use it.
#pragma once

#include <QImage>
#include <QSizeF>
#include <functional>
#include <optional>

namespace Ombry {

class PaneView;

// Whether the pane draws with a renderer (a terminal surface); stub panes do not.
bool paneHasRenderer(PaneView* pane);
// The completion runs later on the main thread with the image, or none when the pane has no
// renderer, a size below one pixel or a failed draw. It is not called when the pane's renderer
// is gone by then.
void renderPaneThumbnail(PaneView* pane, std::function<void(std::optional<QImage>)> completion);
// The pane's cell in points, each side at least 1; none without a renderer.
std::optional<QSizeF> paneCellSize(PaneView* pane);

}  // namespace Ombry
