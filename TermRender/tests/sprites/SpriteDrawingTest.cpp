/*
 * Draws sprite characters into small grayscale cells and compares them with pictures worked out
 * independently. Shapes made of rectangles are compared pixel for pixel, straight lines also by
 * their profile at the cell edges, and diagonals, arcs and arrow shapes against a supersampled
 * model within a tolerance. A further test walks through the whole range of sprites and saves them
 * as one sheet. The drawing tests share draw(), which makes a fresh canvas for each sprite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TermRender/sprites/SpriteDrawing.h"
#include "TermRender/tests/support/Pictures.h"

namespace TermRender {
namespace {

// A filled block in pixels from the top left corner; level is its coverage, full unless given.
struct Rect {
    int x, y, width, height;
    std::uint8_t level = 255;
};

struct RectangleCase {
    std::uint32_t codePoint;
    int width, height, thickness;
    std::vector<Rect> expected;
};

// Also fails the running test if the character is not drawn. The deep copy gives the result pixels
// of its own, as the canvas is gone on return.
QImage draw(std::uint32_t codePoint, int width, int height, int thickness) {
    SpriteCanvas canvas(width, height, thickness);
    EXPECT_TRUE(drawSprite(codePoint, canvas)) << std::hex << codePoint;
    return canvas.image().copy();
}

// Rectangles are painted in order without clipping, so each must lie inside the cell. Where two
// overlap, as at pixel (3, 7) of ┼, the later one overwrites and levels do not add up.
QImage expectedImage(const RectangleCase& c) {
    QImage image(c.width, c.height, QImage::Format_Grayscale8);
    image.fill(0);
    for (const Rect& r : c.expected) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                image.scanLine(y)[x] = r.level;
            }
        }
    }
    return image;
}

// Turns an image into text so that a failure shows both shapes. Every partial level becomes '+',
// so 64 and 128 look the same here.
std::string rows(const QImage& image) {
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int v = image.constScanLine(y)[x];
            text += v == 0 ? '.' : v == 255 ? '#' : '+';
        }
        text += '\n';
    }
    return text;
}

// Rectangle sprites must match pixel for pixel.
TEST(SpriteDrawingTest, RectangleSpritesArePixelExact) {
    // Each case gives code point, cell width, height, line thickness and the expected rectangles.
    // Lines are centred with the remainder rounded down: in an 8 x 16 cell a one-pixel line lies
    // at row (16 - 1) / 2 = 7 and column (8 - 1) / 2 = 3. A double line spans three pixels and
    // starts at row (16 - 3) / 2 = 6. In a cell 15 high the upper and lower half blocks are both 8
    // high and share row 7.
    const std::vector<RectangleCase> cases = {
        {0x2500, 8, 16, 1, {{0, 7, 8, 1}}},                 // ─
        {0x2501, 8, 16, 1, {{0, 7, 8, 2}}},                 // ━
        {0x2550, 8, 16, 1, {{0, 6, 8, 1}, {0, 8, 8, 1}}},   // ═
        {0x2502, 8, 16, 1, {{3, 0, 1, 16}}},                // │
        {0x253C, 8, 16, 1, {{0, 7, 8, 1}, {3, 0, 1, 16}}},  // ┼
        {0x2503, 10, 20, 2, {{3, 0, 4, 20}}},               // ┃ heavy of t = 2
        {0x2554, 8, 16, 1, {{2, 6, 6, 1}, {4, 8, 4, 1}, {2, 6, 1, 10}, {4, 8, 1, 8}}},  // ╔
        {0x256C,
         8,
         16,
         1,
         {{0, 6, 3, 1},
          {0, 8, 3, 1},
          {4, 6, 4, 1},
          {4, 8, 4, 1},
          {2, 0, 1, 7},
          {4, 0, 1, 7},
          {2, 8, 1, 8},
          {4, 8, 1, 8}}},                                                              // ╬
        {0x2562, 8, 16, 1, {{2, 0, 1, 16}, {4, 0, 1, 16}, {0, 7, 3, 1}}},              // ╢
        {0x2567, 8, 16, 1, {{0, 6, 8, 1}, {0, 8, 8, 1}, {3, 0, 1, 7}}},                // ╧
        {0x255E, 8, 16, 1, {{3, 0, 1, 16}, {3, 6, 5, 1}, {3, 8, 5, 1}}},               // ╞
        {0x2574, 8, 16, 1, {{0, 7, 4, 1}}},                                            // ╴
        {0x257C, 8, 16, 1, {{3, 7, 5, 2}, {0, 7, 4, 1}}},                              // ╼
        {0x2508, 9, 16, 1, {{1, 7, 1, 1}, {3, 7, 1, 1}, {5, 7, 1, 1}, {7, 7, 2, 1}}},  // ┈
        {0x254E, 8, 16, 1, {{3, 1, 1, 6}, {3, 9, 1, 6}}},                              // ╎
        {0x2594, 8, 15, 1, {{0, 0, 8, 2}}},                                            // ▔
        {0x2581, 8, 15, 1, {{0, 13, 8, 2}}},                                           // ▁
        {0x2580, 8, 15, 1, {{0, 0, 8, 8}}},                                            // ▀
        {0x2584, 8, 15, 1, {{0, 7, 8, 8}}},                                            // ▄
        {0x2589, 8, 16, 1, {{0, 0, 7, 16}}},                                           // ▉
        {0x2590, 9, 16, 1, {{5, 0, 4, 16}}},                                           // ▐
        {0x2595, 8, 16, 1, {{7, 0, 1, 16}}},                                           // ▕
        {0x259A, 8, 16, 1, {{0, 0, 4, 8}, {4, 8, 4, 8}}},                              // ▚
        {0x2592, 8, 16, 1, {{0, 0, 8, 16, 128}}},                                      // ▒
        {0x2591, 8, 16, 1, {{0, 0, 8, 16, 64}}},                                       // ░
    };
    for (const auto& c : cases) {
        const QImage expected = expectedImage(c);
        const QImage drawn = draw(c.codePoint, c.width, c.height, c.thickness);
        EXPECT_EQ(rows(drawn), rows(expected)) << "U+" << std::hex << c.codePoint;
        // The text above gives the readable failure; this comparison also catches a wrong gray
        // level, which the text cannot show.
        EXPECT_EQ(drawn, expected) << "U+" << std::hex << c.codePoint;
    }
}

// Lines of neighbouring cells meet: every edge of a straight-line sprite is blank or shows
// exactly the light, heavy or double line's profile.
TEST(SpriteDrawingTest, StraightLinesMeetTheirNeighboursAtEveryEdge) {
    struct Cell {
        int width, height, thickness;
    };
    // An even cell, an odd one, and a larger one with two-pixel lines, so that different roundings
    // of the centre are covered.
    for (const Cell cell : {Cell{8, 16, 1}, Cell{9, 17, 1}, Cell{12, 25, 2}}) {
        // Reads one pixel column from top to bottom; any coverage above zero counts as ink.
        auto column = [](const QImage& image, int x) {
            std::string profile;
            for (int y = 0; y < image.height(); ++y)
                profile += image.constScanLine(y)[x] ? '#' : '.';
            return profile;
        };
        auto row = [](const QImage& image, int y) {
            std::string profile;
            for (int x = 0; x < image.width(); ++x)
                profile += image.constScanLine(y)[x] ? '#' : '.';
            return profile;
        };
        // The blank profile comes first, for sprites that do not reach an edge, such as the right
        // side of ╴.
        std::vector<std::string> horizontal = {std::string(cell.height, '.')};
        std::vector<std::string> vertical = {std::string(cell.width, '.')};
        // Light, heavy and double horizontal lines. They run across the whole cell, so their first
        // column stands for every column.
        for (std::uint32_t reference : {0x2500u, 0x2501u, 0x2550u}) {
            horizontal.push_back(
                column(draw(reference, cell.width, cell.height, cell.thickness), 0));
        }
        // The vertical counterparts, for which the first row is enough.
        for (std::uint32_t reference : {0x2502u, 0x2503u, 0x2551u}) {
            vertical.push_back(row(draw(reference, cell.width, cell.height, cell.thickness), 0));
        }
        auto oneOf = [](const std::vector<std::string>& profiles, const std::string& profile) {
            return std::find(profiles.begin(), profiles.end(), profile) != profiles.end();
        };
        for (std::uint32_t c = 0x2500; c <= 0x257F; ++c) {
            // Dashes may stop short of the edge, as ╎ does by starting at row 1, and arcs and
            // diagonals are not straight lines along the cell, so neither is held to these
            // profiles.
            const bool dashOrCurve = (c >= 0x2504 && c <= 0x250B) || (c >= 0x254C && c <= 0x254F) ||
                                     (c >= 0x256D && c <= 0x2573);
            if (dashOrCurve) {
                continue;
            }
            const QImage image = draw(c, cell.width, cell.height, cell.thickness);
            // Left and right edges are matched against the horizontal lines, top and bottom
            // against the vertical ones. As both sides of a cell border use the same few profiles,
            // a line continues without a step.
            EXPECT_TRUE(oneOf(horizontal, column(image, 0))) << std::hex << c << "\n"
                                                             << rows(image);
            EXPECT_TRUE(oneOf(horizontal, column(image, cell.width - 1))) << std::hex << c << "\n"
                                                                          << rows(image);
            EXPECT_TRUE(oneOf(vertical, row(image, 0))) << std::hex << c << "\n" << rows(image);
            EXPECT_TRUE(oneOf(vertical, row(image, cell.height - 1))) << std::hex << c << "\n"
                                                                      << rows(image);
        }
    }
}

TEST(SpriteDrawingTest, DrawsExactlyTheSpriteRanges) {
    int drawn = 0;
    // The direct neighbours of both ranges, 0x2500 to 0x259F and 0xE0B0 to 0xE0B3, then a letter
    // and an emoji.
    for (std::uint32_t c : {0x24FFu, 0x25A0u, 0xE0AFu, 0xE0B4u, 0x41u, 0x1F600u}) {
        SpriteCanvas canvas(8, 16, 1);
        EXPECT_FALSE(isSpriteCodePoint(c));
        EXPECT_FALSE(drawSprite(c, canvas)) << std::hex << c;
    }
    // One tile for each sprite, 160 + 4 = 164. A tile is 10 x 18: the 8 x 16 cell with a one-pixel
    // margin on each side.
    QImage sheet(164 * 10, 18, QImage::Format_Grayscale8);
    sheet.fill(40);
    // After the last block element the loop jumps straight to the second range.
    for (std::uint32_t c = 0x2500; c <= 0xE0B3; c = (c == 0x259F ? 0xE0B0 : c + 1)) {
        SpriteCanvas canvas(8, 16, 1);
        ASSERT_TRUE(isSpriteCodePoint(c));
        ASSERT_TRUE(drawSprite(c, canvas)) << std::hex << c;
        const QImage& image = canvas.image();
        // Guards against a sprite that is reported as drawn but leaves the canvas blank.
        bool anyInk = false;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                anyInk = anyInk || image.constScanLine(y)[x] != 0;
                // The number of sprites drawn so far picks the tile: the third sprite starts at 2
                // * 10 + 1 = 21.
                sheet.scanLine(1 + y)[drawn * 10 + 1 + x] = image.constScanLine(y)[x];
            }
        }
        EXPECT_TRUE(anyInk) << std::hex << c;
        ++drawn;
    }
    EXPECT_EQ(drawn, 164);
    Pictures::write(sheet, "sprites-8x16");
}

// Strokes are antialiased: compared with coverage computed here by 16 x 16 supersampling of the
// exact geometry. Tolerance: the mean difference within 1 % of full coverage, which a stroke
// misplaced by a quarter pixel or of the wrong thickness exceeds; each pixel within 32 %, as
// antialiasing where two strokes cross (╳) or meet at a sharp join saturates differently.
struct StrokeCase {
    std::uint32_t codePoint;
    int width, height, thickness;
};

// Projects the point onto the segment as a fraction of its length and clamps that to 0..1, so
// beyond an end the distance is to the end point. A segment of no length counts as a point;
// dividing by its zero length would give NaN. Arcs do produce such segments.
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    double along = lengthSquared == 0 ? 0 : ((px - ax) * dx + (py - ay) * dy) / lengthSquared;
    along = std::clamp(along, 0.0, 1.0);
    return std::hypot(px - (ax + along * dx), py - (ay + along * dy));
}

// The cross product divided by the base length gives the distance to the endless line, so a
// diagonal is cut off only by the cell's border. The two points must differ.
double distanceToLine(double px, double py, double ax, double ay, double bx, double by) {
    return std::abs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / std::hypot(bx - ax, by - ay);
}

// Answers a test for whether a point, in pixels with y downwards, lies inside the ideal shape. The
// lambdas capture the numbers by value and so stay usable after this function returns.
std::function<bool(double, double)> strokeShape(const StrokeCase& c) {
    const double w = c.width, h = c.height, t = c.thickness, half = t / 2;
    switch (c.codePoint) {
        case 0x2571:
            return [=](double x, double y) { return distanceToLine(x, y, w, 0, 0, h) <= half; };
        case 0x2572:
            return [=](double x, double y) { return distanceToLine(x, y, 0, 0, w, h) <= half; };
        case 0x2573:
            return [=](double x, double y) {
                return distanceToLine(x, y, w, 0, 0, h) <= half ||
                       distanceToLine(x, y, 0, 0, w, h) <= half;
            };
        // A filled triangle pointing right: the allowed x grows from 0 at the top to the full
        // width at mid-height and shrinks again. In an 8 x 16 cell it is 8 * 2 * 4 / 16 = 4 at y =
        // 4.
        case 0xE0B0:
            return [=](double x, double y) {
                return x <= w * (y <= h / 2 ? 2 * y / h : 2 * (h - y) / h);
            };
        // The same triangle mirrored by measuring x from the right edge.
        case 0xE0B2:
            return [=](double x, double y) {
                return w - x <= w * (y <= h / 2 ? 2 * y / h : 2 * (h - y) / h);
            };
        // Just the two slanted sides, as strokes; using segments rather than lines ends them at
        // the tip.
        case 0xE0B1:
            return [=](double x, double y) {
                return distanceToSegment(x, y, 0, 0, w, h / 2) <= half ||
                       distanceToSegment(x, y, w, h / 2, 0, h) <= half;
            };
        default: {  // arcs ╭ ╮ ╯ ╰
            // The integer division is deliberate: (8 - 1) / 2 + 0.5 = 3.5 is the middle of pixel
            // column 3, where the straight vertical line lies, so arcs join it.
            const double cx = (c.width - c.thickness) / 2 + t / 2,
                         cy = (c.height - c.thickness) / 2 + t / 2;
            const double vEnd = (c.codePoint == 0x256D || c.codePoint == 0x256E) ? h : 0;
            const double hEnd = (c.codePoint == 0x256D || c.codePoint == 0x2570) ? w : 0;
            // The largest radius that fits the nearer edge. For ╭ in 8 x 16, cx = 3.5 and cy = 7.5
            // give min(8.5, 4.5) = 4.5 and the centre (8, 12). The vertical piece then runs from y
            // = 16 to 12, and the horizontal one has no length.
            const double r = std::min(std::abs(vEnd - cy), std::abs(hEnd - cx));
            const double sv = vEnd > cy ? 1 : -1, sh = hEnd > cx ? 1 : -1;
            const double ox = cx + sh * r, oy = cy + sv * r;  // centre of the arc
            return [=](double x, double y) {
                // Keeps only the quarter of the circle that faces the cell's middle; without it
                // the whole ring would count as inside.
                const bool inQuarter = (x - ox) * sh <= 0 && (y - oy) * sv <= 0;
                return distanceToSegment(x, y, cx, vEnd, cx, oy) <= half ||
                       distanceToSegment(x, y, ox, cy, hEnd, cy) <= half ||
                       (inQuarter && std::abs(std::hypot(x - ox, y - oy) - r) <= half);
            };
        }
    }
}

// Takes 256 samples per pixel and scales the hits to 0..255: 128 hits give 127.5, rounded to 128.
QImage supersampled(const StrokeCase& c) {
    constexpr int samples = 16;
    const auto inside = strokeShape(c);
    QImage image(c.width, c.height, QImage::Format_Grayscale8);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Adding 0.5 puts each sample in the middle of its sub-square, which keeps the
                    // result from leaning to one side.
                    hits += inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples) ? 1 : 0;
                }
            }
            image.scanLine(y)[x] =
                static_cast<std::uint8_t>(std::lround(255.0 * hits / (samples * samples)));
        }
    }
    return image;
}

TEST(SpriteDrawingTest, StrokedSpritesMatchTheirGeometryWithinTolerance) {
    constexpr int pixelTolerance = 82;      // 32 % of full coverage
    constexpr double meanTolerance = 2.55;  // 1 % of full coverage
    std::vector<StrokeCase> cases;
    for (std::uint32_t c : {0x256Du, 0x256Eu, 0x256Fu, 0x2570u, 0x2571u, 0x2572u, 0x2573u, 0xE0B0u,
                            0xE0B1u, 0xE0B2u}) {
        // Each shape is tried in an even cell with a thin stroke and in an odd one with a thicker
        // stroke.
        cases.push_back({c, 8, 16, 1});
        cases.push_back({c, 15, 31, 2});
    }
    for (const auto& c : cases) {
        const QImage expected = supersampled(c);
        const QImage drawn = draw(c.codePoint, c.width, c.height, c.thickness);
        int worst = 0;
        double total = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Both bytes are promoted to int before the subtraction, so a negative difference
                // does not wrap.
                const int difference =
                    std::abs(drawn.constScanLine(y)[x] - expected.constScanLine(y)[x]);
                worst = std::max(worst, difference);
                total += difference;
            }
        }
        // Averaged over the whole cell, blank pixels included.
        const double mean = total / (c.width * c.height);
        EXPECT_LE(worst, pixelTolerance)
            << "U+" << std::hex << c.codePoint << std::dec << " " << c.width;
        EXPECT_LE(mean, meanTolerance)
            << "U+" << std::hex << c.codePoint << std::dec << " " << c.width;
    }
}

}  // namespace
}  // namespace TermRender
