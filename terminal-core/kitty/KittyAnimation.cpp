/*
 * Adds, edits, composes, controls and deletes the animation frames of images that are already
 * stored. Frames are numbered from 1: the root, whose pixels lie in the image itself, is frame 1,
 * and the entry at index n of the frame store is frame n + 2, while the store's current frame
 * counts from 0 with the root as 0. Frame data may arrive in chunks that collect in the storage's
 * single loading slot until the last one is decoded and blended. Replaced or added bytes are kept
 * in step with the storage total. A change to the shown frame gives the image a new generation,
 * while other changes only bump the counters.
 */
#include "kitty/KittyAnimation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/CoreLog.h"
#include "kitty/FramePixels.h"
#include "kitty/ImageBytes.h"
#include "kitty/ImageLoader.h"
#include "terminal/Terminal.h"

namespace zaririrovi::KittyAnimation {

namespace {

using ImageLoader::freeLoading;
using ImageLoader::newLoading;

// Used when a new frame is sent with gap 0. A negative gap is stored as 0 instead, so gaps of 0,
// -1 and 100 become 40, 0 and 100. An edit with gap 0 does not use it and leaves the frame's old
// gap alone.
constexpr uint32_t defaultGap = 40;

// The frame number defaults to 0, so error replies carry none; finishFrame passes a real one when
// it succeeds.
KittyResponse answer(std::string_view message, uint32_t id, uint32_t number, uint32_t placement,
                     uint32_t frame = 0) noexcept {
    return KittyResponse{message, id, number, placement, frame};
}

// The image's frame store, made empty when missing; null when it cannot be had.
FrameStore* frameStore(Allocator& allocator, KittyImage& image) noexcept {
    if (image.frames == nullptr) {
        image.frames = allocator.allocateArray<FrameStore>(1);
        // The allocated memory holds no object yet, so placement new gives the store its initial
        // values before anyone reads count or capacity.
        if (image.frames != nullptr) new (image.frames) FrameStore{};
    }
    return image.frames;
}

// Copies the frame record, not its pixels. On success the store holds the pixel pointer; on false
// the store is unchanged and the caller still has to free the pixels.
bool appendFrame(Allocator& allocator, FrameStore& store, const KittyImageFrame& frame) noexcept {
    if (store.count == store.capacity) {
        // Grows by half plus 4, so an empty store can grow too: capacities run 0, 4, 10, 19.
        const uint32_t capacity = store.capacity + store.capacity / 2 + 4;
        auto* items = allocator.allocateArray<KittyImageFrame>(capacity);
        // Nothing in the store has been touched yet, so a failed allocation loses no frames.
        if (items == nullptr) return false;
        if (store.count != 0) std::copy(store.items, store.items + store.count, items);
        // The old array is released with its old capacity, so this must come before the capacity
        // is overwritten.
        allocator.deallocateArray(store.items, store.capacity);
        store.items = items;
        store.capacity = capacity;
    }
    store.items[store.count++] = frame;
    return true;
}

// For changes to what the image currently shows. The generation also ties a frame in transmission
// to its image: finishFrame refuses a load whose recorded generation no longer matches.
void renew(ImageStorage& storage, KittyImage& image) noexcept {
    storage.bumpCounters();
    image.generation = storage.changeStamp();
}

// Converts the root pixels to RGBA in place, with the storage total following.
Status makeRootRgba(ImageStorage& storage, Allocator& allocator, KittyImage& image) noexcept {
    const auto format = static_cast<TransmissionFormat>(image.format);
    if (format == TransmissionFormat::rgba) return Status::success();
    // The conversion writes to a new buffer, so on failure the image keeps its old pixels, format
    // and length.
    Result<std::byte*> rgba = FramePixels::convertToRgba(allocator, format, image.data, image.width, image.height);
    if (!rgba) return rgba.error();
    // Taken before data and length change, because the recharge below needs the size from before
    // and after the conversion.
    const uint64_t oldSize = image.byteSize();
    allocator.deallocateArray(image.data, image.length);
    image.data = *rgba;
    // Widened to 64 bits before multiplying, as width times height times 4 can exceed 32 bits. A
    // 10 by 20 image gives 800 bytes.
    image.length = uint64_t{image.width} * image.height * 4;
    image.format = static_cast<uint32_t>(TransmissionFormat::rgba);
    storage.rechargeBytes(oldSize, image.byteSize());
    renew(storage, image);
    return Status::success();
}

// Takes ownership of loading and frees it on each path. The target is checked first, then the sent
// pixels are decoded and converted to RGBA, the root is converted as well, and the result is
// blended into an existing frame or into a new canvas that is appended.
KittyResponse finishFrame(Terminal& terminal, LoadingImage* loading) noexcept {
    Allocator& allocator = terminal.allocator();
    Screen& screen = terminal.screen();
    ImageStorage& storage = screen.images();
    // The request and reply values are copied out because loading is freed well before the last
    // reply is built.
    const AnimationFrameLoad request = loading->frame;
    const uint32_t number = loading->replyImageNumber;
    const uint32_t placementId = loading->replyPlacementId;
    const uint32_t targetId = loading->replyImageId;
    KittyImage* image = storage.findImage(loading->image.id, loading->image.number);
    // The image may have been deleted or changed between the first chunk and the last. Comparing
    // generations also catches another image that now answers to the same id.
    if (image == nullptr || image->generation != loading->frameTargetGeneration) {
        freeLoading(allocator, loading);
        return answer("ENOENT: image not found", targetId, number, placementId);
    }
    const uint32_t id = image->id;
    if (image->frameData(1) == nullptr) {
        freeLoading(allocator, loading);
        return answer("EINVAL: image data incomplete", id, number, placementId);
    }
    // The frame's own size and format come from its transmission.
    Result<KittyImage> data = ImageLoader::finish(*loading, allocator);
    freeLoading(allocator, loading);
    if (!data) return answer(ImageLoader::replyText(data.error()), id, number, placementId);
    // Frees the decoded pixels on every return below. It is declared after data, so it is
    // destroyed first, while the image it refers to still exists.
    struct Owned {
        Allocator& allocator;
        KittyImage& image;
        ~Owned() { image.deinit(allocator); }
    } owned{allocator, *data};
    if (data->width > image->width || data->height > image->height) {
        return answer("EINVAL: frame dimensions exceed image", id, number, placementId);
    }
    const auto format = static_cast<TransmissionFormat>(data->format);
    if (format != TransmissionFormat::rgba) {
        Result<std::byte*> rgba = FramePixels::convertToRgba(allocator, format, data->data, data->width, data->height);
        if (!rgba) return answer(ImageLoader::replyText(rgba.error()), id, number, placementId);
        allocator.deallocateArray(data->data, data->length);
        // Pointer and length are replaced together, since the guard above later frees whatever
        // buffer data holds.
        data->data = *rgba;
        data->length = uint64_t{data->width} * data->height * 4;
    }
    // The root must have four bytes per pixel before it is blended into or copied as a base,
    // because frameBytes counts 4 for each pixel and stored frames share that layout.
    if (Status s = makeRootRgba(storage, allocator, *image); !s) {
        return answer(ImageLoader::replyText(s.error()), id, number, placementId);
    }
    FrameStore* store = frameStore(allocator, *image);
    if (store == nullptr) return answer("ENOMEM: out of memory", id, number, placementId);

    const uint32_t frameCount = store->count;
    const uint64_t frameBytes = uint64_t{image->width} * image->height * 4;
    uint32_t written = 0;
    // Frame numbers 1 to count + 1 exist, and an edit number outside that range adds a frame. With
    // two stored frames, edit number 3 changes items[1], while 7 appends a new frame that is
    // reported as number 4.
    if (request.editFrame >= 1 && request.editFrame <= frameCount + 1) {
        written = request.editFrame;
        std::byte* pixels = image->frameData(written);
        if (pixels == nullptr) return answer("EINVAL: frame data incomplete", id, number, placementId);
        // Zero means the gap was not given and keeps the old one; a negative value stores 0.
        if (request.gap != 0) {
            const uint32_t gap = request.gap > 0 ? static_cast<uint32_t>(request.gap) : 0;
            (written == 1 ? store->rootGap : store->items[written - 2].gap) = gap;
        }
        FramePixels::blendFrameRect(pixels, image->width, image->height, data->data, data->width,
                                    data->height, request.x, request.y, request.overwrite);
        // Frame numbers start at 1 and current at 0, hence the minus one. Only an edit of the
        // frame being shown restarts its timing and renews the image; for another frame, bumping
        // the counters is enough.
        if (written - 1 == store->current) {
            store->timing[0] = store->timing[1] = 0;
            renew(storage, *image);
        } else {
            storage.bumpCounters();
        }
    } else {
        const uint32_t gap = request.gap > 0 ? static_cast<uint32_t>(request.gap)
                             : request.gap == 0 ? defaultGap : 0;
        // Checked before bytes are reserved, so a bad base frame leaves the storage total as it
        // was. Base frame 0 means none and starts from the background color.
        if (request.baseFrame != 0 && image->frameData(request.baseFrame) == nullptr) {
            return answer("EINVAL: base frame not found", id, number, placementId);
        }
        // Charges the whole canvas, not just the rectangle sent, since each new frame is stored at
        // the full size of the image. Every failure after this point has to give the bytes back.
        if (!storage.reserveFrameBytes(allocator, screen.pages(), id, frameBytes)) {
            return answer("ENOSPC: animation frame storage full", id, number, placementId);
        }
        // The reservation works on the storage itself, so the image and store pointers from before
        // it are not reused but looked up again by id.
        image = storage.findImage(id);
        store = image->frames;
        auto* canvas = allocator.allocateArray<std::byte>(frameBytes);
        if (canvas == nullptr) {
            storage.giveBackBytes(frameBytes);
            return answer("ENOMEM: out of memory", id, number, placementId);
        }
        if (request.baseFrame != 0) {
            std::memcpy(canvas, image->frameData(request.baseFrame), frameBytes);
        } else if (request.background != 0) {
            // The highest byte comes first in memory: 0x11223344 fills each pixel with 11, 22, 33,
            // 44.
            const std::byte color[4] = {std::byte(request.background >> 24), std::byte(request.background >> 16),
                                        std::byte(request.background >> 8), std::byte(request.background)};
            for (uint64_t i = 0; i < frameBytes; i += 4) std::memcpy(canvas + i, color, 4);
        } else {
            // With neither a base frame nor a background, the canvas starts with all four channels
            // at zero, which is transparent black.
            std::memset(canvas, 0, frameBytes);
        }
        FramePixels::blendFrameRect(canvas, image->width, image->height, data->data, data->width,
                                    data->height, request.x, request.y, request.overwrite);
        // The canvas was allocated here, so it is marked as not borrowed and deleteFrames will
        // free it. If the append fails, both the memory and the reserved bytes are returned.
        if (!appendFrame(allocator, *store, KittyImageFrame{canvas, frameBytes, false, gap})) {
            allocator.deallocateArray(canvas, frameBytes);
            storage.giveBackBytes(frameBytes);
            return answer("ENOMEM: out of memory", id, number, placementId);
        }
        // Read after the append, when count already includes the new frame: the first stored frame
        // gives 2.
        written = store->count + 1;
        storage.bumpCounters();
    }
    return answer(KittyResponse::ok, id, number, placementId, written);
}

}  // namespace

// A load in progress takes precedence over a new one: its target, position and gap come from the
// first chunk, and a later chunk adds only payload and the flag for more chunks.
KittyResponse transmitFrame(Terminal& terminal, KittyCommand& command, const Transmission& t) noexcept {
    Allocator& allocator = terminal.allocator();
    ImageStorage& storage = terminal.screen().images();
    const AnimationFrameLoad& request = command.frame;
    if (LoadingImage* loading = storage.loadingImage()) {
        if (Status appended = ImageBytes::append(*loading, allocator, command.data.view()); !appended) {
            const std::string_view text = appended.error() == CoreError::outOfMemory
                                              ? "ENOMEM: out of memory"
                                              : appended.error() == CoreError::unsupportedFormat
                                                    ? "EINVAL: unsupported format"
                                                    : "EINVAL: invalid data";
            return answer(text, loading->replyImageId, loading->replyImageNumber, loading->replyPlacementId);
        }
        if (t.moreChunks) return KittyResponse{KittyResponse::ok, 0, 0, 0, 0};
        // Taking the load empties the storage's slot and hands ownership to finishFrame.
        return finishFrame(terminal, storage.takeLoadingImage());
    }
    if (t.imageId == 0 && t.imageNumber == 0) {
        return KittyResponse{"EINVAL: image ID or number required", 0, 0, 0, 0};
    }
    const KittyImage* image = storage.findImage(t.imageId, t.imageNumber);
    if (image == nullptr) return answer("ENOENT: image not found", t.imageId, t.imageNumber, t.placementId);
    // From here until the load is stored or passed on, this function owns it and must free it on
    // failure.
    LoadingImage* loading = newLoading(allocator);
    if (loading == nullptr) return answer("ENOMEM: out of memory", image->id, t.imageNumber, t.placementId);
    if (Status created = ImageLoader::create(*loading, t, nullptr, command.data.view(),
                                             storage.mediumSettings(), storage.byteLimit(),
                                             allocator);
        !created) {
        freeLoading(allocator, loading);
        return answer(ImageLoader::replyText(created.error()), t.imageId, t.imageNumber, t.placementId);
    }
    loading->isFrame = true;
    loading->frame = request;
    // Records which state of the image the frame was meant for; finishFrame compares it once all
    // the data has arrived.
    loading->frameTargetGeneration = image->generation;
    loading->image.id = image->id;
    // The request may have named the image by number alone, so replies use the id that was found.
    loading->replyImageId = image->id;
    if (t.moreChunks) {
        storage.setLoadingImage(allocator, loading);
        return KittyResponse{KittyResponse::ok, 0, 0, 0, 0};
    }
    return finishFrame(terminal, loading);
}

// Applies the gap, current frame, state and loop settings independently, so one request may carry
// several. Zero leaves a setting alone, out-of-range frame numbers and states are skipped without
// an error, and success is reported with zero ids.
KittyResponse control(Terminal& terminal, const AnimationControl& request) noexcept {
    ImageStorage& storage = terminal.screen().images();
    if (request.imageId == 0 && request.imageNumber == 0) {
        return KittyResponse{"EINVAL: image ID or number required", 0, 0, 0, 0};
    }
    KittyImage* image = storage.findImage(request.imageId, request.imageNumber);
    if (image == nullptr) {
        return answer("ENOENT: image not found", request.imageId, request.imageNumber, request.placementId);
    }
    FrameStore* store = frameStore(terminal.allocator(), *image);
    if (store == nullptr) {
        return answer("ENOMEM: out of memory", request.imageId, request.imageNumber, request.placementId);
    }
    // The highest valid frame number, counting the root: three stored frames give 4.
    const uint32_t last = store->count + 1;
    if (request.frame != 0 && request.frame <= last && request.gap != 0) {
        const uint32_t gap = request.gap > 0 ? static_cast<uint32_t>(request.gap) : 0;
        (request.frame == 1 ? store->rootGap : store->items[request.frame - 2].gap) = gap;
        storage.bumpCounters();
    }
    // Selecting the frame already shown does nothing, so its timing is not restarted.
    if (request.currentFrame != 0 && request.currentFrame <= last && request.currentFrame - 1 != store->current) {
        store->current = request.currentFrame - 1;
        store->timing[0] = store->timing[1] = 0;
        renew(storage, *image);
    }
    if (request.state >= 1 && request.state <= 3) {
        // The request counts states from 1 and the enum from 0. Timing is cleared only when a
        // stopped animation starts, so moving between the two running states keeps it, while the
        // loop count restarts with each valid state.
        const auto state = static_cast<AnimationState>(request.state - 1);
        if (state != AnimationState::stopped && store->state == AnimationState::stopped) {
            store->timing[0] = store->timing[1] = 0;
        }
        store->state = state;
        store->loopCount = 0;
        storage.bumpCounters();
    }
    if (request.loops != 0) {
        // Stored one lower than requested, because a request of 0 already means no change: 1 is
        // stored as 0 and 3 as 2.
        store->loops = request.loops - 1;
        storage.bumpCounters();
    }
    return KittyResponse{KittyResponse::ok, 0, 0, 0, 0};
}

// Copies a rectangle from one frame to another, or within a single frame. Every check comes before
// the pixels are touched, so a refused request changes nothing.
KittyResponse compose(Terminal& terminal, const AnimationComposition& request) noexcept {
    ImageStorage& storage = terminal.screen().images();
    if (request.imageId == 0 && request.imageNumber == 0) {
        return KittyResponse{"EINVAL: image ID or number required", 0, 0, request.placementId, 0};
    }
    KittyImage* image = storage.findImage(request.imageId, request.imageNumber);
    if (image == nullptr) {
        return answer("ENOENT: image not found", request.imageId, request.imageNumber, request.placementId);
    }
    const auto reply = [&](std::string_view message) {
        return answer(message, image->id, request.imageNumber, request.placementId);
    };
    if (image->frameData(1) == nullptr) return reply("EINVAL: image data incomplete");
    if (image->frameData(request.sourceFrame) == nullptr) return reply("ENOENT: source frame not found");
    if (image->frameData(request.destinationFrame) == nullptr) {
        return reply("ENOENT: destination frame not found");
    }
    // A width or height of 0 means the whole image. The 64-bit type also keeps the sums below from
    // wrapping when x or y is near the 32-bit limit.
    const uint64_t w = request.width != 0 ? request.width : image->width;
    const uint64_t h = request.height != 0 ? request.height : image->height;
    if (request.x + w > image->width || request.y + h > image->height) {
        return reply("EINVAL: destination rectangle out of bounds");
    }
    if (request.sourceX + w > image->width || request.sourceY + h > image->height) {
        return reply("EINVAL: source rectangle out of bounds");
    }
    // Two spans of equal length overlap when the larger start lies before the smaller start plus
    // the length. With x 0 and source x 10, a width of 10 only touches and is allowed, while 11
    // overlaps. Both axes must overlap for the request to be refused.
    if (request.sourceFrame == request.destinationFrame &&
        std::max(request.x, request.sourceX) < std::min(request.x, request.sourceX) + w &&
        std::max(request.y, request.sourceY) < std::min(request.y, request.sourceY) + h) {
        return reply("EINVAL: source and destination rectangles overlap");
    }
    // Source and destination must share one pixel layout. The frame pointers are fetched after
    // this call because converting the root replaces its buffer.
    if (Status s = makeRootRgba(storage, terminal.allocator(), *image); !s) {
        return reply(ImageLoader::replyText(s.error()));
    }
    FramePixels::blitRect(image->frameData(request.destinationFrame), image->frameData(request.sourceFrame),
                          image->width, static_cast<uint32_t>(w), static_cast<uint32_t>(h), request.sourceX,
                          request.sourceY, request.x, request.y, request.overwrite);
    // Without a frame store the root is the only frame, and so the current one.
    const uint32_t current = image->frames != nullptr ? image->frames->current : 0;
    if (request.destinationFrame - 1 == current) {
        renew(storage, *image);
    } else {
        storage.bumpCounters();
    }
    return reply(KittyResponse::ok);
}

void deleteFrames(Terminal& terminal, const DeleteRequest& request) noexcept {
    Screen& screen = terminal.screen();
    ImageStorage& storage = screen.images();
    Allocator& allocator = terminal.allocator();
    if (request.imageId == 0 && request.imageNumber == 0) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "delete animation frames requires image id or number");
        return;
    }
    KittyImage* image = storage.findImage(request.imageId, request.imageNumber);
    if (image == nullptr) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "delete animation frames for unknown image id=", request.imageId,
                   " number=", request.imageNumber);
        return;
    }
    FrameStore* store = image->frames;
    if (store == nullptr || store->count == 0) {
        // Without stored frames only the root is left, so there is no frame to take out: the image
        // goes as a whole if its data was to be deleted, and otherwise stays.
        if (request.deleteData) storage.deleteImageAndPlacements(allocator, screen.pages(), image->id);
        return;
    }
    uint32_t removed = 0;  // 0 the root, else the stored frame's position
    uint64_t freedBytes = 0;
    if (request.frame >= 2) {
        // A number past the end selects the last frame: with three stored frames, 9 is lowered to
        // 4 and gives index 2.
        removed = std::min(request.frame, store->count + 1) - 2;
        KittyImageFrame& frame = store->items[removed];
        freedBytes = frame.length;
        // Borrowed pixels are not freed here, but their length still counts toward the bytes given
        // back.
        if (!frame.borrowed) allocator.deallocateArray(frame.data, frame.length);
        std::copy(store->items + removed + 1, store->items + store->count, store->items + removed);
    } else {
        // The first stored frame becomes the root.
        freedBytes = image->length;
        if (!image->borrowed) allocator.deallocateArray(image->data, image->length);
        // Width, height and format can stay as they are: stored frames have the image's full size,
        // and finishFrame converts the root to RGBA before it appends one. The buffer moves from
        // the store to the image without being copied.
        const KittyImageFrame first = store->items[0];
        image->data = first.data;
        image->length = first.length;
        image->borrowed = first.borrowed;
        store->rootGap = first.gap;
        std::copy(store->items + 1, store->items + store->count, store->items);
    }
    store->count -= 1;
    storage.giveBackBytes(freedBytes);
    const uint32_t position = request.frame >= 2 ? request.frame - 2 : 0;
    const uint32_t left = store->count;
    bool reset = false;
    // Valid positions now run from 0 for the root to left. If the last of three stored frames was
    // shown at position 3 and one is removed, position 2 becomes current.
    if (left < store->current) {
        store->current = left;
        reset = true;
    } else if (position == store->current) {
        reset = true;
    } else if (position < store->current) {
        store->current -= 1;
    }
    if (reset) {
        store->timing[0] = store->timing[1] = 0;
        renew(storage, *image);
    } else {
        storage.bumpCounters();
    }
}

}  // namespace zaririrovi::KittyAnimation
