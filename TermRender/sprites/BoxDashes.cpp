// Dashed box-drawing lines: 2, 3 or 4 dashes, light or heavy, horizontal or vertical.
#include <algorithm>

#include "TermRender/sprites/SpriteParts.h"
#include "TermRender/support/Nearest.h"

namespace TermRender::SpriteParts {

namespace {

struct Dash {
    Axis axis;
    bool heavy;
    int count;
};

// Expects a code point that drawDashes has let through; others would get a meaningless result.
Dash dashOf(std::uint32_t c) {
    // Pairs of light and heavy: ┄┅ ┆┇ ┈┉ ┊┋ then ╌╍ ╎╏.
    const bool heavy = (c & 1) != 0;
    if (c >= 0x254C) {
        return {c < 0x254E ? Axis::horizontal : Axis::vertical, heavy, 2};
    }
    // For example U+2509 gives 5 / 2 = 2: horizontal, four dashes, and heavy because it is odd.
    const std::uint32_t pair = (c - 0x2504) / 2;  // 0 ┄, 1 ┆, 2 ┈, 3 ┊
    return {pair % 2 == 0 ? Axis::horizontal : Axis::vertical, heavy, pair < 2 ? 3 : 4};
}

}  // namespace

bool drawDashes(std::uint32_t c, SpriteCanvas& canvas) {
    if (!((c >= 0x2504 && c <= 0x250B) || (c >= 0x254C && c <= 0x254F))) {
        return false;
    }
    const Dash dash = dashOf(c);
    const int s = dash.heavy ? 2 * canvas.thickness() : canvas.thickness();
    const bool horizontal = dash.axis == Axis::horizontal;
    const int length = horizontal ? canvas.width() : canvas.height();
    const int across = horizontal ? canvas.height() : canvas.width();
    const double each = static_cast<double>(length) / dash.count;
    // Half a gap is cut from both ends of each dash, so the gap across a cell border matches those
    // inside. With length 10 and two dashes, each is 5 and halfGap 1, giving dashes 1 to 4 and 6
    // to 9.
    const double halfGap = std::max(nearest(0.3 * each), 1) * 0.5;
    // The same centring as LineDrawer uses for single lines, so dashes line up with solid lines of
    // equal weight.
    const int from = (across - s) / 2;
    for (int i = 0; i < dash.count; ++i) {
        fillAlong(canvas, dash.axis, nearest(i * each + halfGap), nearest((i + 1) * each - halfGap),
                  from, from + s);
    }
    return true;
}

}  // namespace TermRender::SpriteParts
