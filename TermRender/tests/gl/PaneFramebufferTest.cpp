#include "TermRender/pane/PaneFramebuffer.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include "TermRender/tests/gl/GLFixture.h"

namespace TermRender {
namespace {

using Testing::ensureApplication;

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
    auto framebuffer = PaneFramebuffer::make();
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

}  // namespace
}  // namespace TermRender
