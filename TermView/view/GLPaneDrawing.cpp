#include "view/GLPaneDrawing.h"

namespace TermView::GLPaneDrawing {

std::unique_ptr<PaneDrawing> create(QOpenGLWidget&, const std::shared_ptr<TerminalSurfaceSession>&) {
    // The OpenGL pane renderer is not part of this build yet.
    return nullptr;
}

}  // namespace TermView::GLPaneDrawing
