// The view's drawing through the OpenGL pane renderer: the renderer draws the session's engine
// offscreen and the view paints the rows it redrew.
#pragma once

#include <memory>

#include "TermView/view/PaneDrawing.h"

class QWidget;

namespace TermSession {
class TerminalSurfaceSession;
}

namespace TermView {

namespace GLPaneDrawing {

// The terminal font size a new pane starts with, in points.
constexpr double defaultPointSize = 13;

// Throws TerminalSurfaceView::Failure (rendererUnavailable) when no renderer can be made.
std::unique_ptr<PaneDrawing> create(
    QWidget& widget, const std::shared_ptr<TermSession::TerminalSurfaceSession>& session);

}  // namespace GLPaneDrawing
}  // namespace TermView
