/*
 * Builds the expected picture of a terminal frame on the CPU: one walk of the source fills a
 * builder, the builder yields quads, and these are painted in order over a cleared image.
 */
#include "TermRender/tests/frame/ReferenceCompositor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/frame/SoftwareQuadPainter.h"

namespace TermRender {

QImage compositeQuads(std::span<const Quad> quads, GlyphAtlas& atlas, int width, int height,
                      Float4 clearColor, float textGamma) {
    QImage image(width, height, QImage::Format_RGB32);
    // Clamped first because qRgb keeps only the low 8 bits, so 256 would wrap to 0; 0.5 gives
    // 127.5, which lround takes to 128.
    const auto byte = [](float value) {
        return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    };
    image.fill(qRgb(byte(clearColor.x), byte(clearColor.y), byte(clearColor.z)));
    SoftwareQuadPainter::paintQuads(quads, atlas, textGamma, image);
    return image;
}

QImage referenceFrame(TermEngine::FrameSource& source, GlyphAtlas& atlas, Float2 padding, int width,
                      int height, std::span<const ViewportHighlight> highlights, CursorLook cursorLook) {
    FrameBuilder builder;
    builder.atlas = &atlas;
    builder.padding = padding;
    builder.cursorLook = cursorLook;
    // One hold of the lock spans walk, collecting and painting, since compositeQuads relies on its
    // caller for it.
    return atlas.withLock([&] {
        source.visitFrame(builder, true);
        builder.setHighlights(highlights);
        std::vector<Quad> quads;
        builder.collectQuads(quads);
        return compositeQuads(quads, atlas, width, height, builder.backgroundColor(),
                              builder.theme.textGamma);
    });
}

}  // namespace TermRender
