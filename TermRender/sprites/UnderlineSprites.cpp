#include "TermRender/sprites/UnderlineSprites.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace TermRender {

namespace {

using TermEngine::UnderlineStyle;

// A curl rises and falls this share of the cell's height each way from its middle, at least a
// pixel.
constexpr double curlAmplitudeShare = 1.0 / 11.0;
// Points per pixel of the wave's path.
constexpr int curlSamplesPerPixel = 2;
// A dash covers this share of its cell, centred; the rest is the gap between neighbours.
constexpr double dashShare = 0.5;

double curlAmplitude(int cellHeight) {
    return std::max(1.0, cellHeight * curlAmplitudeShare);
}

void drawCurl(SpriteCanvas& canvas) {
    const int t = canvas.thickness();
    const double w = canvas.width();
    const double middle = canvas.height() / 2.0;
    const double amplitude = std::max(0.5, (canvas.height() - t) / 2.0);
    // From a pixel before the cell to a pixel after it, so the stroke's ends lie outside the
    // canvas and neighbouring cells meet in one line.
    QPainterPath path;
    const int samples = (canvas.width() + 2) * curlSamplesPerPixel;
    for (int i = 0; i <= samples; ++i) {
        const double x = -1.0 + static_cast<double>(i) / curlSamplesPerPixel;
        const double y = middle - amplitude * std::sin(2 * std::numbers::pi * x / w);
        if (i == 0) {
            path.moveTo(x, y);
        } else {
            path.lineTo(x, y);
        }
    }
    canvas.strokePath(path, t, false);
}

void drawDots(SpriteCanvas& canvas) {
    const int t = canvas.thickness();
    const int count = std::max(1, canvas.width() / (2 * t));
    const double pitch = static_cast<double>(canvas.width()) / count;
    for (int i = 0; i < count; ++i) {
        const int x = static_cast<int>(std::lround(i * pitch + (pitch - t) / 2));
        canvas.fillRect(x, 0, t, t);
    }
}

void drawDash(SpriteCanvas& canvas) {
    const int w = canvas.width();
    const int length = std::max(1, static_cast<int>(std::lround(w * dashShare)));
    canvas.fillRect((w - length) / 2, 0, length, canvas.thickness());
}

}  // namespace

UnderlineBand underlineBand(UnderlineStyle style, int cellHeight, float underlineY,
                            int thickness) {
    int height = thickness;
    int top = static_cast<int>(std::lround(underlineY));
    switch (style) {
        case UnderlineStyle::doubled:
            height = 3 * thickness;  // two lines with a gap as wide as one
            break;
        case UnderlineStyle::curly: {
            // The wave's middle on the middle of a straight underline where the cell has room
            // below it; else as low as the cell lets it.
            height = static_cast<int>(std::ceil(2 * curlAmplitude(cellHeight))) + thickness;
            top = static_cast<int>(std::lround(underlineY + thickness / 2.0 - height / 2.0));
            break;
        }
        default:
            break;
    }
    height = std::clamp(height, 1, std::max(cellHeight, 1));
    top = std::clamp(top, 0, std::max(cellHeight - height, 0));
    return {top, height};
}

bool drawUnderline(UnderlineStyle style, SpriteCanvas& canvas) {
    const int t = canvas.thickness();
    switch (style) {
        case UnderlineStyle::doubled:
            canvas.fillRect(0, 0, canvas.width(), t);
            canvas.fillRect(0, canvas.height() - t, canvas.width(), t);
            return true;
        case UnderlineStyle::curly:
            drawCurl(canvas);
            return true;
        case UnderlineStyle::dotted:
            drawDots(canvas);
            return true;
        case UnderlineStyle::dashed:
            drawDash(canvas);
            return true;
        case UnderlineStyle::none:
        case UnderlineStyle::single:
            return false;
    }
    return false;
}

}  // namespace TermRender
