// Underline styles, underline colours and overline as a person sees them: drawn by OpenGL and by
// the CPU first frame, at several text sizes, and read back from the pixels.
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/tests/gl/GLFixture.h"
#include "TermRender/tests/support/Pictures.h"
#include "TermSession/tests/render/EngineScenes.h"

namespace TermRender {
namespace {

using namespace TermRender::Testing;
using namespace TermSession::Testing;

constexpr Float2 padding{6, 4};
constexpr int columns = 30;
// Underlined cells of each row: columns first..last, spaces so that no glyph is in the way.
constexpr int first = 2;
constexpr int last = 21;

enum class Pattern { oneLine, twoLines, wave, dots, dashes, overline };

struct Row {
    const char* sgr;  // what the row's cells are written with
    Pattern pattern;
    QRgb colour;  // the line's colour
};

// Underline colours set by the program in three notations, and lines in the text's colour.
const Row rows[] = {
    {"4;58;2;255;0;0", Pattern::oneLine, qRgb(255, 0, 0)},
    {"21;58:2::0:255:0", Pattern::twoLines, qRgb(0, 255, 0)},
    {"4:3;58;5;196", Pattern::wave, qRgb(255, 0, 0)},
    {"4:4;58;2;0;128;255", Pattern::dots, qRgb(0, 128, 255)},
    {"4:5;38;2;255;255;0", Pattern::dashes, qRgb(255, 255, 0)},
    {"53;38;2;255;0;255", Pattern::overline, qRgb(255, 0, 255)},
};

std::string scene() {
    std::string bytes;
    for (const Row& row : rows) {
        bytes += std::string(first, ' ') + "\x1b[" + row.sgr + "m" + std::string(last - first + 1, ' ') +
                 "\x1b[0m\r\n";
    }
    return bytes;
}

// The pixels of one row of cells that have the colour, as (x, y) within the row's band.
struct Ink {
    std::set<int> xs;
    std::set<int> ys;
    std::set<std::pair<int, int>> points;
    // Runs of consecutive columns that hold ink.
    int columnRuns() const {
        int runs = 0;
        int previous = -2;
        for (int x : xs) {
            if (x != previous + 1) ++runs;
            previous = x;
        }
        return runs;
    }
    int rowRuns() const {
        int runs = 0;
        int previous = -2;
        for (int y : ys) {
            if (y != previous + 1) ++runs;
            previous = y;
        }
        return runs;
    }
};

Ink inkOf(const QImage& image, int row, QRgb colour, const GlyphAtlas::Metrics& m) {
    Ink ink;
    const int top = static_cast<int>(padding.y + row * m.cellHeight);
    for (int y = top; y < static_cast<int>(top + m.cellHeight); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Mostly the line's colour over the black background: its smoothed edges count too.
            const auto near = [](int a, int b) { return b == 0 ? a < 60 : a > b / 3; };
            if (near(qRed(p), qRed(colour)) && near(qGreen(p), qGreen(colour)) &&
                near(qBlue(p), qBlue(colour)) && (qRed(p) + qGreen(p) + qBlue(p)) > 90) {
                ink.xs.insert(x);
                ink.ys.insert(y - top);
                ink.points.insert({x, y - top});
            }
        }
    }
    return ink;
}

class UnderlinePicturesTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(RenderContext::shared());
    }
};

// Each style draws its own pattern in its colour, within its row of cells and along the whole
// underlined span, at the font's underline position; OpenGL and the CPU draw the same pixels.
TEST_F(UnderlinePicturesTest, EachStyleDrawsItsPatternInItsColourAtEveryTextSize) {
    for (const double pointSize : {8.0, 13.0, 26.0}) {
        SCOPED_TRACE(pointSize);
        auto renderer = TerminalRenderer::make(pointSize, 1);
        ASSERT_TRUE(renderer);
        renderer->setPadding(padding);
        const GlyphAtlas::Metrics& m = renderer->metrics();
        const QSize size(static_cast<int>(2 * padding.x + columns * m.cellWidth),
                         static_cast<int>(2 * padding.y + (std::size(rows) + 1) * m.cellHeight));
        auto engine = makeEngine(columns, static_cast<std::uint16_t>(std::size(rows) + 1));
        engine->feedOutputText(scene());
        engine->feedOutputText("\x1b[?25l");  // no cursor in the picture

        QOpenGLFramebufferObject target(size);
        ASSERT_EQ(renderer->render(*engine, {target.handle(), target.width(), target.height()}, true,
                                   {}, std::nullopt),
                  TerminalRenderer::FrameResult::presented);
        const QImage drawn = target.toImage().convertToFormat(QImage::Format_RGB32);
        QImage software(size, QImage::Format_RGB32);
        ASSERT_TRUE(renderer->renderInSoftware(*engine, software, {}, std::nullopt));
        const std::string name = "underlines-" + std::to_string(static_cast<int>(pointSize)) + "pt";
        expectMatches(software, drawn, name);

        const int left = static_cast<int>(padding.x + first * m.cellWidth);
        const int right = static_cast<int>(padding.x + (last + 1) * m.cellWidth) - 1;
        const int underlineY = static_cast<int>(std::lround(m.underlineY));
        for (std::size_t r = 0; r < std::size(rows); ++r) {
            const Row& row = rows[r];
            SCOPED_TRACE(row.sgr);
            const Ink ink = inkOf(drawn, static_cast<int>(r), row.colour, m);
            ASSERT_FALSE(ink.xs.empty());
            // Only the underlined cells, from the first to the last.
            EXPECT_GE(*ink.xs.begin(), left);
            EXPECT_LE(*ink.xs.rbegin(), right);
            EXPECT_LE(*ink.xs.begin(), left + static_cast<int>(m.cellWidth) / 2);
            EXPECT_GE(*ink.xs.rbegin(), right - static_cast<int>(m.cellWidth) / 2);
            const int cells = last - first + 1;
            const int height = *ink.ys.rbegin() - *ink.ys.begin() + 1;
            switch (row.pattern) {
                case Pattern::oneLine:
                    EXPECT_EQ(ink.columnRuns(), 1);
                    EXPECT_EQ(ink.rowRuns(), 1);
                    EXPECT_EQ(height, static_cast<int>(m.lineThickness));
                    EXPECT_EQ(*ink.ys.begin(), underlineY);
                    break;
                case Pattern::twoLines:
                    EXPECT_EQ(ink.columnRuns(), 1);
                    EXPECT_EQ(ink.rowRuns(), 2);
                    break;
                case Pattern::wave: {
                    EXPECT_EQ(ink.columnRuns(), 1);  // one unbroken line across the cells
                    EXPECT_GT(height, static_cast<int>(m.lineThickness) + 1);
                    // It rises and falls: the columns' highest ink is not one row.
                    std::set<int> tops;
                    for (int x : ink.xs) {
                        for (int y = 0;; ++y) {
                            if (ink.points.count({x, y})) {
                                tops.insert(y);
                                break;
                            }
                        }
                    }
                    EXPECT_GE(tops.size(), 3u);
                    EXPECT_LE(*ink.ys.begin(), underlineY + 1);
                    EXPECT_GE(*ink.ys.rbegin(), underlineY);
                    break;
                }
                case Pattern::dots:
                case Pattern::dashes:
                    // At least one piece per cell, with gaps between.
                    EXPECT_GE(ink.columnRuns(), cells);
                    EXPECT_EQ(ink.rowRuns(), 1);
                    if (row.pattern == Pattern::dashes) {
                        EXPECT_EQ(ink.columnRuns(), cells);
                    }
                    EXPECT_LT(static_cast<int>(ink.xs.size()), right - left);
                    break;
                case Pattern::overline:
                    EXPECT_EQ(ink.columnRuns(), 1);
                    EXPECT_EQ(*ink.ys.begin(), 0);
                    EXPECT_EQ(height, static_cast<int>(m.lineThickness));
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace TermRender
