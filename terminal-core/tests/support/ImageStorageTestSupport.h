#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "screen/images/ImageStorage.h"
#include "support/PageListTestSupport.h"

namespace zaririrovi::testing {

// An image storage on a page list over counting allocators; the storage is released before the
// list, so the teardown checks that both gave every block back.
class ImageStorageTest : public PageListTest {
protected:
    void TearDown() override {
        if (list) {
            storage.deinit(general, *list);
        }
        PageListTest::TearDown();
    }

    // An image of `bytes` owned bytes (none allocated for 0) with the given flag bits.
    KittyImage image(uint32_t id, uint64_t bytes, uint32_t width = 10, uint32_t height = 10,
                     uint32_t flags = 0) {
        KittyImage result;
        result.id = id;
        result.width = width;
        result.height = height;
        result.packed = flags;
        result.length = bytes;
        if (bytes != 0) {
            result.data = general.allocateArray<std::byte>(bytes);
            EXPECT_NE(result.data, nullptr);
            std::memset(result.data, 0x5a, bytes);
        }
        return result;
    }

    // Stores an image and expects success.
    void store(uint32_t id, uint64_t bytes, uint32_t width = 10, uint32_t height = 10,
               uint32_t flags = 0) {
        ASSERT_EQ(storage.storeImage(general, image(id, bytes, width, height, flags)),
                  Status::success());
    }

    // Adds animation frames of the given sizes to a stored image.
    void addFrames(uint32_t id, std::initializer_list<uint64_t> sizes) {
        KittyImage* stored = storage.findImage(id);
        ASSERT_NE(stored, nullptr);
        auto* frames = general.allocateArray<FrameStore>(1);
        *frames = FrameStore{general.allocateArray<KittyImageFrame>(sizes.size()),
                                   static_cast<uint32_t>(sizes.size()),
                                   static_cast<uint32_t>(sizes.size())};
        uint32_t i = 0;
        for (uint64_t size : sizes) {
            frames->items[i++] = KittyImageFrame{general.allocateArray<std::byte>(size), size, false};
        }
        stored->frames = frames;
    }

    // Places an image on the cell (x, y) of the active area.
    PlacementKey placeAt(uint32_t imageId, uint32_t placementId, uint16_t x, uint32_t y,
                         uint32_t columns = 0, uint32_t rows = 0) {
        ImagePlacement placement;
        placement.columns = columns;
        placement.rows = rows;
        const PlacementKey key = PlacementKey::explicitId(placementId, imageId);
        std::optional<Pin> at = list->pin(Point{PointTag::active, x, y});
        EXPECT_TRUE(at.has_value());
        EXPECT_EQ(storage.addPlacement(general, *list, key, placement, at), Status::success());
        return key;
    }

    // Places an image relative to a parent placement.
    PlacementKey placeRelative(uint32_t imageId, uint32_t placementId, PlacementKey parent) {
        ImagePlacement placement;
        placement.location = PlacementLocation::relative;
        placement.parent = parent;
        const PlacementKey key = PlacementKey::explicitId(placementId, imageId);
        EXPECT_EQ(storage.addPlacement(general, *list, key, placement, std::nullopt),
                  Status::success());
        return key;
    }

    // The active row of a placement's pin, or none.
    std::optional<uint32_t> activeRow(const PlacementKey& key) {
        std::optional<ImagePlacement> placement = storage.getPlacement(key.placement, key.imageId);
        if (!placement || placement->pin == nullptr) return std::nullopt;
        std::optional<Point> at = list->pointFromPin(PointTag::active, *placement->pin);
        if (!at) return std::nullopt;
        return at->y;
    }

    // The sum of the stored images' sizes, counted independently of the storage's total.
    uint64_t countedBytes(std::initializer_list<uint32_t> ids) {
        uint64_t sum = 0;
        for (uint32_t id : ids) {
            if (const KittyImage* stored = storage.findImage(id)) sum += stored->byteSize();
        }
        return sum;
    }

    ImageStorage storage;
};

}  // namespace zaririrovi::testing
