/*
 * Paints the host tint overlay onto a black image and reads single pixels back, so border, wash
 * and badge are judged by how strongly they come out. drawn() turns an environment into an image,
 * strength() reduces a pixel to one number, and the table test compares that number with a share
 * of the environment's own colour. A second test checks the accessible name without painting.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "app/remote/HostTintOverlay.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"

using OmbryLibrary::HostEnvironment;

namespace {

constexpr int paneWidth = 240;
constexpr int paneHeight = 120;

QImage drawn(const HostEnvironment& environment) {
    Ombry::Testing::qtApp();
    Ombry::HostTintOverlay overlay;
    overlay.resize(paneWidth, paneHeight);
    overlay.setEnvironment(environment);
    QImage image(paneWidth, paneHeight, QImage::Format_RGB32);
    // On black, with the overlay's own background left out by the render flags, an unpainted pixel
    // stays 0 and a painted one holds colour times opacity: a channel of 86 at 0.9 gives about 77.
    image.fill(Qt::black);
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The strongest channel, so a colour of any hue can be compared with black.
int strength(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

TEST(HostTintOverlay, BorderWashAndBadgeFollowTheEnvironment) {
    struct Case {
        const char* name;
        HostEnvironment environment;
        bool draws;
        bool thick;  // 2-point border and the wash
    };
    const Case cases[] = {
        {"production", HostEnvironment::production(), true, true},
        {"staging", HostEnvironment::staging(), true, false},
        {"development", HostEnvironment::development(), true, false},
        {"custom-prod", HostEnvironment::custom("Prod-EU", "123456"), true, true},
        {"custom-edge", HostEnvironment::custom("edge", "123456"), true, false},
        {"custom-unlabelled", HostEnvironment::custom("", "123456"), false, false},
        {"custom-bad-colour", HostEnvironment::custom("edge", "zz"), false, false},
    };
    for (const Case& c : cases) {
        const QImage image = drawn(c.environment);
        Ombry::Testing::keepPicture(image, std::string("host-tint-") + c.name);
        const QRgb edge = image.pixel(0, paneHeight / 2);
        const QRgb middle = image.pixel(paneWidth / 2, paneHeight / 2);
        // x = 232 lies inside the badge and x = 236 in the gap between it and the right border, so
        // a badge shifted by a few pixels fails below.
        const QRgb inBadge = image.pixel(paneWidth - 8, 12);
        const QRgb rightOfBadge = image.pixel(paneWidth - 4, 12);
        if (!c.draws) {
            EXPECT_EQ(strength(edge), 0) << c.name;
            EXPECT_EQ(strength(inBadge), 0) << c.name;
            continue;
        }
        // Dereferenced unchecked, so the rows without a usable colour have to leave the loop
        // before this.
        const auto rgb = *c.environment.rgb();
        const int full = int(std::max({rgb[0], rgb[1], rgb[2]}) * 255);
        // A 2-point line at 1 point covers the outermost pixel; a 1-point line only half of it.
        if (c.thick) {
            EXPECT_NEAR(strength(edge), full * 0.9, 6) << c.name;
            EXPECT_NEAR(strength(middle), full * 0.05, 3) << c.name;
            EXPECT_GT(strength(middle), 0) << c.name;
        } else {
            EXPECT_NEAR(strength(edge), full * 0.45, 12) << c.name;
            EXPECT_EQ(strength(middle), 0) << c.name;
        }
        EXPECT_NEAR(strength(inBadge), full, 3) << c.name;
        // A fifth of the colour leaves room for the 5 % wash but not for the badge.
        EXPECT_LT(strength(rightOfBadge), full * 0.2 + 3) << c.name;
    }
}

TEST(HostTintOverlay, AccessibleNameNamesEnvironmentAndHost) {
    Ombry::Testing::qtApp();
    Ombry::HostTintOverlay overlay;
    overlay.setEnvironment(HostEnvironment::production());
    overlay.setHost(QStringLiteral("web-1"));
    overlay.updateAccessibility();
    EXPECT_EQ(overlay.accessibleName(), QStringLiteral("PROD host web-1"));
    // Without a host the word "host" goes too, leaving the badge text alone.
    overlay.setHost(QString());
    overlay.updateAccessibility();
    EXPECT_EQ(overlay.accessibleName(), QStringLiteral("PROD"));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
