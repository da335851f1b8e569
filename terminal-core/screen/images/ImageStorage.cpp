/*
 * Keeps images and their placements in two maps, tied together by a placement count held in the
 * upper part of each image's packed word. Adding a placement raises the count and deleting one
 * lowers it, and deleteImage drops an image only once the count is zero. A pin placement holds a
 * pin tracked by the page list, which must be untracked before its entry goes. The low-level
 * deletions leave the change counters alone; evict, eraseActive and the scroll adjustment bump
 * them once at the end if something changed.
 */
#include "screen/images/ImageStorage.h"

#include <algorithm>
#include <atomic>
#include <tuple>

#include "base/CoreLog.h"
#include "base/Wyhash.h"
#include "page-list/PageList.h"

namespace zaririrovi {

namespace {

// Shared by every storage of the process so that stamps stay unique and increasing.
std::atomic<uint64_t> processChangeStamp{0};

// fetch_add returns the old value, so the first stamp is 1. Relaxed order is enough because the
// stamp only has to be unique and publishes no other data.
uint64_t takeChangeStamp() noexcept {
    return processChangeStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A pin marked garbage no longer names a real position, so the active-area and scroll passes leave
// such placements untouched.
bool onLivePin(const ImagePlacement& placement) noexcept {
    return placement.location == PlacementLocation::pin && placement.pin != nullptr &&
           !placement.pin->garbage;
}

}  // namespace

uint64_t ImageStorage::ImageIdHash::operator()(uint32_t id) const noexcept {
    return Wyhash::hashU32(id);
}

// Both halves of the 64-bit placement value are hashed apart and scaled differently; with a plain
// XOR, equal halves would cancel out.
uint64_t ImageStorage::PlacementKeyHash::operator()(const PlacementKey& key) const noexcept {
    return Wyhash::hashU32(static_cast<uint32_t>(key.placement)) ^
           (Wyhash::hashU32(static_cast<uint32_t>(key.placement >> 32)) * 31) ^
           (Wyhash::hashU32(key.imageId) * 0x9E3779B97F4A7C15ull);
}

// The count belongs to this storage, while the stamp comes from the counter shared by the process.
void ImageStorage::bumpCounters() noexcept {
    changeCount_ += 1;
    changeStamp_ = takeChangeStamp();
}

// The entered storage gets a count above both, so a reader that compares counts sees a change: 4
// entered and 9 left gives 10.
void ImageStorage::noteScreenSwitch(ImageStorage& entered, const ImageStorage& left) noexcept {
    entered.changeCount_ = std::max(entered.changeCount_, left.changeCount_) + 1;
}

uint32_t ImageStorage::takeImplicitImageId() noexcept {
    uint32_t id = nextImageId_;
    // Skips 0 and ids already in use. When nextImageId_ wraps to 0, the next call steps over it
    // here.
    while (id == 0 || images_.contains(id)) {
        id += 1;
    }
    nextImageId_ = id + 1;
    return id;
}

PlacementKey ImageStorage::takeImplicitPlacementKey(uint32_t imageId) noexcept {
    return PlacementKey::implicitId(nextPlacementId_++, imageId);
}

// Does not replace: an id that is already stored is refused. Room is reserved before anything
// changes, so a failed reservation leaves the bytes and counters as they were.
Status ImageStorage::storeImage(Allocator& allocator, const KittyImage& image) noexcept {
    if (images_.contains(image.id)) {
        return CoreError::invalidValue;
    }
    if (Status status = images_.reserveOne(allocator); !status) {
        return status;
    }
    KittyImage& stored = images_.put(image.id, image);
    // Keeps the flags and clears any placement count that came with the image, since a newly
    // stored image has none here.
    stored.packed &= KittyImage::flagMask;
    totalBytes_ += stored.byteSize();
    // Must run before the next two lines, which copy the new stamp; transmitTime later decides the
    // eviction order.
    bumpCounters();
    stored.generation = changeStamp_;
    stored.transmitTime = changeStamp_;
    return Status::success();
}

// Adds a placement or replaces the one under the same key. The steps that can fail come before any
// change to the stored placement, so an error leaves the old one and its pin in place.
Status ImageStorage::addPlacement(Allocator& allocator, PageList& list, const PlacementKey& key,
                                  const ImagePlacement& placement, std::optional<Pin> at) noexcept {
    KittyImage* image = images_.find(key.imageId);
    if (image == nullptr || (placement.location == PlacementLocation::pin && !at)) {
        return CoreError::invalidValue;
    }
    ImagePlacement* existing = placements_.find(key);
    if (existing == nullptr) {
        // True when adding one more placementUnit would reach 2^32 and wrap, which would lose the
        // count. A replacement skips this because it adds nothing.
        if (image->packed >= UINT32_MAX - KittyImage::placementUnit + 1) {
            return CoreError::outOfMemory;
        }
        if (Status status = placements_.reserveOne(allocator); !status) {
            return status;
        }
    }
    ImagePlacement stored = placement;
    // A pin passed in by the caller is dropped; the stored pin is the one tracked from at, or null
    // for other locations.
    stored.pin = nullptr;
    if (placement.location == PlacementLocation::pin) {
        Result<Pin*> pin = list.trackPin(*at);
        if (!pin) {
            return pin.error();
        }
        stored.pin = *pin;
    }
    if (existing != nullptr) {
        // The old pin is released only after the new one was tracked. The image's count stays the
        // same, as the key already had its share in it.
        if (existing->location == PlacementLocation::pin && existing->pin != nullptr) {
            list.untrackPin(existing->pin);
        }
        *existing = stored;
    } else {
        placements_.put(key, stored);
        image->packed += KittyImage::placementUnit;
    }
    bumpCounters();
    return Status::success();
}

// Takes over loading and destroys the previous one, so the pointer already held must not be passed
// again. Null just ends the current load.
void ImageStorage::setLoadingImage(Allocator& allocator, LoadingImage* loading) noexcept {
    if (loading_ != nullptr) {
        loading_->deinit(allocator);
        allocator.deallocateArray(loading_, 1);
    }
    loading_ = loading;
}

std::optional<ImagePlacement> ImageStorage::getPlacement(uint64_t placementWithKind,
                                                         uint32_t imageId) const noexcept {
    const ImagePlacement* placement = placements_.find(PlacementKey{placementWithKind, imageId});
    if (placement == nullptr) {
        return std::nullopt;
    }
    return *placement;
}

// Releases the pin, lowers the image's count and removes the entry, in that order. The image stays
// even at count zero, and relative placements that hang on this key stay until the orphan pass.
void ImageStorage::deletePlacement(PageList& list, const PlacementKey& key) noexcept {
    ImagePlacement* placement = placements_.find(key);
    if (placement == nullptr) {
        return;
    }
    if (placement->location == PlacementLocation::pin && placement->pin != nullptr) {
        list.untrackPin(placement->pin);
    }
    if (KittyImage* image = images_.find(key.imageId); image != nullptr && image->hasPlacements()) {
        image->packed -= KittyImage::placementUnit;
    }
    placements_.remove(key);
}

// Frees the image's data whether or not placements still refer to it, so callers deal with those
// first.
void ImageStorage::dropImage(Allocator& allocator, uint32_t id) noexcept {
    KittyImage* image = images_.find(id);
    if (image == nullptr) {
        return;
    }
    const uint64_t size = image->byteSize();
    // Stops at 0 so that a size larger than the total cannot wrap the unsigned sum.
    totalBytes_ = totalBytes_ > size ? totalBytes_ - size : 0;
    image->deinit(allocator);
    images_.remove(id);
}

void ImageStorage::deleteImage(Allocator& allocator, uint32_t id) noexcept {
    const KittyImage* image = images_.find(id);
    if (image != nullptr && !image->hasPlacements()) {
        dropImage(allocator, id);
    }
}

// Repeats until a pass removes nothing, because each removal can orphan further children. If C
// hangs on B and B on a deleted A, a pass that visits C before B removes only B, and the next one
// takes C. With an allocator, images whose last placement goes are dropped too; with null they
// stay.
void ImageStorage::deleteOrphanedRelativePlacements(Allocator* allocator) noexcept {
    bool deleted = true;
    while (deleted) {
        deleted = false;
        placements_.forEach([&](const PlacementKey& key, ImagePlacement& placement) {
            if (placement.location != PlacementLocation::relative ||
                placements_.contains(placement.parent)) {
                return;
            }
            // Copied because the reference points into the entry that remove is about to take out,
            // and the id is needed afterwards.
            const PlacementKey removed = key;
            KittyImage* image = images_.find(removed.imageId);
            if (image != nullptr && image->hasPlacements()) {
                image->packed -= KittyImage::placementUnit;
            }
            placements_.remove(removed);
            deleted = true;
            if (allocator != nullptr && image != nullptr && !image->hasPlacements()) {
                dropImage(*allocator, removed.imageId);
            }
        });
    }
}

void ImageStorage::deletePlacementsInHistory(PageList& list) noexcept {
    if (list.totalRows() <= list.rows()) {
        return;
    }
    // With 100 rows in total and 24 on screen, 76 are history, so pins on screen rows 0 to 75 lose
    // their placements.
    const uint64_t historyRows = list.totalRows() - list.rows();
    bool deleted = false;
    placements_.forEach([&](const PlacementKey& key, ImagePlacement& placement) {
        if (placement.location != PlacementLocation::pin || placement.pin == nullptr) {
            return;
        }
        std::optional<Point> at = list.pointFromPin(PointTag::screen, *placement.pin);
        if (at && at->y < historyRows) {
            // The key is copied since deletePlacement still uses it while removing the entry it
            // comes from.
            deletePlacement(list, PlacementKey(key));
            deleted = true;
        }
    });
    if (deleted) {
        deleteOrphanedRelativePlacements(nullptr);
        bumpCounters();
    }
}

void ImageStorage::deleteActivePlacements(Allocator& allocator, PageList& list,
                                          const ImageGridMetrics& grid, bool withImages) noexcept {
    placements_.forEach([&](const PlacementKey& key, ImagePlacement& placement) {
        if (!onLivePin(placement)) {
            return;
        }
        // A placement whose pin lies in history still counts as active when its bottom right cell
        // reaches into the active area.
        bool inActive = list.pointFromPin(PointTag::active, *placement.pin).has_value();
        if (!inActive) {
            if (const KittyImage* image = images_.find(key.imageId)) {
                std::optional<GridRect> rect = placement.gridRect(image->width, image->height, grid);
                inActive = rect && list.pointFromPin(PointTag::active, rect->bottomRight);
            }
        }
        if (!inActive) {
            return;
        }
        const PlacementKey removed = key;
        deletePlacement(list, removed);
        // deleteImage does nothing while other placements remain, so a shared image goes with the
        // last of them.
        if (withImages) {
            deleteImage(allocator, removed.imageId);
        }
    });
}

void ImageStorage::eraseActive(Allocator& allocator, PageList& list,
                               const ImageGridMetrics& grid) noexcept {
    // The steps below can only remove entries, so equal sizes at the end prove that nothing
    // changed and the counters can stay.
    const uint32_t images = images_.size();
    const uint32_t placements = placements_.size();
    deleteActivePlacements(allocator, list, grid, true);
    deleteOrphanedRelativePlacements(nullptr);
    // Also takes images that never had a placement. Those still shown in history keep their count
    // and survive.
    images_.forEach([&](const uint32_t& id, KittyImage&) { deleteImage(allocator, uint32_t(id)); });
    if (images_.size() != images || placements_.size() != placements) {
        bumpCounters();
    }
}

void ImageStorage::setLimit(Allocator& allocator, PageList& list, uint64_t limit) noexcept {
    // A limit of 0 empties the storage and restarts its ids and count, but the stamp is taken anew
    // and so keeps increasing.
    if (limit == 0) {
        deinit(allocator, list);
        resetWords_[0] = 0;
        resetWords_[1] = 0;
        nextImageId_ = firstImplicitImageId;
        nextPlacementId_ = 0;
        changeCount_ = 1;
        changeStamp_ = takeChangeStamp();
    } else if (limit < totalBytes_) {
        // With 300 bytes stored and a limit of 200, at least 100 must go. The new limit is set
        // below even if eviction falls short.
        const uint64_t excess = totalBytes_ - limit;
        logMessage(LogLevel::info, LogScope::kittyGraphics,
                   "evicting images to lower limit, evicting=", excess);
        if (!evict(allocator, list, excess, 0, false)) {
            logMessage(LogLevel::warning, LogScope::kittyGraphics,
                       "failed to evict enough images for required bytes");
        }
    }
    byteLimit_ = limit;
}

std::optional<uint32_t> ImageStorage::pickVictim(uint32_t protectedId,
                                                 bool isProtected) const noexcept {
    std::optional<std::tuple<uint32_t, uint64_t, uint32_t>> best;
    const_cast<ImageMap&>(images_).forEach([&](const uint32_t& id, KittyImage& image) {
        if (isProtected && id == protectedId) {
            return;
        }
        // Lower keys go first: 0 for an unplaced image marked evictFirst, 1 for other unplaced
        // ones, 2 for a placed one marked evictFirst, 3 for other placed ones. Within a key the
        // oldest transmitTime wins, then the lowest id.
        const uint32_t key =
            ((image.evictFirst() ? 1u : 0u) + (image.hasPlacements() ? 2u : 0u)) ^ 1u;
        const auto candidate = std::make_tuple(key, image.transmitTime, id);
        if (!best || candidate < *best) {
            best = candidate;
        }
    });
    if (!best) {
        return std::nullopt;
    }
    return std::get<2>(*best);
}

void ImageStorage::deletePlacementsOf(PageList& list, uint32_t imageId) noexcept {
    placements_.forEach([&](const PlacementKey& key, ImagePlacement&) {
        if (key.imageId == imageId) {
            deletePlacement(list, PlacementKey(key));
        }
    });
}

// Removes whole images until at least required bytes are freed, so it can free more: images of 40
// and 80 bytes both go for a need of 100. If the candidates run out it returns false, and what was
// evicted stays evicted.
bool ImageStorage::evict(Allocator& allocator, PageList& list, uint64_t required,
                         uint32_t protectedId, bool isProtected) noexcept {
    if (required == 0) {
        return true;
    }
    uint64_t freed = 0;
    bool evicted = false;
    while (freed < required) {
        std::optional<uint32_t> victim = pickVictim(protectedId, isProtected);
        if (!victim) {
            break;
        }
        // Placements go first, while the image is still there to have its count lowered, so that
        // none is left pointing at a missing image. The size is read before the drop for the same
        // reason.
        deletePlacementsOf(list, *victim);
        const uint64_t size = images_.find(*victim)->byteSize();
        logMessage(LogLevel::info, LogScope::kittyGraphics, "evicting image id=", *victim,
                   " bytes=", size);
        dropImage(allocator, *victim);
        freed += size;
        evicted = true;
    }
    if (evicted) {
        deleteOrphanedRelativePlacements(nullptr);
        bumpCounters();
    }
    return freed >= required;
}

// Works out the active row each live pin placement should have after a scroll inside region,
// cropping or deleting those pushed over its edge. The pins are not moved here: the result lists
// pin, row and column for the caller. A full-screen region gives an empty list.
PlacementMoves ImageStorage::adjustPlacementsForScroll(Allocator& allocator, PageList& list,
                                                       const ImageGridMetrics& grid,
                                                       const ScrollingRegion& region,
                                                       int32_t delta, bool keepOutside) noexcept {
    PlacementMoves moves(allocator);
    if (region == ScrollingRegion::full(grid.rows, grid.cols)) {
        return moves;
    }
    const int64_t top = region.top;
    const int64_t bottom = region.bottom;
    bool changed = false;
    placements_.forEach([&](const PlacementKey& key, ImagePlacement& placement) {
        if (!onLivePin(placement)) {
            return;
        }
        std::optional<Point> at = list.pointFromPin(PointTag::active, *placement.pin);
        if (!at) {
            return;
        }
        const int64_t row = at->y;
        const uint16_t column = placement.pin->x;
        const auto record = [&](int64_t newRow) {
            // When the list cannot grow, the placement stays stored but has no entry in the
            // result.
            if (!moves.push({placement.pin, static_cast<uint32_t>(newRow), column})) {
                logMessage(LogLevel::warning, LogScope::kittyGraphics,
                           "OOM adjusting image placement for scroll");
            }
        };
        const auto remove = [&] {
            deletePlacement(list, PlacementKey(key));
            changed = true;
        };
        if (keepOutside && (row < top || row > bottom)) {
            return record(row);
        }
        const KittyImage* image = images_.find(key.imageId);
        if (image == nullptr) {
            return record(row);
        }
        const GridSize size = placement.gridSize(image->width, image->height, grid);
        const int64_t rows = size.rows;
        // Only placements that lie wholly within the region scroll with it; others are recorded at
        // their present row. The right edge is clipped to the grid first: column 70 plus 20
        // columns on an 80-column grid ends at 79.
        const bool inside = size.columns != 0 && size.rows != 0 && row >= top &&
                            row + rows - 1 <= bottom && column >= region.left &&
                            std::min<int64_t>(int64_t{column} + size.columns, grid.cols) - 1 <=
                                region.right;
        if (!inside) {
            return record(row);
        }
        const int64_t moved = row + delta;
        // With top 2, a 4-row image at row 3 and delta -2, moved is 1 and cut is 1: one row is
        // cropped and the image lands on row 2. A cut of 4 or more leaves nothing, so the
        // placement is removed.
        if (moved < top) {
            const int64_t cut = top - moved;
            if (cut >= rows || !placement.cropTopForScroll(image->width, image->height, grid,
                                                           static_cast<uint32_t>(cut),
                                                           size.rows)) {
                return remove();
            }
            changed = true;
            return record(top);
        }
        // With bottom 10, a 4-row image at row 6 and delta 3 would cover rows 9 to 12, so 2 rows
        // are cropped off the bottom and it is recorded at row 9.
        if (moved + rows - 1 > bottom) {
            const int64_t pushed = moved + rows - 1 - bottom;
            if (pushed >= rows || !placement.cropBottomForScroll(image->width, image->height, grid,
                                                                 static_cast<uint32_t>(pushed),
                                                                 size.rows)) {
                return remove();
            }
            changed = true;
        }
        record(moved);
    });
    if (changed) {
        // Removes only relative placements, which hold no pin, so the pins already recorded in
        // moves stay tracked.
        deleteOrphanedRelativePlacements(nullptr);
        bumpCounters();
    }
    return moves;
}

// Pins are untracked while the placements still hold them, and each image frees its data before
// the map is released. The counters and the byte limit are left for the caller, as setLimit does.
void ImageStorage::deinit(Allocator& allocator, PageList& list) noexcept {
    setLoadingImage(allocator, nullptr);
    placements_.forEach([&](const PlacementKey&, ImagePlacement& placement) {
        if (placement.location == PlacementLocation::pin && placement.pin != nullptr) {
            list.untrackPin(placement.pin);
        }
    });
    placements_.release(allocator);
    images_.forEach([&](const uint32_t&, KittyImage& image) { image.deinit(allocator); });
    images_.release(allocator);
    totalBytes_ = 0;
}

}  // namespace zaririrovi
