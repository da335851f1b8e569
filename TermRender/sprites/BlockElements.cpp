// Block elements: halves, eighths, shades and quadrants as whole-pixel rectangles.
#include <array>

#include "TermRender/sprites/SpriteParts.h"
#include "TermRender/support/Nearest.h"

namespace TermRender::SpriteParts {

namespace {

// Quadrant masks for U+2596-U+259F: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
constexpr std::array<int, 10> quadrantMasks = {4, 8, 1, 13, 9, 7, 11, 2, 6, 14};
// Shade levels of ░▒▓ as bytes: nearest(level × 255) for 0.25, 0.5 and 0.75.
constexpr std::array<std::uint8_t, 3> shadeLevels = {64, 128, 191};

// The split column and row are rounded once and shared by all four quadrants, so they tile the
// cell without gap or overlap: at width 9, x is 5, the left quadrants are 5 wide and the right
// ones 4.
void fillQuadrants(SpriteCanvas& canvas, int mask) {
    const int w = canvas.width();
    const int h = canvas.height();
    const int x = nearest(w / 2.0);
    const int y = nearest(h / 2.0);
    if (mask & 1) canvas.fillRect(0, 0, x, y);
    if (mask & 2) canvas.fillRect(x, 0, w - x, y);
    if (mask & 4) canvas.fillRect(0, y, x, h - y);
    if (mask & 8) canvas.fillRect(x, y, w - x, h - y);
}

}  // namespace

bool drawBlockElement(std::uint32_t c, SpriteCanvas& canvas) {
    const int w = canvas.width();
    const int h = canvas.height();
    if (c == 0x2580) {
        canvas.fillRect(0, 0, w, nearest(h / 2.0));
    } else if (c >= 0x2581 && c <= 0x2588) {
        // The offset from U+2580 counts eighths from the bottom. U+2583 in a cell 20 high gives 3
        // * 20 / 8.0 = 7.5, so 8 rows starting at row 12; U+2588 gives the full height.
        const int r = nearest(static_cast<int>(c - 0x2580) * h / 8.0);
        canvas.fillRect(0, h - r, w, r);
    } else if (c >= 0x2589 && c <= 0x258F) {
        // Here the eighths fall as the code point rises: U+2589 is seven, U+258F one.
        const int r = nearest(static_cast<int>(0x2590 - c) * w / 8.0);
        canvas.fillRect(0, 0, r, h);
    } else if (c == 0x2590) {
        // Starts at the column where the left half (U+258C, four eighths) ends, so the two halves
        // complement each other at odd widths too.
        const int x = nearest(w / 2.0);
        canvas.fillRect(x, 0, w - x, h);
    } else if (c >= 0x2591 && c <= 0x2593) {
        canvas.fillRect(0, 0, w, h, shadeLevels[c - 0x2591]);
    } else if (c == 0x2594) {
        canvas.fillRect(0, 0, w, nearest(h / 8.0));
    } else if (c == 0x2595) {
        const int x = w - nearest(w / 8.0);
        canvas.fillRect(x, 0, w - x, h);
    } else if (c >= 0x2596 && c <= 0x259F) {
        fillQuadrants(canvas, quadrantMasks[c - 0x2596]);
    } else {
        return false;
    }
    return true;
}

}  // namespace TermRender::SpriteParts
