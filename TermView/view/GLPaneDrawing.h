// The view's drawing through the OpenGL pane renderer: the renderer draws the session's engine
// into the view's own OpenGL framebuffer during the view's paint.
#pragma once

#include <memory>

#include "TermView/view/PaneDrawing.h"

class QOpenGLWidget;

namespace TermSession {
class TerminalSurfaceSession;
}

namespace TermView {

namespace GLPaneDrawing {

// Throws TerminalSurfaceView::Failure (rendererUnavailable) when no renderer can be made.
std::unique_ptr<PaneDrawing> create(
    QOpenGLWidget& widget, const std::shared_ptr<TermSession::TerminalSurfaceSession>& session);

}  // namespace GLPaneDrawing
}  // namespace TermView
