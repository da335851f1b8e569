#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TermRender/atlas/AtlasTexture.h"

namespace TermRender {
namespace {

using Rect = AtlasTexture::Rect;

TEST(AtlasTextureTest, UploadsLandInPlaceAndAreRememberedAsDirty) {
    AtlasTexture colour(64, AtlasTexture::Format::bgra8Premultiplied);
    ASSERT_TRUE(colour.isValid());
    const std::vector<std::uint8_t> pixel{10, 20, 30, 255, 1, 2, 3, 4};  // blue, green, red, alpha
    colour.upload(5, 7, 2, 1, pixel.data(), 8);
    EXPECT_EQ(colour.image().constScanLine(7)[5 * 4 + 2], 30);
    EXPECT_EQ(colour.image().pixelColor(5, 7), QColor(30, 20, 10, 255));
    EXPECT_EQ(colour.takeDirtyRects(), (std::vector<Rect>{{5, 7, 2, 1}}));
    EXPECT_TRUE(colour.dirtyRects().empty());
}

TEST(AtlasTextureTest, TooManyDirtyRectanglesMergeIntoTheirBounds) {
    AtlasTexture gray(256, AtlasTexture::Format::gray8);
    const std::uint8_t ink = 255;
    for (std::size_t i = 0; i <= AtlasTexture::dirtyRectLimit; ++i) {
        gray.upload(static_cast<int>(i % 200), static_cast<int>(i / 200), 1, 1, &ink, 1);
    }
    EXPECT_EQ(gray.dirtyRects(), (std::vector<Rect>{{0, 0, 200, 21}}));
}

}  // namespace
}  // namespace TermRender
