#include "TermRender/tests/frame/ReferenceCompositor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/FrameBuilder.h"

namespace TermRender {
namespace {

struct Pixel {
    float r, g, b, a;
};

// Premultiplied source colour of one quad at texture coordinate (u, v).
Pixel shade(const Quad& q, const QImage& gray, const QImage& colour, float u, float v,
            float gamma) {
    const Float4 c = q.color;
    if (q.mode == Quad::solid) return {c.x * c.w, c.y * c.w, c.z * c.w, c.w};
    const QImage& texture = q.mode == Quad::coverage ? gray : colour;
    const int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(texture.width()))),
                             0, texture.width() - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(texture.height()))),
                             0, texture.height() - 1);
    if (q.mode == Quad::coverage) {
        const float k =
            std::pow(static_cast<float>(texture.constScanLine(y)[x]) / 255.0f, gamma) * c.w;
        return {c.x * k, c.y * k, c.z * k, k};
    }
    const std::uint8_t* bgra = texture.constScanLine(y) + 4 * x;
    return {bgra[2] / 255.0f * c.w, bgra[1] / 255.0f * c.w, bgra[0] / 255.0f * c.w,
            bgra[3] / 255.0f * c.w};
}

}  // namespace

QImage compositeQuads(std::span<const Quad> quads, GlyphAtlas& atlas, int width, int height,
                      Float4 clearColor, float textGamma) {
    std::vector<Pixel> canvas(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                              Pixel{clearColor.x, clearColor.y, clearColor.z, 1});
    const QImage& gray = atlas.grayTexture().image();
    const QImage& colour = atlas.colorTexture().image();
    for (const Quad& q : quads) {
        if (q.size.x <= 0 || q.size.y <= 0) continue;
        const int x0 = std::max(0, static_cast<int>(std::ceil(q.origin.x - 0.5f)));
        const int y0 = std::max(0, static_cast<int>(std::ceil(q.origin.y - 0.5f)));
        const int x1 = std::min(width, static_cast<int>(std::ceil(q.origin.x + q.size.x - 0.5f)));
        const int y1 = std::min(height, static_cast<int>(std::ceil(q.origin.y + q.size.y - 0.5f)));
        for (int y = y0; y < y1; ++y) {
            const float ty = (static_cast<float>(y) + 0.5f - q.origin.y) / q.size.y;
            const float v = q.uv.y + (q.uv.w - q.uv.y) * ty;
            for (int x = x0; x < x1; ++x) {
                const float tx = (static_cast<float>(x) + 0.5f - q.origin.x) / q.size.x;
                const float u = q.uv.x + (q.uv.z - q.uv.x) * tx;
                const Pixel s = shade(q, gray, colour, u, v, textGamma);
                Pixel& d = canvas[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x)];
                d = {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a),
                     s.a + d.a * (1 - s.a)};
            }
        }
    }
    QImage image(width, height, QImage::Format_RGB32);
    const auto byte = [](float value) {
        return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const Pixel& p = canvas[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)];
            line[x] = qRgb(byte(p.r), byte(p.g), byte(p.b));
        }
    }
    return image;
}

QImage referenceFrame(TermEngine::FrameSource& source, GlyphAtlas& atlas, Float2 padding, int width,
                      int height, std::span<const ViewportHighlight> highlights) {
    FrameBuilder builder;
    builder.atlas = &atlas;
    builder.padding = padding;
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
