// ImageStorage's byte budget: inserting images and frames against the limit, and eviction.
#include <algorithm>
#include <limits>
#include <tuple>

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "screen/images/ImageStorage.h"

namespace zaririrovi {

namespace {

constexpr uint64_t u64Max = std::numeric_limits<uint64_t>::max();

// The test subtracts instead of adding, so it cannot wrap itself; a wrapped total would look small
// and slip under the limit.
uint64_t saturatingSum(uint64_t a, uint64_t b) noexcept {
    return a > u64Max - b ? u64Max : a + b;
}

// Images without placements first, evict-first ones first among each group.
uint32_t evictionKey(const KittyImage& image) noexcept {
    // The final xor flips only the evict-first bit, so lower keys go first: unplaced evict-first
    // 0, unplaced 1, placed evict-first 2, placed 3.
    return ((image.evictFirst() ? 1u : 0u) | (image.hasPlacements() ? 2u : 0u)) ^ 1u;
}

struct Candidate {
    uint32_t key;
    uint64_t transmitTime;
    uint32_t id;
    // At equal keys the older stamp goes first, and the id settles what is left, so the order does
    // not depend on where entries sit in the hash map.
    friend bool operator<(const Candidate& a, const Candidate& b) noexcept {
        return std::tie(a.key, a.transmitTime, a.id) < std::tie(b.key, b.transmitTime, b.id);
    }
};

}  // namespace

void ImageStorage::chargeBytes(uint64_t n) noexcept {
    totalBytes_ = saturatingSum(totalBytes_, n);
}

KittyImage* ImageStorage::findImage(uint32_t id, uint32_t number) noexcept {
    if (id != 0) {
        return images_.find(id);
    }
    KittyImage* latest = nullptr;
    images_.forEach([&](const uint32_t&, KittyImage& image) {
        if (image.number == number && (latest == nullptr || image.transmitTime > latest->transmitTime)) {
            latest = &image;
        }
    });
    return latest;
}

uint32_t ImageStorage::lowestFreeImageId() const noexcept {
    uint32_t id = 1;
    // Ids 1, 2 and 4 in use give 3; the cost is one map lookup per id passed.
    while (images_.contains(id)) {
        id += 1;
    }
    return id;
}

Status ImageStorage::insertImage(Allocator& allocator, PageList& list,
                                 const KittyImage& image) noexcept {
    const uint64_t size = image.byteSize();
    if (size > byteLimit_) {
        return CoreError::outOfMemory;
    }
    KittyImage* existing = images_.find(image.id);
    // Room for a new id is reserved before anything is evicted, so a map that cannot grow fails
    // with no image lost.
    if (existing == nullptr) {
        if (Status status = images_.reserveOne(allocator); !status) {
            return status;
        }
    }
    const uint64_t old = existing != nullptr ? existing->byteSize() : 0;
    // The replaced image's bytes are discounted because they leave before the new ones are
    // charged. With limit 100, total 90, old 30 and size 50, required is 110, so only 10 bytes
    // must come from other images.
    const uint64_t required = saturatingSum(totalBytes_ > old ? totalBytes_ - old : 0, size);
    if (required > byteLimit_) {
        const uint64_t excess = required - byteLimit_;
        logMessage(LogLevel::info, LogScope::kittyGraphics, "evicting images to make space for ",
                   excess, " bytes");
        // Protecting the id keeps the image being replaced in place if eviction falls short.
        if (!evict(allocator, list, excess, image.id, true)) {
            logMessage(LogLevel::warning, LogScope::kittyGraphics,
                       "failed to evict enough images for required bytes");
            return CoreError::outOfMemory;
        }
    }
    if (images_.contains(image.id)) {
        // Placements go while their image is still stored, since removing one lowers that image's
        // count. Passing null to the orphan pass keeps other images that lose their last placement
        // there.
        deletePlacementsOf(list, image.id);
        deleteOrphanedRelativePlacements(nullptr);
        dropImage(allocator, image.id);
    }
    // A replacement needs no reservation: the dropped entry left a tombstone on this key's probe
    // path, and put takes that slot or an earlier tombstone.
    KittyImage& stored = images_.put(image.id, image);
    // Clears any count carried in by the caller's record; the new entry starts with no placements,
    // and a stale count would rank it as placed for eviction.
    stored.packed &= KittyImage::flagMask;
    chargeBytes(size);
    // Must precede the two stamps below, which copy the fresh value it leaves in changeStamp_.
    bumpCounters();
    stored.generation = changeStamp_;
    stored.transmitTime = changeStamp_;
    return Status::success();
}

Status ImageStorage::reserveFrameBytes(Allocator& allocator, PageList& list, uint32_t id,
                                       uint64_t n) noexcept {
    if (n > byteLimit_) {
        return CoreError::outOfMemory;
    }
    const uint64_t required = saturatingSum(totalBytes_, n);
    if (required > byteLimit_) {
        const uint64_t excess = required - byteLimit_;
        // Reached when the total already stands above the limit, as rechargeBytes can leave it.
        // With limit 100, total 170 and n 50 the excess is 120, and the frame is refused before
        // anything is evicted.
        if (excess > byteLimit_) {
            return CoreError::outOfMemory;
        }
        logMessage(LogLevel::info, LogScope::kittyGraphics,
                   "evicting images for animation frame, evicting=", excess);
        // The frame's own image is protected, or making room could remove the image the frame
        // belongs to.
        if (!evict(allocator, list, excess, id, true)) {
            logMessage(LogLevel::warning, LogScope::kittyGraphics,
                       "failed to evict enough images for animation frame");
            return CoreError::outOfMemory;
        }
    }
    chargeBytes(n);
    return Status::success();
}

std::optional<uint32_t> ImageStorage::pickVictim(uint32_t protectedId,
                                                 bool isProtected) const noexcept {
    std::optional<Candidate> best;
    // The cast is needed because forEach is not const; the callback only reads.
    const_cast<ImageMap&>(images_).forEach([&](const uint32_t& id, KittyImage& image) {
        if (isProtected && id == protectedId) {
            return;
        }
        const Candidate candidate{evictionKey(image), image.transmitTime, id};
        if (!best || candidate < *best) {
            best = candidate;
        }
    });
    if (!best) {
        return std::nullopt;
    }
    return best->id;
}

// The id must be stored, as the lookup is dereferenced unchecked. The size, animation frames
// included, is read before dropImage frees the record.
uint64_t ImageStorage::evictOne(Allocator& allocator, PageList& list, uint32_t id) noexcept {
    deletePlacementsOf(list, id);
    const uint64_t size = images_.find(id)->byteSize();
    logMessage(LogLevel::info, LogScope::kittyGraphics, "evicting image id=", id, " bytes=", size);
    dropImage(allocator, id);
    return size;
}

bool ImageStorage::evict(Allocator& allocator, PageList& list, uint64_t required,
                         uint32_t protectedId, bool isProtected) noexcept {
    if (required == 0) {
        return true;
    }
    uint64_t freed = 0;
    bool evicted = false;
    // One ordering of all candidates: removing a victim touches only its own placements, so the
    // keys of the others do not change while the loop runs.
    const uint32_t count = images_.size();
    Candidate* order = allocator.allocateArray<Candidate>(count);
    if (order != nullptr) {
        uint32_t n = 0;
        images_.forEach([&](const uint32_t& id, KittyImage& image) {
            if (!(isProtected && id == protectedId)) {
                order[n++] = Candidate{evictionKey(image), image.transmitTime, id};
            }
        });
        std::sort(order, order + n);
        // Whole images go, so more than required may be freed: needing 10 bytes with a first
        // victim of 30 frees 30 and stops.
        for (uint32_t i = 0; i < n && freed < required; ++i) {
            freed = saturatingSum(freed, evictOne(allocator, list, order[i].id));
            evicted = true;
        }
        // The array is returned with the allocated count, not n, which is one less when the
        // protected image was skipped.
        allocator.deallocateArray(order, count);
    } else {
        // Without memory for the ordering: the same victims, one scan each.
        while (freed < required) {
            std::optional<uint32_t> victim = pickVictim(protectedId, isProtected);
            if (!victim) {
                break;
            }
            freed = saturatingSum(freed, evictOne(allocator, list, *victim));
            evicted = true;
        }
    }
    if (evicted) {
        // Orphans wait until the loop ends because removing them lowers other images' placement
        // counts, which would change eviction keys midway. This and the bump also run when too
        // little was freed.
        deleteOrphanedRelativePlacements(nullptr);
        bumpCounters();
    }
    return freed >= required;
}

}  // namespace zaririrovi
