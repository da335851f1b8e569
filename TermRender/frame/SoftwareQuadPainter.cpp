/*
 * Rasterises quads one after another on the CPU, blending each covered pixel into a 32-bit image.
 * Both entry points build a Painter, which prepares the gamma table once for all its quads; paint
 * also fills the background first. For each quad, pixelSpan picks the pixels, texel picks the
 * sample and over blends it, so later quads lie on top of earlier ones.
 */
#include "TermRender/frame/SoftwareQuadPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "TermRender/frame/PixelRules.h"

namespace TermRender::SoftwareQuadPainter {
namespace {

using PixelRules::stored;

// Gives 0 to 1: for pixel 0xff336699 and shift 16 the byte is 0x33, so 51 / 255 = 0.2.
float channel(std::uint32_t pixel, int shift) {
    return static_cast<float>((pixel >> shift) & 0xffu) / 255.0f;
}

// dst = source (premultiplied) + dst × (1 − alpha), on the sRGB-encoded values.
std::uint32_t over(std::uint32_t destination, float red, float green, float blue, float alpha) {
    // Half-transparent red (0.5, 0, 0, alpha 0.5) over white gives red 0.5 + 1 × 0.5 = 1 and green
    // and blue 0 + 1 × 0.5 = 0.5.
    const float keep = 1.0f - alpha;
    return 0xff000000u | stored(red + channel(destination, 16) * keep) << 16 |
           stored(green + channel(destination, 8) * keep) << 8 |
           stored(blue + channel(destination, 0) * keep);
}

// The first and one-past-last pixel whose centre lies in [from, from + length), within limit.
std::pair<int, int> pixelSpan(float from, float length, int limit) {
    // A span wholly outside the image collapses to an empty one: pixels 12 to 15 with limit 10
    // become 10 and 10, so the drawing loop does not run.
    const auto [first, last] = PixelRules::coveredPixels(from, length);
    return {std::clamp(static_cast<int>(first), 0, limit), std::clamp(static_cast<int>(last), 0, limit)};
}

// The nearest texel of a texture `size` texels across at the coordinate, clamped to its edge.
int texel(float coordinate, int size) {
    // Coordinate 1.0 across 256 texels gives 256, which the clamp brings back to the last texel,
    // 255.
    return std::clamp(static_cast<int>(std::floor(coordinate * static_cast<float>(size))), 0,
                      size - 1);
}

// Holds references to the atlas images and the target, not copies, so all of them must outlive it.
class Painter {
  public:
    Painter(GlyphAtlas& atlas, float textGamma, QImage& image)
        : gray_(atlas.grayTexture().image()),
          colour_(atlas.colorTexture().image()),
          image_(image),
          gamma_(PixelRules::textGammaLevels(textGamma)) {}

    void draw(const Quad& quad) {
        // The negated tests also reject NaN sizes, which would pass a plain "<= 0" check and reach
        // the divisions below.
        if (!(quad.size.x > 0) || !(quad.size.y > 0)) return;
        const auto [left, right] = pixelSpan(quad.origin.x, quad.size.x, image_.width());
        const auto [top, bottom] = pixelSpan(quad.origin.y, quad.size.y, image_.height());
        const QImage* texture = quad.mode == Quad::solid      ? nullptr
                                : quad.mode == Quad::coverage ? &gray_
                                                              : &colour_;
        if (texture && texture->isNull()) return;
        const Float4 c = quad.color;
        for (int y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
            const std::uint8_t* texels = nullptr;
            if (texture) {
                // How far down the quad the pixel's centre lies: for a quad at y = 10 and 4 high,
                // row 11 gives (11.5 − 10) / 4 = 0.375. The uv's x, y and z, w are opposite
                // corners, so this interpolates between them.
                const float along = (static_cast<float>(y) + 0.5f - quad.origin.y) / quad.size.y;
                texels = texture->constScanLine(
                    texel(quad.uv.y + along * (quad.uv.w - quad.uv.y), texture->height()));
            }
            for (int x = left; x < right; ++x) {
                if (!texture) {
                    // The quad's colour is not premultiplied, but over expects that, hence the
                    // products with alpha.
                    row[x] = over(row[x], c.x * c.w, c.y * c.w, c.z * c.w, c.w);
                    continue;
                }
                const float across = (static_cast<float>(x) + 0.5f - quad.origin.x) / quad.size.x;
                const int u = texel(quad.uv.x + across * (quad.uv.z - quad.uv.x), texture->width());
                if (quad.mode == Quad::coverage) {
                    // Coverage weakens the quad's own alpha; the product serves both to
                    // premultiply the colour and as the blend's alpha.
                    const float k = gamma_[texels[u]] * c.w;
                    if (k > 0) row[x] = over(row[x], c.x * k, c.y * k, c.z * k, k);
                    continue;
                }
                // Premultiplied, in memory order blue, green, red, alpha.
                const std::uint8_t* sample = texels + 4 * u;
                // The texel brings its own colour, so only the quad's alpha scales it; the quad's
                // red, green and blue play no part.
                const auto scaled = [&](int index) {
                    return static_cast<float>(sample[index]) / 255.0f * c.w;
                };
                if (sample[3] != 0)
                    row[x] = over(row[x], scaled(2), scaled(1), scaled(0), scaled(3));
            }
        }
    }

  private:
    const QImage& gray_;
    const QImage& colour_;
    QImage& image_;
    // pow(coverage, textGamma) for each stored coverage.
    std::array<float, 256> gamma_{};
};

}  // namespace

void paintQuads(std::span<const Quad> quads, GlyphAtlas& atlas, float textGamma, QImage& image) {
    Painter painter(atlas, textGamma, image);
    for (const Quad& quad : quads) painter.draw(quad);
}

void paint(const FrameBuilder& frame, GlyphAtlas& atlas, float textGamma, QImage& image) {
    const Float4 background = frame.backgroundColor();
    // Alpha 1 leaves nothing of the zero destination, so the fill is opaque whatever alpha the
    // background colour carries.
    image.fill(over(0, background.x, background.y, background.z, 1.0f));
    Painter painter(atlas, textGamma, image);
    frame.visitQuadGroups([&](std::span<const Quad> quads) {
        for (const Quad& quad : quads) painter.draw(quad);
    });
}

}  // namespace TermRender::SoftwareQuadPainter
