/*
 * Decodes one screen's kitty record in a fixed order: counters and counts, images with their
 * animations, placements, then the image in transmission. Entries follow each other without gaps,
 * so a method reads all fields of an entry before deciding to drop it; returning early with
 * success would leave the next entry misread. Images must be stored before placements and the
 * transmission are restored, because the latter looks up its target among them. Stored images and
 * frames are marked borrowed with their expected length, and pendingImageBytes adds up those
 * lengths.
 */
#include "snapshot/KittyRecordReader.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "kitty/ImageBytes.h"
#include "kitty/ImageLoader.h"
#include "kitty/KittyLimits.h"
#include "snapshot/OwnedBytes.h"
#include "snapshot/PayloadFields.h"
#include "snapshot/PlacementEntry.h"
#include "snapshot/RecordPayloadReader.h"

namespace zaririrovi {

namespace {

// Bytes of one frame entry: u32 gap, u64 byte count.
constexpr uint64_t frameEntrySize = 12;
// The highest raw values accepted from a record. A byte above them makes its entry unusable rather
// than failing the restore.
constexpr uint8_t lastFormat = static_cast<uint8_t>(TransmissionFormat::gray);
constexpr uint8_t lastMedium = static_cast<uint8_t>(TransmissionMedium::sharedMemory);

// width x height x bytes per pixel; none when a factor is 0 or the product overflows.
std::optional<uint64_t> pixelBytes(uint32_t width, uint32_t height, uint32_t bpp) noexcept {
    // The product of two 32-bit sides always fits 64 bits; the third factor is what can overflow.
    // A 10 x 4 image at 4 bytes per pixel gives 160.
    uint64_t area = 0, total = 0;
    if (width == 0 || height == 0 || bpp == 0 ||
        __builtin_mul_overflow(uint64_t{width}, uint64_t{height}, &area) ||
        __builtin_mul_overflow(area, uint64_t{bpp}, &total)) {
        return std::nullopt;
    }
    return total;
}

// A frame store read from the record and not yet attached to a stored image.
class PendingFrames final {
public:
    explicit PendingFrames(Allocator& allocator) noexcept : allocator_(allocator) {}
    // Frees a store that nobody took, which lets readImage return early at any point without its
    // own cleanup.
    ~PendingFrames() { release(); }
    PendingFrames(const PendingFrames&) = delete;
    PendingFrames& operator=(const PendingFrames&) = delete;

    // An empty store with room for capacity frames; false when memory runs out.
    bool make(uint32_t capacity) noexcept {
        frames_ = allocator_.allocateArray<FrameStore>(1);
        if (frames_ == nullptr) return false;
        // allocateArray gives raw storage, so the object is constructed before its fields are
        // used.
        new (frames_) FrameStore{};
        frames_->items = allocator_.allocateArray<KittyImageFrame>(capacity);
        // A null array is acceptable when no room was asked for, as for an animation without
        // frames.
        if (frames_->items == nullptr && capacity != 0) return release(), false;
        // release passes this value back to the allocator, so it must equal the count items was
        // allocated with.
        frames_->capacity = capacity;
        return true;
    }
    FrameStore* get() const noexcept { return frames_; }
    // Ownership passes to the caller, and the destructor then finds nothing to free.
    FrameStore* take() noexcept { return std::exchange(frames_, nullptr); }
    void release() noexcept {
        if (frames_ == nullptr) return;
        allocator_.deallocateArray(frames_->items, frames_->capacity);
        allocator_.deallocateArray(frames_, 1);
        frames_ = nullptr;
    }

private:
    Allocator& allocator_;
    FrameStore* frames_ = nullptr;
};

// Holds the values as the record states them, unchecked. readImage judges them before anything
// reaches the storage; a nonzero animated means that animation fields follow.
struct StoredImage {
    uint32_t id = 0, number = 0, width = 0, height = 0;
    uint8_t format = 0, flags = 0, animated = 0;
    uint64_t bytes = 0;
};

// An image with the fields an image entry and an image in transmission share; no pixels.
KittyImage imageOf(const StoredImage& stored) noexcept {
    KittyImage image;
    image.id = stored.id;
    image.number = stored.number;
    image.width = stored.width;
    image.height = stored.height;
    image.format = stored.format;
    // Only the flag bits are taken over; other bits in the stored byte are ignored.
    image.packed = stored.flags & KittyImage::flagMask;
    return image;
}

// The animation of an image: frames are kept while every one so far has the image's RGBA size.
Status readAnimation(RecordPayloadReader& in, const StoredImage& image, bool usable,
                     PendingFrames& frames, bool& animationUsable, uint64_t& frameBytes) {
    uint8_t state = 0;
    uint32_t loops = 0, loopCount = 0, current = 0, rootGap = 0, count = 0;
    if (Status s = FieldReader(in)(state, loops, loopCount, current, rootGap, count).status(); !s) {
        return s;
    }
    // The record's count alone must not size the allocation. A count of 1,000,000 with 120 bytes
    // left reserves room for 10 frames, and the loop then fails when the payload runs out.
    const uint64_t room = std::min<uint64_t>(count, in.remaining() / frameEntrySize);
    if (!frames.make(static_cast<uint32_t>(room))) return CoreError::outOfMemory;
    FrameStore& store = *frames.get();
    // Frames are measured at 4 bytes per pixel whatever the image's own format. A 10 x 4 image
    // with 3 bytes per pixel has 120 bytes, but each of its frames must have 160.
    const std::optional<uint64_t> size = pixelBytes(image.width, image.height, 4);
    animationUsable = usable && size.has_value();
    frameBytes = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t gap = 0;
        uint64_t length = 0;
        if (Status s = FieldReader(in)(gap, length).status(); !s) return s;
        // The remaining entries are still read, so that whatever follows the animation starts at
        // the right byte.
        if (!animationUsable) continue;
        if (length != *size || store.count == store.capacity ||
            __builtin_add_overflow(frameBytes, length, &frameBytes)) {
            animationUsable = false;
            continue;
        }
        // No pixels yet: the null data and the borrowed mark make the frame a target for a later
        // image data record of exactly this length.
        store.items[store.count++] = KittyImageFrame{nullptr, length, true, gap};
    }
    // Only 1 and 2 are taken over; any other byte means a stopped animation.
    store.state = state == 1 || state == 2 ? static_cast<AnimationState>(state) : AnimationState::stopped;
    store.loops = loops;
    store.loopCount = loopCount;
    store.rootGap = rootGap;
    // 0 stands for the image itself, so current may equal the number of kept frames. With 3
    // frames, 3 is the last one and 4 falls back to 0.
    store.current = current <= store.count ? current : 0;
    return Status::success();
}

Status readImage(RecordPayloadReader& in, Screen& screen, Allocator& allocator) {
    StoredImage image;
    if (Status s = FieldReader(in)(image.id, image.number, image.width, image.height, image.format,
                                   image.flags, image.bytes, image.animated)
                       .status();
        !s) {
        return s;
    }
    const auto format = static_cast<TransmissionFormat>(image.format);
    const std::optional<uint64_t> expected =
        image.format <= lastFormat ? pixelBytes(image.width, image.height, bytesPerPixel(format))
                                   : std::nullopt;
    // An empty expected never equals a byte count, so an unknown format, a zero side or an
    // overflow makes the image unusable here.
    const bool usable = image.id != 0 && expected == image.bytes &&
                        image.width <= KittyLimits::maxDimension &&
                        image.height <= KittyLimits::maxDimension;
    PendingFrames frames(allocator);
    bool animationUsable = true;
    uint64_t frameBytes = 0;
    if (image.animated != 0) {
        if (Status s = readAnimation(in, image, usable, frames, animationUsable, frameBytes); !s) {
            return s;
        }
    }
    ImageStorage& storage = screen.images();
    uint64_t total = 0;
    // The image and its frames are judged together: a bad animation or a sum above the limit drops
    // the image too. All its fields have been read, so the caller can go on with the next entry.
    if (!usable || !animationUsable || __builtin_add_overflow(image.bytes, frameBytes, &total) ||
        total > storage.byteLimit()) {
        return Status::success();
    }
    KittyImage restored = imageOf(image);
    restored.length = image.bytes;
    restored.borrowed = true;
    if (Status s = storage.insertImage(allocator, screen.pages(), restored); !s) return s;
    if (frames.get() == nullptr) return Status::success();
    // The bytes are reserved under the id of the image just stored, so insertion comes first. If
    // there is no room, the image stays without its animation and the destructor of frames frees
    // the store.
    if (frameBytes != 0 &&
        !storage.reserveFrameBytes(allocator, screen.pages(), image.id, frameBytes)) {
        return Status::success();
    }
    // restored is only a local value, so the frames are attached to the image found in the
    // storage, which owns them from here.
    storage.findImage(image.id)->frames = frames.take();
    return Status::success();
}

// Raw bytes are kept next to the converted fields: conversion clamps or masks them, and
// loadingUsable needs the original values to tell bad input from good.
struct StoredLoading {
    StoredImage image;
    uint8_t compressed = 0, quiet = 0;
    uint32_t replyId = 0, replyNumber = 0, replyPlacement = 0, replyFrame = 0;
    uint8_t displayPresent = 0, cursorMovement = 0, virtualPlacement = 0;
    Display display;
    uint8_t framePresent = 0, frameFormat = 0, frameMedium = 0, frameCompressed = 0,
            moreChunks = 0, overwrite = 0;
    uint32_t evictFirst = 0;
    AnimationFrameLoad frame;
};

Status readLoadingFields(RecordPayloadReader& in, StoredLoading& l) {
    FieldReader fields(in);
    StoredImage& i = l.image;
    fields(i.id, i.number, i.width, i.height, i.format, l.compressed, i.flags, l.quiet, l.replyId,
           l.replyNumber, l.replyPlacement, l.replyFrame, l.displayPresent);
    // displayPresent decides which fields come next, so the read must have succeeded before it is
    // tested. framePresent is treated the same way below.
    if (Status s = fields.status(); !s) return s;
    if (l.displayPresent != 0) {
        Display& d = l.display;
        fields(d.imageId, d.imageNumber, d.placementId, d.x, d.y, d.width, d.height, d.xOffset,
               d.yOffset, d.columns, d.rows, l.cursorMovement, l.virtualPlacement, d.z, d.parentId,
               d.parentPlacementId, d.horizontalOffset, d.verticalOffset);
        // A raw 2 would be masked to 0 here, yet loadingUsable still sees the 2 and refuses the
        // transmission.
        d.cursorMovement = static_cast<CursorMovement>(l.cursorMovement & 1);
        d.virtualPlacement = l.virtualPlacement != 0;
    }
    fields(l.framePresent);
    if (Status s = fields.status(); !s) return s;
    if (l.framePresent != 0) {
        Transmission& t = l.frame.transmission;
        AnimationFrameLoad& f = l.frame;
        fields(l.frameFormat, l.frameMedium, t.width, t.height, t.size, t.offset, t.imageId,
               t.imageNumber, t.placementId, l.frameCompressed, l.moreChunks, l.evictFirst, f.x,
               f.y, f.baseFrame, f.editFrame, f.gap, l.overwrite, f.background);
        // Clamping keeps the cast within the enum; a byte above the limit is refused later by its
        // raw value.
        t.format = static_cast<TransmissionFormat>(std::min(l.frameFormat, lastFormat));
        t.medium = static_cast<TransmissionMedium>(std::min(l.frameMedium, lastMedium));
        t.compressed = l.frameCompressed != 0;
        t.moreChunks = l.moreChunks != 0;
        t.evictFirst = (l.evictFirst & 1) != 0;
        f.overwrite = l.overwrite != 0;
    }
    return fields.status();
}

// Display and frame bytes count only when their part is present; an absent part passes.
bool loadingUsable(const StoredLoading& l) noexcept {
    const bool display = l.displayPresent == 0 || l.cursorMovement <= 1;
    const bool frame = l.framePresent == 0 || (l.frameFormat <= lastFormat &&
                                               l.frameMedium <= lastMedium &&
                                               l.frameCompressed <= 1 && l.overwrite <= 1);
    return l.image.format <= lastFormat && l.compressed <= 1 && l.quiet <= 2 && display && frame;
}

// The image in transmission, rebuilt as a transmission that has just received its data so far.
Status readLoading(RecordPayloadReader& in, Screen& screen, Allocator& allocator) {
    StoredLoading l;
    if (Status s = readLoadingFields(in, l); !s) return s;
    uint32_t length = 0;
    if (Status s = readField(in, length); !s) return s;
    // Refuses a length beyond the record before any buffer is made for it.
    if (length > in.remaining()) return CoreError::endOfStream;
    OwnedBytes data(allocator);
    if (!data.read(in, length)) return data.outOfMemory() ? CoreError::outOfMemory : CoreError::endOfStream;
    ImageStorage& storage = screen.images();
    // Decided only after the received data has been read, so the record can still be finished when
    // the transmission is dropped.
    if (!loadingUsable(l) || storage.byteLimit() == 0) return Status::success();
    LoadingImage* loading = ImageLoader::newLoading(allocator);
    if (loading == nullptr) return CoreError::outOfMemory;
    loading->image = imageOf(l.image);
    loading->image.compression = l.compressed;
    loading->quiet = l.quiet;
    loading->replyImageId = l.replyId;
    loading->replyImageNumber = l.replyNumber;
    loading->replyPlacementId = l.replyPlacement;
    loading->displayRequested = l.displayPresent != 0;
    loading->display = l.display;
    if (l.framePresent != 0) {
        loading->isFrame = true;
        loading->frame = l.frame;
        const KittyImage* target = storage.findImage(l.image.id, l.image.number);
        // The generation is taken from the image as restored in this terminal; 0 means no such
        // image was found.
        loading->frameTargetGeneration = target != nullptr ? target->generation : 0;
    }
    if (Status s = ImageBytes::append(*loading, allocator, data.view()); !s) {
        // The storage does not hold the transmission yet, so it is freed here. Only running out of
        // memory ends the restore; other append errors just drop the transmission.
        ImageLoader::freeLoading(allocator, loading);
        return s.error() == CoreError::outOfMemory ? s : Status::success();
    }
    storage.setLoadingImage(allocator, loading);
    return Status::success();
}

}  // namespace

Status KittyRecordReader::restore(SnapshotInput& input, const RecordHeader& header, uint16_t key,
                                  Screen& screen, Allocator& allocator) noexcept {
    if (!header.is(RecordTag::kitty)) return CoreError::unexpectedRecordTag;
    RecordPayloadReader in(input, header);
    uint16_t stored = 0;
    if (Status s = readField(in, stored); !s) return s;
    if (stored > 1 || stored != key) return CoreError::unexpectedKittyKey;
    uint32_t nextImageId = 0, nextPlacementId = 0, images = 0, placements = 0;
    uint8_t loading = 0;
    if (Status s = FieldReader(in)(nextImageId, nextPlacementId, images, placements, loading).status();
        !s) {
        return s;
    }
    for (uint32_t i = 0; i < images; ++i) {
        if (Status s = readImage(in, screen, allocator); !s) return s;
    }
    // Pins name the screen's active pages, the only ones restored so far, by their index.
    size_t pageCount = 0;
    // The first walk counts the pages and the second fills the array, so that a pin's page index
    // can be looked up directly.
    for (PageNode* node = screen.pages().first(); node != nullptr; node = node->next) ++pageCount;
    PageNode** pages = allocator.allocateArray<PageNode*>(pageCount);
    if (pages == nullptr) return CoreError::outOfMemory;
    size_t at = 0;
    for (PageNode* node = screen.pages().first(); node != nullptr; node = node->next) pages[at++] = node;
    Status status;
    // An error ends the loop through its condition instead of returning, because the page array
    // still has to be given back below.
    for (uint32_t i = 0; i < placements && status; ++i) {
        Result<PlacementEntry> entry = PlacementEntry::read(in, false);
        status = entry ? restorePlacement(*entry, screen, allocator, {pages, pageCount}, 0, false)
                       : Status(entry.error());
    }
    allocator.deallocateArray(pages, pageCount);
    if (!status) return status;
    if (loading != 0) {
        if (Status s = readLoading(in, screen, allocator); !s) return s;
    }
    if (Status s = in.finish(); !s) return s;
    // The counters are set last, once the record's finish check has passed.
    screen.images().restoreImplicitCounters(nextImageId, nextPlacementId);
    return Status::success();
}

uint64_t pendingImageBytes(const ImageStorage& storage) noexcept {
    uint64_t total = 0;
    auto add = [&](uint64_t n) {
        // The builtin stores the wrapped sum, so it is replaced by the maximum. From there another
        // nonzero length overflows again and the total stays put.
        if (__builtin_add_overflow(total, n, &total)) total = UINT64_MAX;
    };
    storage.forEachImage([&](const KittyImage& image) {
        // An image and its frames wait separately. An image of 120 bytes with two frames of 160
        // adds 440, and each part stops counting once its pixels are installed.
        if (image.borrowed) add(image.length);
        for (uint32_t k = 0; k < image.frameCount(); ++k) {
            if (image.frames->items[k].borrowed) add(image.frames->items[k].length);
        }
    });
    return total;
}

}  // namespace zaririrovi
