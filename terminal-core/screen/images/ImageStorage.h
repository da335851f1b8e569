#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "screen/ScrollingRegion.h"
#include "screen/images/ImageStorageMap.h"
#include "screen/images/KittyImage.h"
#include "screen/images/KittyPlacement.h"
#include "screen/images/KittyPlacementMoves.h"

namespace zaririrovi {

class PageList;

// The kitty graphics images of one screen and their placements on its grid, with a byte budget
// enforced by eviction and the counters that tell the renderer something changed. Operations
// that touch pins are given the screen's page list; memory comes from the allocator passed in
// (the screen's general allocator). deinit must run before the storage is dropped.
class ImageStorage final {
public:
    static constexpr uint64_t defaultByteLimit = 320'000'000;
    static constexpr uint32_t firstImplicitImageId = 2'147'483'647;

    // The image-loading settings kept for the loader of transmitted data.
    struct LoadingSettings {
        uint64_t words[4] = {0, 0, 1, 0};
    };

    // Which indirect transmission media a program may use. The temporary directory's bytes
    // belong to the host's terminal handle, which outlives its screens; empty means none.
    struct MediumSettings {
        std::string_view temporaryDirectory;
        bool filesAllowed = false;
        bool sharedMemoryAllowed = false;
    };

    ImageStorage() noexcept = default;
    ImageStorage(const ImageStorage&) = delete;
    ImageStorage& operator=(const ImageStorage&) = delete;

    // --- counters and budget

    uint64_t changeCount() const noexcept { return changeCount_; }
    uint64_t changeStamp() const noexcept { return changeStamp_; }
    uint64_t totalBytes() const noexcept { return totalBytes_; }
    uint64_t byteLimit() const noexcept { return byteLimit_; }
    uint32_t nextImageId() const noexcept { return nextImageId_; }
    uint32_t nextPlacementId() const noexcept { return nextPlacementId_; }
    const LoadingSettings& loadingSettings() const noexcept { return settings_; }
    void setLoadingSettings(const LoadingSettings& settings) noexcept { settings_ = settings; }
    const MediumSettings& mediumSettings() const noexcept { return media_; }
    void setMediumSettings(const MediumSettings& media) noexcept { media_ = media; }

    // change_count + 1 and a fresh process-wide stamp.
    void bumpCounters() noexcept;
    // change_count + 1 alone: the screen's rows moved under the placements.
    void raiseChangeCount() noexcept { changeCount_ += 1; }
    // On a screen switch: the entered screen's count becomes one more than the larger of both.
    static void noteScreenSwitch(ImageStorage& entered, const ImageStorage& left) noexcept;

    // --- adding (the graphics protocol's side)

    // The first free implicit id from next_image_id upward (never 0); the counter then holds
    // id + 1.
    uint32_t takeImplicitImageId() noexcept;
    // The next implicit placement key of an image (the counter advances).
    PlacementKey takeImplicitPlacementKey(uint32_t imageId) noexcept;
    // Both implicit counters as a restored snapshot recorded them.
    void restoreImplicitCounters(uint32_t nextImageId, uint32_t nextPlacementId) noexcept {
        nextImageId_ = nextImageId;
        nextPlacementId_ = nextPlacementId;
    }

    // Takes ownership of a finished image: an image above the limit is refused (OutOfMemory, no
    // eviction); otherwise the excess over the limit is evicted with this id protected
    // (OutOfMemory when that falls short: what was evicted stays evicted), an image stored
    // under the same id is replaced with its placements, and the image is charged and stamped.
    // On failure the image stays the caller's.
    Status insertImage(Allocator& allocator, PageList& list, const KittyImage& image) noexcept;
    // Charges n bytes of a new animation frame of image id, evicting other images to make room;
    // OutOfMemory when they cannot be had. giveBackBytes returns them when the frame fails.
    Status reserveFrameBytes(Allocator& allocator, PageList& list, uint32_t id,
                             uint64_t n) noexcept;
    void giveBackBytes(uint64_t n) noexcept { totalBytes_ = totalBytes_ > n ? totalBytes_ - n : 0; }
    // An image's pixels changed size in place (a conversion): the total follows.
    void rechargeBytes(uint64_t oldSize, uint64_t newSize) noexcept {
        giveBackBytes(oldSize);
        chargeBytes(newSize);
    }

    // Takes ownership of a finished image whose id is not stored yet: charges its size, keeps
    // its two flag bits, zeroes its placement count and stamps it. InvalidValue for an id already
    // stored, OutOfMemory when the map cannot grow; the image is then not taken.
    Status storeImage(Allocator& allocator, const KittyImage& image) noexcept;
    // Adds or replaces the placement under key. A placement on a pin gets a tracked pin at
    // `at`. InvalidValue when the image is unknown (or a pin placement has no position),
    // OutOfMemory when the map or the pin cannot be had or the image's count would overflow;
    // the storage is then unchanged.
    Status addPlacement(Allocator& allocator, PageList& list, const PlacementKey& key,
                        const ImagePlacement& placement, std::optional<Pin> at) noexcept;
    // Replaces the image being transmitted (a record allocated from allocator, or null); the
    // previous one is released.
    void setLoadingImage(Allocator& allocator, LoadingImage* loading) noexcept;
    LoadingImage* loadingImage() const noexcept { return loading_; }
    // The image being transmitted, now the caller's (allocated from the storage's allocator
    // as one LoadingImage).
    LoadingImage* takeLoadingImage() noexcept {
        LoadingImage* loading = loading_;
        loading_ = nullptr;
        return loading;
    }

    // --- lookups

    const KittyImage* findImage(uint32_t id) const noexcept { return images_.find(id); }
    KittyImage* findImage(uint32_t id) noexcept { return images_.find(id); }
    // By id when id is not 0, else the latest transmitted image of that number.
    KittyImage* findImage(uint32_t id, uint32_t number) noexcept;
    // Visits every image as f(const KittyImage&).
    template <typename F>
    void forEachImage(F&& f) const noexcept {
        const_cast<ImageMap&>(images_).forEach(
            [&](const uint32_t&, KittyImage& image) { f(static_cast<const KittyImage&>(image)); });
    }
    // The lowest id from 1 up that no image uses.
    uint32_t lowestFreeImageId() const noexcept;
    uint32_t imageCount() const noexcept { return images_.size(); }
    uint32_t placementCount() const noexcept { return placements_.size(); }
    std::optional<ImagePlacement> getPlacement(uint64_t placementWithKind,
                                               uint32_t imageId) const noexcept;
    // Visits every placement as f(const PlacementKey&, const ImagePlacement&).
    template <typename F>
    void forEachPlacement(F&& f) const noexcept {
        const_cast<PlacementMap&>(placements_).forEach(
            [&](const PlacementKey& key, ImagePlacement& placement) { f(key, placement); });
    }

    // --- deletion

    // Deletes every placement select(key, placement) picks; with an allocator each deleted
    // placement's image is then offered to deleteImage. The caller bumps the counters.
    template <typename Select>
    void deletePlacementsWhere(PageList& list, Allocator* freeImages, Select&& select) noexcept {
        placements_.forEach([&](const PlacementKey& key, ImagePlacement& placement) {
            if (!select(key, static_cast<const ImagePlacement&>(placement))) return;
            const PlacementKey removed = key;
            deletePlacement(list, removed);
            if (freeImages != nullptr) deleteImage(*freeImages, removed.imageId);
        });
    }
    // Offers every image select(id) picks to deleteImage.
    template <typename Select>
    void offerImagesForDeletion(Allocator& allocator, Select&& select) noexcept {
        images_.forEach([&](const uint32_t& id, KittyImage&) {
            if (select(id)) deleteImage(allocator, uint32_t(id));
        });
    }
    // Untracks the pin of a placement on a pin, lowers its image's count and removes it. The
    // caller bumps the counters.
    void deletePlacement(PageList& list, const PlacementKey& key) noexcept;
    // The delete by id with image data: the image's placements, the image, then the placements
    // that lost their parent; the counters move when anything went.
    void deleteImageAndPlacements(Allocator& allocator, PageList& list, uint32_t id) noexcept;
    // Deletes the placements on pins whose row is gone, then their orphans; true when any went
    // (the counters then moved).
    bool deleteInvalidatedPlacements(PageList& list) noexcept;
    // Deletes an image without placements; unknown ids and placed images are left alone.
    void deleteImage(Allocator& allocator, uint32_t id) noexcept;
    // Deletes relative placements whose parent is gone, until none is left; with an allocator
    // also the images that lose their last placement that way.
    void deleteOrphanedRelativePlacements(Allocator* allocator) noexcept;
    // Deletes the placements anchored in the scrollback.
    void deletePlacementsInHistory(PageList& list) noexcept;
    // Deletes the placements whose pin or rectangle lies in the active area; withImages also
    // deletes their images once unplaced.
    void deleteActivePlacements(Allocator& allocator, PageList& list, const ImageGridMetrics& grid,
                                bool withImages) noexcept;
    // Erase of the active area: its placements and every image left without placements.
    void eraseActive(Allocator& allocator, PageList& list, const ImageGridMetrics& grid) noexcept;

    // --- budget

    // 0 releases everything and resets the storage; a lower limit evicts the excess. The limit
    // is kept in every case.
    void setLimit(Allocator& allocator, PageList& list, uint64_t limit) noexcept;
    // Evicts whole images (unplaced first, evict-first ones first, oldest first, lowest id
    // first) until required bytes were freed; false when the candidates ran out first.
    bool evict(Allocator& allocator, PageList& list, uint64_t required, uint32_t protectedId,
               bool isProtected) noexcept;

    // --- scrolling

    // Before a region scroll by delta rows (negative when scrolling up): moves and clips the
    // placements inside the region and records where every placement of the active area must
    // stand afterwards. The caller scrolls, then calls apply on the result. Empty for a region
    // that is the whole screen.
    PlacementMoves adjustPlacementsForScroll(Allocator& allocator, PageList& list,
                                             const ImageGridMetrics& grid,
                                             const ScrollingRegion& region, int32_t delta,
                                             bool keepOutside) noexcept;

    // --- lifecycle

    // Releases the loading image, every placement's pin, every image and both maps. The storage
    // is empty afterwards.
    void deinit(Allocator& allocator, PageList& list) noexcept;

private:
    struct ImageIdHash {
        uint64_t operator()(uint32_t id) const noexcept;
    };
    struct PlacementKeyHash {
        uint64_t operator()(const PlacementKey& key) const noexcept;
    };
    using ImageMap = ImageStorageMap<uint32_t, KittyImage, ImageIdHash>;
    using PlacementMap = ImageStorageMap<PlacementKey, ImagePlacement, PlacementKeyHash>;

    // Removes a stored image: its size leaves the total and its memory is freed.
    void dropImage(Allocator& allocator, uint32_t id) noexcept;
    void deletePlacementsOf(PageList& list, uint32_t imageId) noexcept;
    std::optional<uint32_t> pickVictim(uint32_t protectedId, bool isProtected) const noexcept;
    // Evicts one victim: its placements, its bytes, its memory, and the log line.
    uint64_t evictOne(Allocator& allocator, PageList& list, uint32_t id) noexcept;
    void chargeBytes(uint64_t n) noexcept;

    uint64_t changeCount_ = 0;
    uint64_t changeStamp_ = 0;
    uint64_t resetWords_[2] = {0, 0};
    ImageMap images_;
    PlacementMap placements_;
    LoadingImage* loading_ = nullptr;
    LoadingSettings settings_;
    MediumSettings media_;
    uint64_t totalBytes_ = 0;
    uint64_t byteLimit_ = defaultByteLimit;
    uint32_t nextImageId_ = firstImplicitImageId;
    uint32_t nextPlacementId_ = 0;
};

}  // namespace zaririrovi
