/*
 * Both constructors give one session to the base view and keep a second, stream-typed pointer to
 * it.
 */
#include "TermView/view/StreamTerminalView.h"

namespace TermView {

// The base is initialized before the member, so it gets a copy; moving there would leave
// streamSession_ null.
StreamTerminalView::StreamTerminalView(std::shared_ptr<TermSession::StreamTerminalSession> session,
                                       QWidget* parent)
    : TerminalSurfaceView(session, parent), streamSession_(std::move(session)) {}

StreamTerminalView::StreamTerminalView(std::shared_ptr<TermSession::StreamTerminalSession> session,
                                       std::unique_ptr<PaneDrawing> drawing, QWidget* parent)
    : TerminalSurfaceView(session, std::move(drawing), parent),
      streamSession_(std::move(session)) {}

}  // namespace TermView
