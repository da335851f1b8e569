/*
 * Pins the geometry, the pixels and the PNG resolution of styled screenshots. The metrics derived
 * from a style and a scale are checked as plain numbers first; the rendering tests then expect
 * canvas sizes that follow from the same numbers and sample a few pixels for colour and shadow.
 * Tests that render, encode or ask for a display name call qtApp() before they do so.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "app/screenshot/ScreenshotStyle.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

using Background = ScreenshotStyle::Background;

QImage captured(int width, int height, QColor colour = QColor(20, 30, 40)) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The reader only borrows the buffer, so the whole image is read before the buffer goes out of
// scope.
QImage decoded(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

// The first four fields are the input, the last three the expected sizes in pixels.
struct MetricsCase {
    bool frame;
    bool shadow;
    Background background;
    double scale;
    int titleBar;
    double radius;
    int margin;
};

TEST(ScreenshotStyleTest, TitleBarRadiusAndMarginFollowTheStyleAndScale) {
    // Per unit of scale the title bar takes 28 and the radius 10; the margin is 36 for a shadow
    // alone and 56 with a background. A frame or a background is enough to round the corners. At
    // scale 1.5 with frame and shadow this gives 42, 15 and 54.
    const MetricsCase cases[] = {
        {true, false, Background::none, 2, 56, 20, 0},
        {false, true, Background::none, 1, 0, 0, 36},
        {false, false, Background::ocean, 2, 0, 20, 112},
        {true, true, Background::forest, 2, 56, 20, 112},
        {false, true, Background::none, 0.5, 0, 0, 36},  // scale below 1 counts as 1
        {true, true, Background::none, 1.5, 42, 15, 54},
    };
    for (const auto& c : cases) {
        const auto metrics =
            ScreenshotStyleMetrics::of({c.frame, c.shadow, c.background, "Ombry"}, c.scale);
        EXPECT_EQ(metrics.titleBar, c.titleBar) << c.scale;
        EXPECT_DOUBLE_EQ(metrics.cornerRadius, c.radius) << c.scale;
        EXPECT_EQ(metrics.margin, c.margin) << c.scale;
    }
}

TEST(ScreenshotStyleTest, CanvasGrowsByTheMarginsAndTitleBar) {
    Testing::qtApp();
    const QImage image = captured(300, 100);
    const QColor fill(20, 30, 40);
    const auto plain =
        ScreenshotStyle{false, false, Background::none, "Ombry"}.render(image, "Ombry", 2, fill);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, image) << "with everything off the image comes back unchanged";

    const auto framed =
        ScreenshotStyle{true, false, Background::none, "Ombry"}.render(image, "Ombry", 2, fill);
    ASSERT_TRUE(framed);
    // The title bar adds 28 * 2 = 56 rows to the 100 of the image; without shadow or background
    // there is no margin.
    EXPECT_EQ(framed->size(), QSize(300, 156));
    // The captured image sits below the title bar; the bar is lighter than the fill.
    EXPECT_EQ(framed->pixelColor(150, 120).rgb(), fill.rgb());
    // Row 28 is the middle of the 56 pixel title bar.
    EXPECT_GT(framed->pixelColor(150, 28).red(), fill.red());

    const auto shadowed =
        ScreenshotStyle{false, true, Background::none, "Ombry"}.render(image, "", 1, fill);
    ASSERT_TRUE(shadowed);
    // A margin of 36 on both sides gives 300 + 72 by 100 + 72, so the card covers rows 36 to 135.
    EXPECT_EQ(shadowed->size(), QSize(372, 172));
    EXPECT_EQ(qAlpha(shadowed->pixel(0, 0)), 0) << "the corner stays transparent";
    // The shadow falls downwards: darker 14 pixels below the card than 14 above it.
    EXPECT_GT(qAlpha(shadowed->pixel(186, 136 + 14)), qAlpha(shadowed->pixel(186, 36 - 14)) + 40);
}

TEST(ScreenshotStyleTest, OceanGradientRunsFromTopLeftToBottomRight) {
    Testing::qtApp();
    const auto styled = ScreenshotStyle{true, true, Background::ocean, "Ombry"}.render(
        captured(200, 80), "Ombry", 2, QColor(20, 30, 40));
    ASSERT_TRUE(styled);
    // With a background at scale 2 the margin is 56 * 2 = 112 on each side, hence 224 in both
    // directions, plus 56 for the title bar.
    EXPECT_EQ(styled->size(), QSize(200 + 224, 80 + 56 + 224));
    const QColor topLeft = styled->pixelColor(0, 0);
    const QColor bottomRight = styled->pixelColor(styled->width() - 1, styled->height() - 1);
    // The corner pixels lie close to the ends of the gradient, not exactly on them, so a small
    // tolerance is allowed.
    EXPECT_NEAR(topLeft.red(), 79, 3);
    EXPECT_NEAR(topLeft.green(), 140, 3);
    EXPECT_NEAR(topLeft.blue(), 255, 3);
    EXPECT_NEAR(bottomRight.red(), 31, 3);
    EXPECT_NEAR(bottomRight.green(), 47, 3);
    EXPECT_NEAR(bottomRight.blue(), 140, 3);
    // The first title-bar button is red.
    const QColor button = styled->pixelColor(112 + 40, 112 + 28);
    // The sampled point is the margin of 112 plus 40 across and 28 down, which is half the height
    // of the title bar.
    EXPECT_GT(button.red(), 200);
    EXPECT_LT(button.green(), 130);
}

TEST(ScreenshotStyleTest, PNGRecordsSeventyTwoDotsPerInchTimesTheScale) {
    Testing::qtApp();
    const QImage image = captured(40, 20);
    for (const auto& [scale, dpi] : {std::pair{2.0, 144.0}, {1.0, 72.0}, {0.5, 72.0}}) {
        const auto data = screenshotPNGData(image, scale);
        ASSERT_TRUE(data);
        const QImage back = decoded(*data);
        EXPECT_EQ(back.size(), image.size());
        // PNG stores whole pixels per metre, so the resolution comes back slightly rounded: 144
        // dots per inch is about 5669.3 per metre, and 5669 * 0.0254 gives 143.99.
        EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, dpi, 0.1) << scale;
        EXPECT_NEAR(back.dotsPerMeterY() * 0.0254, dpi, 0.1) << scale;
    }
    // An empty image gives no data at all.
    EXPECT_FALSE(screenshotPNGData(QImage(), 2));
}

TEST(ScreenshotStyleTest, NamesOfBackgroundsAndTextFormatsRoundTrip) {
    for (const auto background : ScreenshotStyle::backgrounds)
        EXPECT_EQ(ScreenshotStyle::backgroundNamed(ScreenshotStyle::rawValue(background)),
                  background);
    EXPECT_FALSE(ScreenshotStyle::backgroundNamed("teal"));
    for (const auto format : screenshotTextFormats)
        EXPECT_EQ(screenshotTextFormatNamed(rawValue(format)), format);
    EXPECT_FALSE(screenshotTextFormatNamed("rtf"));
    Testing::qtApp();
    EXPECT_EQ(displayName(ScreenshotTextFormat::html), "Rich Text (HTML)");
}

}  // namespace
}  // namespace Ombry
