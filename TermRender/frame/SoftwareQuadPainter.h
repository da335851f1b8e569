// Draws a frame's quads on the CPU into an image, as the quad shader and "over" blending draw
// them into a framebuffer: a pixel belongs to a quad when its centre lies inside it, textures are
// sampled at the nearest texel, and the result is rounded to 8 bits a channel. A pane draws this
// way only while the process's GL context is still being made, so that its first frame need not
// wait for the driver.
#pragma once

#include <QImage>
#include <span>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/records/Quad.h"

namespace TermRender::SoftwareQuadPainter {

// Draws the quads in order over `image` (QImage::Format_RGB32, device pixels, opaque), clipped
// to it. Call with the atlas lock held: the glyph quads read the atlas's CPU textures.
void paintQuads(std::span<const Quad> quads, GlyphAtlas& atlas, float textGamma, QImage& image);

// Fills `image` with the frame's background, then draws every quad of the frame in drawing order
// (paintQuads).
void paint(const FrameBuilder& frame, GlyphAtlas& atlas, float textGamma, QImage& image);

}  // namespace TermRender::SoftwareQuadPainter
