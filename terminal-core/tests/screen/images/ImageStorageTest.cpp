/*
 * Checks that the image storage keeps its byte total, change counters, placement counts and
 * tracked pins in step while images are stored, placed, evicted, deleted and released. Apart from
 * the screen switch test, the tests first call make(), which readies the list and storage that the
 * store and place helpers then fill. Eviction chooses victims by placement, then evict-first mark,
 * then age, then id. A placement counts on its image and pins a position in the list, so removing
 * either side has to undo both. The memory tests compare block and pin counts with those taken
 * beforehand and make single allocations fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/images/ImageStorage.h"
#include "support/ImageStorageTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi::testing {
namespace {

using ImageStorageAccounting = ImageStorageTest;

TEST_F(ImageStorageAccounting, StoringChargesDataAndFramesAndStampsTheImage) {
    make(10, 5);
    EXPECT_EQ(storage.byteLimit(), ImageStorage::defaultByteLimit);
    // The placement count sits in packed above the two flag bits, so 5u << 2 claims five
    // placements the storage knows nothing about.
    store(1, 300, 10, 10, KittyImage::evictFirstFlag | KittyImage::implicitIdFlag | (5u << 2));
    addFrames(1, {40, 60});
    store(2, 50);
    const KittyImage* first = storage.findImage(1);
    ASSERT_NE(first, nullptr);
    // The placement count a new image brings along is dropped; both flags stay.
    EXPECT_EQ(first->packed, KittyImage::evictFirstFlag | KittyImage::implicitIdFlag);
    // byteSize adds up what the image holds now, 300 + 40 + 60. The storage's total moves only
    // when bytes are charged to it, so it still says 300 + 50.
    EXPECT_EQ(first->byteSize(), 400u);
    // Frames added after storing are the protocol's to charge; here only the stored data is.
    EXPECT_EQ(storage.totalBytes(), 350u);
    EXPECT_EQ(storage.changeCount(), 2u);
    const KittyImage* second = storage.findImage(2);
    // The image stored last carries the storage's current stamp. Stamps rise with each store,
    // which is what lets eviction read transmitTime as age.
    EXPECT_EQ(second->generation, storage.changeStamp());
    EXPECT_EQ(second->transmitTime, storage.changeStamp());
    EXPECT_GT(second->transmitTime, first->transmitTime);

    // An id already stored is refused and the image stays the caller's.
    KittyImage duplicate = image(2, 10);
    EXPECT_EQ(storage.storeImage(general, duplicate), Status(CoreError::invalidValue));
    duplicate.deinit(general);
    EXPECT_EQ(storage.totalBytes(), 350u);
}

TEST_F(ImageStorageAccounting, ImageSizeCountsFramesWhenStored) {
    make(10, 5);
    KittyImage animated = image(7, 100);
    // The frame store is built by hand: room for three frames, two of them filled. Once storing
    // succeeds all of this belongs to the storage, so the test never releases it.
    animated.frames = general.allocateArray<FrameStore>(1);
    *animated.frames = {general.allocateArray<KittyImageFrame>(3), 2, 3};
    animated.frames->items[0] = {general.allocateArray<std::byte>(20), 20, false};
    animated.frames->items[1] = {nullptr, 30, true};  // known by size only
    ASSERT_EQ(storage.storeImage(general, animated), Status::success());
    // 100 bytes of data plus frames of 20 and 30. The frame without a buffer counts by its
    // recorded size, and deletion has to give back the same 150 or the total would drift.
    EXPECT_EQ(storage.totalBytes(), 150u);
    storage.deleteImage(general, 7);
    EXPECT_EQ(storage.totalBytes(), 0u);
    EXPECT_EQ(storage.imageCount(), 0u);
}

TEST_F(ImageStorageAccounting, DeleteImageLeavesPlacedImagesAndUnknownIds) {
    make(10, 5);
    store(1, 100);
    store(2, 200);
    placeAt(1, 1, 0, 0);
    // Image 1 still has a placement and 99 was never stored, so neither call may change anything;
    // the total stays 100 + 200.
    storage.deleteImage(general, 1);
    storage.deleteImage(general, 99);
    EXPECT_NE(storage.findImage(1), nullptr);
    EXPECT_EQ(storage.totalBytes(), 300u);
    storage.deleteImage(general, 2);
    EXPECT_EQ(storage.findImage(2), nullptr);
    EXPECT_EQ(storage.totalBytes(), 100u);

    // Dropping the last placement this way keeps the image at a count of zero. Only now can
    // deleteImage take it.
    storage.deletePlacement(*list, PlacementKey::explicitId(1, 1));
    EXPECT_EQ(storage.findImage(1)->placementCount(), 0u);
    storage.deleteImage(general, 1);
    EXPECT_EQ(storage.totalBytes(), 0u);
}

TEST_F(ImageStorageAccounting, PlacementsCountOnTheirImageAndReplaceInPlace) {
    make(10, 5);
    store(5, 10);
    // Pin checks compare with this starting number, so pins that the list tracks for itself do not
    // matter.
    const size_t trackedBefore = list->trackedPins().size();
    placeAt(5, 1, 0, 0);
    placeAt(5, 1, 3, 2);  // same key: replaced, old pin untracked
    EXPECT_EQ(storage.findImage(5)->placementCount(), 1u);
    EXPECT_EQ(list->trackedPins().size(), trackedBefore + 1);
    // explicitId takes the placement id first and the image id second, the reverse of placeAt. Row
    // 2 shows that the second call's position won.
    EXPECT_EQ(activeRow(PlacementKey::explicitId(1, 5)), 2u);
    const PlacementKey implicitA = storage.takeImplicitPlacementKey(5);
    const PlacementKey implicitB = storage.takeImplicitPlacementKey(5);
    // Implicit keys come out even (0, 2), while explicit id 1 becomes 3, that is 2 * 1 + 1. Odd
    // and even numbers keep the two kinds from colliding on one image.
    EXPECT_EQ(implicitA.placement, 0u);
    EXPECT_EQ(implicitB.placement, 2u);
    EXPECT_EQ(PlacementKey::explicitId(1, 5).placement, 3u);
}

TEST_F(ImageStorageAccounting, ImplicitImageIdsSkipIdsInUse) {
    make(10, 5);
    EXPECT_EQ(storage.nextImageId(), 2'147'483'647u);
    // With the next id now taken, the search moves one on and returns 2'147'483'648. Below, two
    // taken ids in a row are stepped over in the same way.
    store(2'147'483'647u, 1);
    EXPECT_EQ(storage.takeImplicitImageId(), 2'147'483'648u);
    EXPECT_EQ(storage.nextImageId(), 2'147'483'649u);
    store(2'147'483'649u, 1);
    store(2'147'483'650u, 1);
    EXPECT_EQ(storage.takeImplicitImageId(), 2'147'483'651u);
}

TEST_F(ImageStorageAccounting, ScreenSwitchCountsPastBothScreens) {
    ImageStorage entered;
    ImageStorage left;
    for (int i = 0; i < 3; ++i) left.bumpCounters();
    entered.bumpCounters();
    ImageStorage::noteScreenSwitch(entered, left);
    // One past the larger of the two counts: max(1, 3) + 1 = 4, and on the way back max(3, 4) + 1
    // = 5. The count after a switch therefore differs from both counts before it.
    EXPECT_EQ(entered.changeCount(), 4u);
    ImageStorage::noteScreenSwitch(left, entered);
    EXPECT_EQ(left.changeCount(), 5u);
    const uint64_t stamp = left.changeStamp();
    // This moves the count alone. The stamp, which dates images, must not advance.
    left.raiseChangeCount();
    EXPECT_EQ(left.changeCount(), 6u);
    EXPECT_EQ(left.changeStamp(), stamp);
}

// --- eviction

struct EvictionImage {
    uint32_t id;
    bool placed;
    bool evictFirst;
};

using ImageStorageEviction = ImageStorageTest;

TEST_F(ImageStorageEviction, VictimsGoUnplacedFirstMarkedFirstOldestFirst) {
    struct Case {
        const char* name;
        std::vector<EvictionImage> images;  // stored in this order (oldest first)
        // The ids in the order in which eviction has to take them.
        std::vector<uint32_t> order;
    };
    // Class decides first and age only within a class. In the last case 13 goes first (unplaced,
    // marked), then 12 and 14 by age (unplaced), then 11 (placed, marked), and 10 last although it
    // is the oldest.
    const std::vector<Case> cases = {
        {"oldest unplaced first", {{1, false, false}, {2, false, false}}, {1, 2}},
        {"unplaced before placed although newer", {{1, true, false}, {2, false, false}}, {2, 1}},
        {"marked unplaced before older unmarked",
         {{1, false, false}, {2, false, true}},
         {2, 1}},
        {"placed marked before placed unmarked", {{1, true, false}, {2, true, true}}, {2, 1}},
        {"all four classes",
         {{10, true, false}, {11, true, true}, {12, false, false}, {13, false, true},
          {14, false, false}},
         {13, 12, 14, 11, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(10, 5);
        for (const EvictionImage& e : c.images) {
            store(e.id, 100, 10, 10, e.evictFirst ? KittyImage::evictFirstFlag : 0);
            if (e.placed) placeAt(e.id, 1, 0, 0);
        }
        std::vector<uint32_t> order;
        // Each round asks for one byte while an image holds 100, so exactly one image should go
        // per round. Comparing the ids present before and after the call reveals which.
        while (storage.imageCount() > 0) {
            std::vector<uint32_t> before;
            for (const EvictionImage& e : c.images) {
                if (storage.findImage(e.id) != nullptr) before.push_back(e.id);
            }
            // The assertion leaves the test when evict fails; otherwise the loop could spin
            // forever on a storage that no longer shrinks.
            ASSERT_TRUE(storage.evict(general, *list, 1, 0, false));
            for (uint32_t id : before) {
                if (storage.findImage(id) == nullptr) order.push_back(id);
            }
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(storage.totalBytes(), 0u);
        EXPECT_EQ(storage.placementCount(), 0u);
        // The storage needs the list to untrack its pins, so it must be released before the list
        // is reset.
        storage.deinit(general, *list);
        list.reset();
    }
}

TEST_F(ImageStorageEviction, EqualKeyAndAgeGoesByLowerId) {
    make(10, 5);
    store(9, 100);
    store(4, 100);
    store(6, 100);
    // With equal ages only the id is left to decide. Ids are stored out of order so that neither
    // storing order nor highest id gives the expected result.
    for (uint32_t id : {9u, 4u, 6u}) storage.findImage(id)->transmitTime = 42;
    // One image frees 100 of the 150 bytes, so a second must follow: 4, then 6.
    ASSERT_TRUE(storage.evict(general, *list, 150, 0, false));
    EXPECT_EQ(storage.findImage(4), nullptr);
    EXPECT_EQ(storage.findImage(6), nullptr);
    EXPECT_NE(storage.findImage(9), nullptr);
}

TEST_F(ImageStorageEviction, ProtectedImageStaysAndShortfallIsReported) {
    make(10, 5);
    store(1, 100);
    store(2, 100);
    const uint64_t countBefore = storage.changeCount();
    // The last two arguments keep image 1 out of the choice. Image 2 frees only 100 of the 150
    // bytes, so the result is false, yet its removal still counts as a change.
    EXPECT_FALSE(storage.evict(general, *list, 150, 1, true));
    EXPECT_NE(storage.findImage(1), nullptr);
    EXPECT_EQ(storage.findImage(2), nullptr);
    EXPECT_EQ(storage.totalBytes(), 100u);
    EXPECT_EQ(storage.changeCount(), countBefore + 1);  // what was evicted stays evicted

    // Nothing to evict: nothing changes.
    EXPECT_FALSE(storage.evict(general, *list, 1, 1, true));
    EXPECT_EQ(storage.changeCount(), countBefore + 1);
    // A need of zero bytes is already met, so this reports success.
    EXPECT_TRUE(storage.evict(general, *list, 0, 0, false));
}

TEST_F(ImageStorageEviction, EvictionUntracksPinsAndDropsOrphanedChildren) {
    make(10, 5);
    const size_t trackedBefore = list->trackedPins().size();
    store(1, 100);
    store(2, 100);
    const PlacementKey parent = placeAt(1, 1, 0, 0);
    // The child sits on image 2 but hangs from the placement on image 1, so evicting image 1
    // reaches across to another image.
    placeRelative(2, 1, parent);
    ASSERT_TRUE(storage.evict(general, *list, 100, 2, true));
    EXPECT_EQ(storage.findImage(1), nullptr);
    EXPECT_EQ(storage.placementCount(), 0u);  // the child lost its parent
    // Image 2 itself is protected and stays, but its count must fall with the lost child; a stale
    // count would leave it looking placed.
    EXPECT_EQ(storage.findImage(2)->placementCount(), 0u);
    EXPECT_EQ(list->trackedPins().size(), trackedBefore);
}

TEST_F(ImageStorageEviction, LoweringTheLimitEvictsTheExcessAndLogs) {
    make(10, 5);
    LogCapture log;
    store(1, 4000);  // placed, oldest
    store(2, 4000);
    store(3, 4000);
    placeAt(1, 1, 0, 0);
    // 12'000 bytes against 7'000 leaves 5'000 to free. Image 2 alone gives 4'000, so image 3 goes
    // as well and 4'000 remain. Image 1 is the oldest but survives because it is placed.
    storage.setLimit(general, *list, 7000);
    EXPECT_EQ(storage.byteLimit(), 7000u);
    EXPECT_EQ(storage.totalBytes(), 4000u);
    EXPECT_NE(storage.findImage(1), nullptr);
    EXPECT_TRUE(log.has("kitty_gfx", "evicting images to lower limit, evicting=5000"));
    EXPECT_TRUE(log.has("kitty_gfx", "evicting image id=2 bytes=4000"));
    EXPECT_TRUE(log.has("kitty_gfx", "evicting image id=3 bytes=4000"));
    EXPECT_FALSE(log.has("kitty_gfx", "failed to evict enough images for required bytes"));

    // Raising it evicts nothing.
    log.clear();
    storage.setLimit(general, *list, 9000);
    EXPECT_EQ(storage.byteLimit(), 9000u);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ImageStorageEviction, ZeroLimitResetsTheStorageKeepingLoadingSettings) {
    make(10, 5);
    const size_t trackedBefore = list->trackedPins().size();
    // Taken before anything is stored, so the comparison at the end covers images, frames,
    // placements and the unfinished load together.
    const size_t blocksBefore = general.liveBlocks();
    ImageStorage::LoadingSettings settings;
    settings.words[0] = 7;
    storage.setLoadingSettings(settings);
    store(1, 100);
    // Taking an implicit id moves the id counter off its starting value; without that the reset of
    // nextImageId would go unnoticed. The implicit placement key below does the same for
    // nextPlacementId.
    store(storage.takeImplicitImageId(), 100);
    addFrames(1, {10, 20});
    placeAt(1, 1, 0, 0);
    placeRelative(1, 2, PlacementKey::explicitId(1, 1));
    (void)storage.takeImplicitPlacementKey(1);
    auto* loading = general.allocateArray<LoadingImage>(1);
    *loading = LoadingImage{};
    loading->image = image(9, 30);
    loading->buffer = general.allocateArray<std::byte>(64);
    // Only 5 of the 64 allocated bytes are in use. A release that went by the length would not
    // match the allocation.
    loading->bufferLength = 5;
    loading->bufferCapacity = 64;
    // The storage takes over the loading image and its buffers, so the reset has to free them too.
    storage.setLoadingImage(general, loading);
    for (int i = 0; i < 5; ++i) storage.bumpCounters();
    const uint64_t stampBefore = storage.changeStamp();

    storage.setLimit(general, *list, 0);
    EXPECT_EQ(storage.imageCount(), 0u);
    EXPECT_EQ(storage.placementCount(), 0u);
    EXPECT_EQ(storage.loadingImage(), nullptr);
    EXPECT_EQ(storage.totalBytes(), 0u);
    EXPECT_EQ(storage.byteLimit(), 0u);
    // The count starts over, with the reset itself as its first change, while the stamp keeps
    // rising so that nothing dated before the reset can pass for current.
    EXPECT_EQ(storage.changeCount(), 1u);
    EXPECT_GT(storage.changeStamp(), stampBefore);
    EXPECT_EQ(storage.nextImageId(), ImageStorage::firstImplicitImageId);
    EXPECT_EQ(storage.nextPlacementId(), 0u);
    EXPECT_EQ(storage.loadingSettings().words[0], 7u);
    EXPECT_EQ(list->trackedPins().size(), trackedBefore);
    EXPECT_EQ(general.liveBlocks(), blocksBefore);
    EXPECT_EQ(general.mismatchedFrees(), 0u);

    // The storage is usable again afterwards.
    storage.setLimit(general, *list, 1000);
    store(3, 10);
    EXPECT_EQ(storage.totalBytes(), 10u);
}

// --- deletion rules

using ImageStorageDeletion = ImageStorageTest;

TEST_F(ImageStorageDeletion, OrphanedRelativeChainsGoAtAnyDepth) {
    for (bool withAllocator : {false, true}) {
        SCOPED_TRACE(withAllocator);
        make(10, 5);
        store(1, 10);
        store(2, 20);
        store(3, 30);
        PlacementKey parent = placeAt(1, 1, 0, 0);
        const PlacementKey root = parent;
        // Builds a chain of six, each hanging from the one before: odd depths on image 3, even
        // depths on image 2.
        for (uint32_t depth = 1; depth <= 6; ++depth) {
            parent = placeRelative(depth % 2 == 0 ? 2 : 3, depth, parent);
        }
        const PlacementKey unrelated = placeAt(3, 100, 1, 1);
        storage.deletePlacement(*list, root);
        // With the root gone, one call has to clear all six levels, not just the direct child. The
        // allocator decides whether images left without placements are released too; with null
        // they stay.
        storage.deleteOrphanedRelativePlacements(withAllocator ? &general : nullptr);
        EXPECT_EQ(storage.placementCount(), 1u);
        EXPECT_TRUE(storage.getPlacement(unrelated.placement, unrelated.imageId).has_value());
        EXPECT_EQ(storage.findImage(2) != nullptr, !withAllocator);  // lost every placement
        EXPECT_NE(storage.findImage(3), nullptr);                   // still placed
        EXPECT_NE(storage.findImage(1), nullptr);  // the root went by explicit deletion
        // Only image 2 goes, so 10 + 20 + 30 drops to 40; without an allocator it stays at 60.
        EXPECT_EQ(storage.totalBytes(), withAllocator ? 40u : 60u);
        storage.deinit(general, *list);
        list.reset();
    }
}

TEST_F(ImageStorageDeletion, HistoryPlacementsGoOnlyWithScrollback) {
    make(10, 5);
    store(1, 10);
    placeAt(1, 1, 0, 0);
    storage.deletePlacementsInHistory(*list);
    EXPECT_EQ(storage.placementCount(), 1u);  // no scrollback: ignored

    // Growing adds a row at the bottom, and the active area moves down with it. The pin stays on
    // its row, which slips into the history.
    ASSERT_TRUE(list->grow().ok());  // the placement's row is now in the scrollback
    ASSERT_TRUE(list->grow().ok());
    placeAt(1, 2, 0, 0);
    // This child has no place of its own in the history but hangs from placement 1, so it has to
    // go along with its parent.
    placeRelative(1, 3, PlacementKey::explicitId(1, 1));
    const uint64_t countBefore = storage.changeCount();
    storage.deletePlacementsInHistory(*list);
    EXPECT_EQ(storage.placementCount(), 1u);
    // getPlacement wants the encoded placement number rather than the plain id, hence the way
    // through explicitId.
    EXPECT_TRUE(storage.getPlacement(PlacementKey::explicitId(2, 1).placement, 1));
    EXPECT_EQ(storage.findImage(1)->placementCount(), 1u);
    // Two placements went, but the whole call counts as one change.
    EXPECT_EQ(storage.changeCount(), countBefore + 1);
}

TEST_F(ImageStorageDeletion, EraseActiveTakesActivePlacementsAndUnplacedImages) {
    make(10, 5);
    const ImageGridMetrics grid{100, 100, 10, 5};  // 10 × 20 pixel cells
    // 60 pixels at 20 per row cover rows 0 to 2. After two rows of growth, rows 0 and 1 are
    // history and row 2 is the top of the active area.
    store(1, 10, 10, 60);  // 3 rows tall
    store(2, 20);
    store(3, 30);  // never placed
    store(4, 40);
    placeAt(1, 1, 0, 0);   // starts in the history once the list grows by 2
    placeAt(2, 1, 0, 0);   // wholly in the history once the list grows by 2
    ASSERT_TRUE(list->grow().ok());
    ASSERT_TRUE(list->grow().ok());
    placeAt(4, 1, 0, 4);
    // The placement starts outside the active area, so looking at its start row alone would miss
    // it. eraseActive has to use its height, which is why it needs the grid.
    ASSERT_EQ(activeRow(PlacementKey::explicitId(1, 1)), std::nullopt);
    const uint64_t countBefore = storage.changeCount();

    storage.eraseActive(general, *list, grid);
    // Image 1 reaches into the active area and goes; image 2 lies wholly above it and stays.
    EXPECT_EQ(storage.findImage(1), nullptr);
    EXPECT_NE(storage.findImage(2), nullptr);
    // Never placed, so it goes as well even though nothing of it was on the screen.
    EXPECT_EQ(storage.findImage(3), nullptr);
    EXPECT_EQ(storage.findImage(4), nullptr);
    EXPECT_EQ(storage.placementCount(), 1u);
    EXPECT_EQ(storage.totalBytes(), 20u);
    EXPECT_EQ(storage.changeCount(), countBefore + 1);

    storage.eraseActive(general, *list, grid);  // nothing left to erase: no change
    EXPECT_EQ(storage.changeCount(), countBefore + 1);
}

// --- release and allocation failures

using ImageStorageMemory = ImageStorageTest;

TEST_F(ImageStorageMemory, DeinitReleasesEverything) {
    make(10, 5);
    // The list keeps the pin records and set room it grows; grow them before counting.
    std::vector<Pin*> warm;
    // Forty pins, as many as the placements made below, so the list has no reason to grow during
    // the measured part.
    for (int i = 0; i < 40; ++i) warm.push_back(*list->trackPin(*list->pin(Point{})));
    for (Pin* pin : warm) list->untrackPin(pin);
    const size_t trackedBefore = list->trackedPins().size();
    const size_t blocksBefore = general.liveBlocks();
    for (uint32_t id = 1; id <= 40; ++id) {
        store(id, 16 + id);
        placeAt(id, 1, static_cast<uint16_t>(id % 10), id % 5);
    }
    // These frames were never charged to the total, yet deinit must free their blocks as well.
    addFrames(3, {5, 6, 7});
    auto* loading = general.allocateArray<LoadingImage>(1);
    *loading = LoadingImage{};
    loading->image = image(99, 8);
    loading->buffer = general.allocateArray<std::byte>(16);
    // The capacity is set but no length, so the buffer has to be released although nothing was
    // written to it.
    loading->bufferCapacity = 16;
    storage.setLoadingImage(general, loading);
    storage.deinit(general, *list);
    EXPECT_EQ(general.liveBlocks(), blocksBefore);
    EXPECT_EQ(general.mismatchedFrees(), 0u);
    EXPECT_EQ(list->trackedPins().size(), trackedBefore);
    EXPECT_EQ(storage.imageCount(), 0u);
    EXPECT_EQ(storage.totalBytes(), 0u);
}

TEST_F(ImageStorageMemory, FailedAdditionsLeaveTheStorageAsItWas) {
    make(10, 5);
    const size_t trackedBefore = list->trackedPins().size();

    // The image map cannot be made.
    KittyImage first = image(1, 10);
    // The very next allocation fails. The image then still belongs to the caller, which is why the
    // same one can be stored successfully a few lines later.
    general.failAfter(0);
    EXPECT_EQ(storage.storeImage(general, first), Status(CoreError::outOfMemory));
    EXPECT_EQ(storage.imageCount(), 0u);
    EXPECT_EQ(storage.totalBytes(), 0u);
    EXPECT_EQ(storage.changeCount(), 0u);
    ASSERT_EQ(storage.storeImage(general, first), Status::success());

    // The placement map cannot be made, then the pin cannot be tracked.
    ImagePlacement placement;
    const std::optional<Pin> at = list->pin(Point{PointTag::active, 0, 0});
    // Each round lets one more allocation through before the failure, so every step of
    // addPlacement that allocates gets its turn. The same key is used again each time, which only
    // works if a failed try leaves nothing behind.
    for (size_t failing = 0; failing < 4; ++failing) {
        SCOPED_TRACE(failing);
        const size_t allocationsBefore = general.allocations();
        general.failAfter(failing);
        Status status =
            storage.addPlacement(general, *list, PlacementKey::explicitId(1, 1), placement, at);
        // A number this large is never reached, which turns the failing off. Subtracting the
        // allocations made so far keeps the sum of the two within size_t.
        general.failAfter(SIZE_MAX - general.allocations());
        if (status.ok()) {
            // Success only when the failing allocation was never reached.
            EXPECT_LE(general.allocations(), allocationsBefore + failing);
            break;
        }
        EXPECT_EQ(status, Status(CoreError::outOfMemory));
        EXPECT_EQ(storage.placementCount(), 0u);
        EXPECT_EQ(storage.findImage(1)->placementCount(), 0u);
        EXPECT_EQ(list->trackedPins().size(), trackedBefore);
    }
    // Also proves that one of the four rounds succeeded; had all failed, the count would be zero.
    EXPECT_EQ(storage.placementCount(), 1u);

    // A placement on an unknown image, or on a pin without a position.
    EXPECT_EQ(storage.addPlacement(general, *list, PlacementKey::explicitId(1, 2), placement, at),
              Status(CoreError::invalidValue));
    EXPECT_EQ(storage.addPlacement(general, *list, PlacementKey::explicitId(2, 1), placement,
                                   std::nullopt),
              Status(CoreError::invalidValue));

    // The image's placement count would overflow.
    storage.findImage(1)->packed = 0xFFFFFFFCu;
    EXPECT_EQ(storage.addPlacement(general, *list, PlacementKey::explicitId(3, 1), placement, at),
              Status(CoreError::outOfMemory));
    EXPECT_EQ(storage.placementCount(), 1u);
    // Puts back the true count of one, matching the single placement still stored, before anything
    // is released.
    storage.findImage(1)->packed = 1u << 2;
}

}  // namespace
}  // namespace zaririrovi::testing
