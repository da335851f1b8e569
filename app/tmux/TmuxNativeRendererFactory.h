// The renderers of a native tmux attachment's panes: the GL pane renderer with the point size and
// scale read once when the attachment is opened. No renderer (no render context) is the
// coordinator's `metalUnavailable`, which ends the attachment as a failed presentation.
#pragma once

#include <functional>
#include <memory>

#include "TermMux/tmux/TmuxNativeAttachmentCoordinator.h"
#include "TermRender/gl/TerminalRenderer.h"

namespace Ombry::TmuxNativeRendererFactory {

using Renderer = TermRender::TerminalRenderer;
using MakeRenderer = TermMux::TmuxNativeRuntime<Renderer>::MakeRenderer;
// How one renderer is made from a point size and a scale; null when none can be.
using Make = std::function<std::unique_ptr<Renderer>(double pointSize, double scale)>;

// Renderers made by `make` with the given size and scale; throws
// TermMux::TmuxNativeAttachmentCoordinator::PresentationFailure::metalUnavailable when it makes
// none.
MakeRenderer withSize(double pointSize, double scale, Make make);

// The user default "fontSize" (13 when unset) and the key window's scale, else the main
// screen's, else 2, read now; renderers on the process's shared render context.
MakeRenderer forOpening();

}  // namespace Ombry::TmuxNativeRendererFactory
