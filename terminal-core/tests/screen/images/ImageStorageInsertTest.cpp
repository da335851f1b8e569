// Inserting finished images against the byte limit: refusal, eviction for room, replacement.
#include <gtest/gtest.h>

#include "screen/images/ImageStorage.h"
#include "support/ImageStorageTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi::testing {
namespace {

using ImageStorageInsert = ImageStorageTest;

// Two images of this size fit under the 10'000'000 limit used below; a third overshoots it by
// 2'000'000 and forces an eviction.
constexpr uint64_t mb4 = 4'000'000;

TEST_F(ImageStorageInsert, EvictsTheExcessInOrder) {
    struct Case {
        const char* name;
        bool placeA;
        bool markB;
        uint32_t evicted;
    };
    const Case cases[] = {
        {"oldest unplaced first", false, false, 1},
        {"placed images last", true, false, 2},
        {"evict-first marked before older", false, true, 2},
    };
    make(10, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A limit of zero empties the storage, so each case can use ids 1 to 3 again with no image
        // or placement left from the case before.
        storage.setLimit(general, *list, 0);
        storage.setLimit(general, *list, 10'000'000);
        ASSERT_TRUE(storage.insertImage(general, *list, image(1, mb4)));
        ASSERT_TRUE(storage.insertImage(general, *list, image(2, mb4, 10, 10, c.markB ? 1 : 0)));
        if (c.placeA) placeAt(1, 1, 0, 0);
        LogCapture log;
        ASSERT_TRUE(storage.insertImage(general, *list, image(3, mb4)));
        // The request is for the excess alone, 3 * 4'000'000 - 10'000'000 = 2'000'000, but images
        // go whole: one victim frees 4'000'000 and two images remain.
        EXPECT_TRUE(log.has("kitty_gfx", "evicting images to make space for 2000000 bytes"));
        EXPECT_TRUE(log.has("kitty_gfx", "evicting image id=" + std::to_string(c.evicted) + " bytes=4000000"));
        EXPECT_EQ(storage.findImage(c.evicted), nullptr);
        EXPECT_EQ(storage.imageCount(), 2u);
        EXPECT_EQ(storage.totalBytes(), 2 * mb4);
    }
}

TEST_F(ImageStorageInsert, RefusalsAndReplacement) {
    make(10, 5);
    storage.setLimit(general, *list, 10'000'000);
    ASSERT_TRUE(storage.insertImage(general, *list, image(1, mb4)));
    // One byte over the whole limit, so no eviction could make room. The refusal has to come
    // before any victim is taken.
    KittyImage tooBig = image(2, 10'000'001);
    EXPECT_EQ(storage.insertImage(general, *list, tooBig), CoreError::outOfMemory);
    // A refused image still belongs to the caller, who must release it.
    tooBig.deinit(general);
    EXPECT_NE(storage.findImage(1), nullptr);  // nothing evicted

    // Replacing id 1 with a larger version: only the difference counts; the old one is not a
    // victim for its own replacement.
    ASSERT_TRUE(storage.insertImage(general, *list, image(5, mb4)));
    placeAt(1, 1, 0, 0);
    // Images 1 and 5 hold 8'000'000; swapping 4'000'000 for 6'000'000 lands exactly on the limit,
    // which is allowed. Counting the full 6'000'000 would have cost unplaced image 5 its place.
    ASSERT_TRUE(storage.insertImage(general, *list, image(1, 6'000'000)));
    EXPECT_EQ(storage.findImage(1)->length, 6'000'000u);
    EXPECT_EQ(storage.findImage(5)->length, mb4);
    EXPECT_EQ(storage.placementCount(), 0u);  // the replaced image's placements went
    EXPECT_EQ(storage.totalBytes(), 10'000'000u);

    // Placed images go too when the unplaced ones do not free enough.
    KittyImage big = image(7, 9'000'000);
    // The storage is full, so 9'000'000 must go. Image 1 lost its placement above and gives
    // 6'000'000; the missing 3'000'000 can only come from image 5, placed or not.
    placeAt(5, 1, 0, 0);
    EXPECT_TRUE(storage.insertImage(general, *list, big));
    EXPECT_EQ(storage.imageCount(), 1u);
}

TEST_F(ImageStorageInsert, ManyTinyImagesEvictInOnePass) {
    make(10, 5);
    storage.setLimit(general, *list, 300'000'000);
    constexpr uint32_t count = 100'000;
    for (uint32_t id = 1; id <= count; ++id) {
        ASSERT_TRUE(storage.insertImage(general, *list, image(id, 1)));
    }
    // One call has to drop 99'990 images, oldest first, which leaves ids 99'991 to 100'000.
    storage.setLimit(general, *list, 10);
    EXPECT_EQ(storage.imageCount(), 10u);
    EXPECT_EQ(storage.totalBytes(), 10u);
    for (uint32_t id = count - 9; id <= count; ++id) EXPECT_NE(storage.findImage(id), nullptr);
}

TEST_F(ImageStorageInsert, FrameBytesEvictOthersOrFail) {
    make(10, 5);
    storage.setLimit(general, *list, 10'000'000);
    ASSERT_TRUE(storage.insertImage(general, *list, image(1, mb4)));
    ASSERT_TRUE(storage.insertImage(general, *list, image(2, mb4)));
    EXPECT_EQ(storage.reserveFrameBytes(general, *list, 2, 10'000'001), CoreError::outOfMemory);
    // 8'000'000 + 3'000'000 is 1'000'000 over the limit. Image 1 goes, and the reserved bytes are
    // charged at once: 4'000'000 + 3'000'000.
    ASSERT_TRUE(storage.reserveFrameBytes(general, *list, 2, 3'000'000));
    EXPECT_EQ(storage.findImage(1), nullptr);
    EXPECT_EQ(storage.totalBytes(), 7'000'000u);
    storage.giveBackBytes(3'000'000);
    EXPECT_EQ(storage.totalBytes(), mb4);
    // 4'000'000 + 7'000'000 exceeds the limit and only image 2 is left. It cannot be evicted to
    // make room for its own frames, so the call fails.
    EXPECT_EQ(storage.reserveFrameBytes(general, *list, 2, 7'000'000), CoreError::outOfMemory);
}

}  // namespace
}  // namespace zaririrovi::testing
