#pragma once

#include <QImage>
#include <span>

#include "TermFrame/frame/FrameSource.h"
#include "TermRender/overlay/ViewportHighlight.h"
#include "TermRender/records/CursorLook.h"
#include "TermRender/records/Quad.h"

namespace TermRender {

class GlyphAtlas;

// The quads painted on the CPU (SoftwareQuadPainter) into a new opaque image cleared to the
// colour: what the GL renderer must match. Call with the atlas lock held.
QImage compositeQuads(std::span<const Quad> quads, GlyphAtlas& atlas, int width, int height,
                      Float4 clearColor, float textGamma);

// What the reference paints for a forced walk of the source with the highlights on top, its
// cursor drawn as `cursorLook` says. Takes the atlas lock.
QImage referenceFrame(TermEngine::FrameSource& source, GlyphAtlas& atlas, Float2 padding, int width,
                      int height, std::span<const ViewportHighlight> highlights = {},
                      CursorLook cursorLook = {});

}  // namespace TermRender
