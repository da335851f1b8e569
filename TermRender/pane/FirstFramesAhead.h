// The first GL frames of a pane, drawn ahead offscreen in the current context so that the
// panes' own first frames find everything they would build on first use already made: the
// context's quad program, the atlas's textures in its share group, and what a software
// rasteriser builds for each kind of draw the first time it meets it (a full frame of text, a
// frame that redraws some rows under the scissor, the read-back of its rows into an image).
// Meant for the worker that makes the shared context (SharedGLContext's warm-up), before the
// panes draw in it. GL: a context current.
#pragma once

#include <memory>

namespace TermRender {

class RenderContext;

// Draws them with the context's atlas of the default font at the point size and scale (the
// panes' own, when they draw at that size); false when they could not be drawn.
bool drawFirstFramesAhead(const std::shared_ptr<RenderContext>& context, double pointSize,
                          double scale);

}  // namespace TermRender
