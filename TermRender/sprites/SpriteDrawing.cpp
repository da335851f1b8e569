/*
 * Sends a code point to the sprite family that draws it and passes on that family's answer. It
 * also holds the helper with which the line families fill rectangles without caring about
 * direction.
 */
#include "TermRender/sprites/SpriteDrawing.h"

#include "TermRender/sprites/SpriteParts.h"

namespace TermRender {

namespace {

constexpr std::uint32_t boxFirst = 0x2500;
constexpr std::uint32_t blockFirst = 0x2580;
constexpr std::uint32_t blockLast = 0x259F;
constexpr std::uint32_t powerlineFirst = 0xE0B0;
constexpr std::uint32_t powerlineLast = 0xE0B3;

bool isDash(std::uint32_t c) {
    return (c >= 0x2504 && c <= 0x250B) || (c >= 0x254C && c <= 0x254F);
}
bool isCurve(std::uint32_t c) {
    return c >= 0x256D && c <= 0x2573;
}

}  // namespace

bool isSpriteCodePoint(std::uint32_t c) {
    // The box and block ranges adjoin, so one test covers both: 160 code points, plus the four
    // triangles.
    return (c >= boxFirst && c <= blockLast) || (c >= powerlineFirst && c <= powerlineLast);
}

bool drawSprite(std::uint32_t c, SpriteCanvas& canvas) {
    // Dashes and curves lie inside the box range, so they are tested first; drawBoxLines has no
    // weights for them and would return false.
    if (isDash(c)) {
        return SpriteParts::drawDashes(c, canvas);
    }
    if (isCurve(c)) {
        return SpriteParts::drawCurves(c, canvas);
    }
    if (c >= blockFirst && c <= blockLast) {
        return SpriteParts::drawBlockElement(c, canvas);
    }
    if (c >= powerlineFirst && c <= powerlineLast) {
        return SpriteParts::drawPowerline(c, canvas);
    }
    if (c >= boxFirst && c < blockFirst) {
        return SpriteParts::drawBoxLines(c, canvas);
    }
    return false;
}

namespace SpriteParts {

// Turns half-open ends into position and size: 1, 4, 7, 9 becomes fillRect(1, 7, 3, 2) when
// horizontal and fillRect(7, 1, 2, 3) when vertical.
void fillAlong(SpriteCanvas& canvas, Axis axis, int along0, int along1, int across0, int across1) {
    if (axis == Axis::horizontal) {
        canvas.fillRect(along0, across0, along1 - along0, across1 - across0);
    } else {
        canvas.fillRect(across0, along0, across1 - across0, along1 - along0);
    }
}

}  // namespace SpriteParts

}  // namespace TermRender
