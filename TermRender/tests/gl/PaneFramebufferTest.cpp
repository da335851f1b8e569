#include "TermRender/pane/PaneFramebuffer.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include "TermRender/tests/gl/GLFixture.h"

namespace TermRender {
namespace {

using Testing::ensureApplication;
using Testing::renderFormat;

constexpr QRgb red = 0xffff0000;
constexpr QRgb blue = 0xff0000ff;

// Fills pixel rows [top, bottom) of the framebuffer (y downwards, as the renderer's bands are)
// with a colour whose alpha is not opaque.
void fillRows(PaneFramebuffer& framebuffer, int top, int bottom, float r, float g, float b) {
    QOpenGLExtraFunctions& gl = *QOpenGLContext::currentContext()->extraFunctions();
    const auto target = framebuffer.target();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(0, target.height - bottom, target.width, bottom - top);
    gl.glClearColor(r, g, b, 0.25f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glDisable(GL_SCISSOR_TEST);
}

// Which rows of the image are entirely one colour.
std::vector<int> rowsOf(const QImage& image, QRgb colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        bool all = true;
        for (int x = 0; x < image.width() && all; ++x) all = image.pixel(x, y) == colour;
        if (all) rows.push_back(y);
    }
    return rows;
}

std::vector<int> range(int from, int to) {
    std::vector<int> rows;
    for (int y = from; y < to; ++y) rows.push_back(y);
    return rows;
}

// Only the bands read back reach the image, the right way up and opaque, and the answer is
// those rows in logical pixels (rounded outwards at a scale of 2).
TEST(PaneFramebufferTest, ReadsBackOnlyTheRedrawnBandsUprightAndOpaque) {
    ensureApplication();
    auto framebuffer = PaneFramebuffer::make(nullptr);
    ASSERT_TRUE(framebuffer);
    ASSERT_TRUE(framebuffer->makeCurrent());
    ASSERT_TRUE(framebuffer->fit(QSize(40, 30), 1));
    EXPECT_FALSE(framebuffer->fit(QSize(40, 30), 1)) << "an unchanged size made a new framebuffer";
    EXPECT_EQ(framebuffer->target().width, 40);
    EXPECT_EQ(framebuffer->target().height, 30);

    fillRows(*framebuffer, 0, 30, 0, 0, 1);
    RedrawRegion full;
    full.setFull();
    EXPECT_EQ(framebuffer->readBack(full), QRegion(0, 0, 40, 30));
    EXPECT_EQ(rowsOf(framebuffer->image(), blue), range(0, 30));

    fillRows(*framebuffer, 0, 30, 1, 0, 0);
    RedrawRegion bands;
    bands.add(2, 5);
    bands.add(20, 28);
    EXPECT_EQ(framebuffer->readBack(bands), QRegion(0, 2, 40, 3) + QRegion(0, 20, 40, 8));
    std::vector<int> expected = range(2, 5);
    for (int y : range(20, 28)) expected.push_back(y);
    EXPECT_EQ(rowsOf(framebuffer->image(), red), expected);
    EXPECT_EQ(rowsOf(framebuffer->image(), blue).size(), 30u - expected.size());

    // A band past the bottom is clipped; at scale 2 the rows are halved, rounded outwards.
    ASSERT_TRUE(framebuffer->fit(QSize(40, 31), 2));
    fillRows(*framebuffer, 0, 31, 1, 0, 0);
    RedrawRegion odd;
    odd.add(3, 40);
    EXPECT_EQ(framebuffer->readBack(odd), QRegion(0, 1, 20, 15));
    EXPECT_EQ(rowsOf(framebuffer->image(), red), range(3, 31));
    EXPECT_EQ(framebuffer->image().devicePixelRatio(), 2);

    framebuffer->release();
    EXPECT_TRUE(framebuffer->image().isNull());
    EXPECT_EQ(framebuffer->target().framebuffer, 0u);
    EXPECT_TRUE(framebuffer->readBack(full).isEmpty());
    framebuffer->doneCurrent();
}

// Every row of a band lands on its own row: a frame with a colour of its own per row reads back
// upright, in full (an even number of rows) and in bands of odd and even height and of one row.
TEST(PaneFramebufferTest, ReadsBackEveryRowOfABandInItsPlace) {
    ensureApplication();
    auto framebuffer = PaneFramebuffer::make(nullptr);
    ASSERT_TRUE(framebuffer);
    ASSERT_TRUE(framebuffer->makeCurrent());
    constexpr int width = 7;
    constexpr int height = 24;
    ASSERT_TRUE(framebuffer->fit(QSize(width, height), 1));
    const auto rowColour = [](int y, int shift) {
        return qRgb((y * 10 + shift) % 256, (255 - y * 10) % 256, (y * 37 + shift) % 256);
    };
    const auto paint = [&](int shift) {
        for (int y = 0; y < height; ++y) {
            const QRgb c = rowColour(y, shift);
            fillRows(*framebuffer, y, y + 1, qRed(c) / 255.0f, qGreen(c) / 255.0f,
                     qBlue(c) / 255.0f);
        }
    };
    const auto rowOf = [&](int y) {
        const QImage& image = framebuffer->image();
        for (int x = 1; x < width; ++x)
            if (image.pixel(x, y) != image.pixel(0, y)) return QRgb(0);
        return image.pixel(0, y);
    };

    paint(0);
    RedrawRegion full;
    full.setFull();
    framebuffer->readBack(full);
    for (int y = 0; y < height; ++y) EXPECT_EQ(rowOf(y), rowColour(y, 0)) << "row " << y;

    paint(5);
    RedrawRegion bands;
    bands.add(1, 4);    // three rows
    bands.add(9, 10);   // one row
    bands.add(14, 22);  // eight rows
    framebuffer->readBack(bands);
    for (int y = 0; y < height; ++y) {
        const bool redrawn = (y >= 1 && y < 4) || y == 9 || (y >= 14 && y < 22);
        EXPECT_EQ(rowOf(y), rowColour(y, redrawn ? 5 : 0)) << "row " << y;
    }
    framebuffer->doneCurrent();
}

// Panes given a context of 3.3 or newer all draw in it, each into its own framebuffer and
// image: one pane's frames and its release leave the other's picture alone, and a released pane
// draws again in the same context. Given none, a pane draws in a context of its own.
TEST(PaneFramebufferTest, PanesDrawInTheCommonContextEachIntoItsOwnFramebuffer) {
    ensureApplication();
    QOpenGLContext* common = QOpenGLContext::globalShareContext();
    ASSERT_TRUE(common) << "the test application has no shared context";
    auto first = PaneFramebuffer::make(common);
    auto second = PaneFramebuffer::make(common);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->context(), common);
    EXPECT_EQ(second->context(), common);
    EXPECT_FALSE(first->ownsContext());
    RedrawRegion full;
    full.setFull();
    const auto draw = [&](PaneFramebuffer& framebuffer, QSize size, float r, float b) {
        ASSERT_TRUE(framebuffer.makeCurrent());
        framebuffer.fit(size, 1);
        fillRows(framebuffer, 0, size.height(), r, 0, b);
        framebuffer.readBack(full);
        framebuffer.doneCurrent();
    };
    draw(*first, QSize(20, 10), 1, 0);
    draw(*second, QSize(30, 12), 0, 1);
    EXPECT_EQ(rowsOf(first->image(), red), range(0, 10));
    EXPECT_EQ(rowsOf(second->image(), blue), range(0, 12));

    ASSERT_TRUE(first->makeCurrent());
    first->release();
    first->doneCurrent();
    draw(*second, QSize(30, 12), 0, 1);
    EXPECT_EQ(rowsOf(second->image(), blue), range(0, 12));
    draw(*first, QSize(20, 10), 0, 1);
    EXPECT_EQ(rowsOf(first->image(), blue), range(0, 10));

    auto alone = PaneFramebuffer::make(nullptr);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->ownsContext());
    EXPECT_NE(alone->context(), common);
}

// A framebuffer whose common context went first (as at the application's end) draws nothing
// and goes without touching the context.
TEST(PaneFramebufferTest, AFramebufferOutlivingItsCommonContextDrawsNothing) {
    ensureApplication();
    auto common = std::make_unique<QOpenGLContext>();
    common->setFormat(renderFormat());
    ASSERT_TRUE(common->create());
    auto framebuffer = PaneFramebuffer::make(common.get());
    ASSERT_TRUE(framebuffer);
    ASSERT_FALSE(framebuffer->ownsContext());
    ASSERT_TRUE(framebuffer->makeCurrent());
    ASSERT_TRUE(framebuffer->fit(QSize(8, 8), 1));
    framebuffer->doneCurrent();

    common.reset();
    EXPECT_EQ(framebuffer->context(), nullptr);
    EXPECT_FALSE(framebuffer->makeCurrent());
    framebuffer->doneCurrent();
    framebuffer.reset();  // its framebuffer object still held
}

}  // namespace
}  // namespace TermRender
