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

// A new texture is zero everywhere; usedRows grows to the lowest row any write reached and
// never shrinks; a copy of the image taken before a write keeps what it showed.
TEST(AtlasTextureTest, NewTexturesAreZeroAndUsedRowsFollowTheWrites) {
    AtlasTexture gray(512, AtlasTexture::Format::gray8);
    ASSERT_TRUE(gray.isValid());
    EXPECT_EQ(gray.usedRows(), 0);
    for (int y : {0, 255, 511}) EXPECT_EQ(gray.image().constScanLine(y)[y], 0) << y;
    const std::uint8_t ink[] = {200, 201, 202, 203};
    gray.upload(3, 40, 2, 2, ink, 2);
    EXPECT_EQ(gray.usedRows(), 42);
    const QImage before = gray.image();
    gray.upload(0, 10, 1, 1, ink, 1);
    EXPECT_EQ(gray.usedRows(), 42);
    EXPECT_EQ(gray.image().constScanLine(10)[0], 200);
    EXPECT_EQ(before.constScanLine(10)[0], 0);
    EXPECT_EQ(gray.image().constScanLine(41)[4], 203);
}

}  // namespace
}  // namespace TermRender
