/*
 * Routes a parsed graphics command to its handler and carries out image transmission and queries
 * itself. Transmitted data either completes at once or waits in the storage's loading slot, where
 * later chunks are appended until one says that no more follow. A finished image is inserted into
 * storage and then displayed if the first command asked for it. While a load is pending, its own
 * kind decides whether a chunk goes to the image or the animation path. A query runs the same
 * decoding but stores nothing.
 */
#include "kitty/KittyGraphics.h"

#include <new>

#include "base/CoreLog.h"
#include "kitty/ImageBytes.h"
#include "kitty/ImageLoader.h"
#include "kitty/KittyAnimation.h"
#include "kitty/KittyDelete.h"
#include "kitty/KittyPlacements.h"
#include "terminal/Terminal.h"

namespace zaririrovi::KittyGraphics {

namespace {

using ImageLoader::freeLoading;
using ImageLoader::newLoading;

KittyResponse failure(CoreError error, uint32_t id, uint32_t number, uint32_t placement) noexcept {
    return KittyResponse{ImageLoader::replyText(error), id, number, placement, 0};
}

// Finishes a transmission: the image is stored (and placed for transmit_and_display).
KittyResponse complete(Terminal& terminal, LoadingImage* loading) noexcept {
    Allocator& allocator = terminal.allocator();
    Screen& screen = terminal.screen();
    ImageStorage& storage = screen.images();
    const uint32_t number = loading->replyImageNumber;
    const uint32_t placementId = loading->replyPlacementId;
    Result<KittyImage> image = ImageLoader::finish(*loading, allocator);
    if (!image) {
        // The reply is built before the load is freed because it still reads the image id from it.
        const KittyResponse response =
            failure(image.error(), loading->image.id, number, placementId);
        freeLoading(allocator, loading);
        return response;
    }
    // When the insert fails, the decoded image still belongs to this function and must be released
    // here.
    if (Status stored = storage.insertImage(allocator, screen.pages(), *image); !stored) {
        image->deinit(allocator);
        const KittyResponse response = failure(stored.error(), loading->image.id, number, placementId);
        freeLoading(allocator, loading);
        return response;
    }
    const bool implicitId = (image->packed & KittyImage::implicitIdFlag) != 0;
    const bool display = loading->displayRequested;
    // Copied out together with the flag, since the load is freed before the display step runs.
    Display request = loading->display;
    freeLoading(allocator, loading);
    KittyResponse response{KittyResponse::ok, image->id, number, placementId, 0};
    if (display) {
        // The display request may lack an id if one was assigned during transmission, so it gets
        // the id under which the image was stored.
        request.imageId = image->id;
        response = KittyPlacements::display(terminal, request);
    }
    // The sender gave neither id nor number, so the reply does not reveal the one chosen
    // internally. The message itself stays, including an error from the display step.
    if (implicitId) {
        response.imageId = 0;
        response.imageNumber = 0;
        response.placementId = 0;
    }
    return response;
}

// Continues the load in progress if there is one, and otherwise starts a new image. Ownership of
// the load moves either to the storage slot or to complete.
KittyResponse transmit(Terminal& terminal, KittyCommand& command, const Transmission& t) noexcept {
    Allocator& allocator = terminal.allocator();
    Screen& screen = terminal.screen();
    ImageStorage& storage = screen.images();

    if (LoadingImage* loading = storage.loadingImage()) {
        // A chunk of the transmission in progress: only its payload and m count.
        if (Status appended = ImageBytes::append(*loading, allocator, command.data.view()); !appended) {
            return failure(appended.error(), loading->replyImageId, loading->replyImageNumber,
                           loading->replyPlacementId);
        }
        if (t.moreChunks) return KittyResponse{KittyResponse::ok, 0, 0, 0, 0};
        return complete(terminal, storage.takeLoadingImage());
    }

    // An image under the same id is removed with its placements before the new data is even read,
    // so it is gone even if this transmission fails later.
    if (t.imageId != 0) {
        storage.deleteImageAndPlacements(allocator, screen.pages(), t.imageId);
    }
    LoadingImage* loading = newLoading(allocator);
    if (loading == nullptr) {
        return failure(CoreError::outOfMemory, t.imageId, t.imageNumber, t.placementId);
    }
    // Kept with the load, so that the display settings of the first command still apply when the
    // last chunk arrives.
    const Display* display =
        command.action == KittyAction::transmitAndDisplay ? &command.display : nullptr;
    if (Status created = ImageLoader::create(*loading, t, display, command.data.view(),
                                             storage.mediumSettings(), storage.byteLimit(),
                                             allocator);
        !created) {
        freeLoading(allocator, loading);
        return failure(created.error(), t.imageId, t.imageNumber, t.placementId);
    }
    // With only a number, an unused id is picked and reported to the sender. With neither, an
    // implicit id is taken and flagged so that complete leaves it out of the reply.
    if (loading->image.id == 0) {
        if (t.imageNumber != 0) {
            loading->image.id = storage.lowestFreeImageId();
        } else {
            loading->image.id = storage.takeImplicitImageId();
            loading->image.packed |= KittyImage::implicitIdFlag;
        }
    }
    // Set once the id is final, so an error in a later chunk names the right image.
    loading->replyImageId = loading->image.id;
    if (t.moreChunks) {
        storage.setLoadingImage(allocator, loading);
        return KittyResponse{KittyResponse::ok, 0, 0, 0, 0};
    }
    return complete(terminal, loading);
}

// Tests whether an image could be loaded, by decoding it fully and throwing the result away. The
// storage is only read for its limits, so existing images and a pending load are untouched.
KittyResponse query(Terminal& terminal, KittyCommand& command) noexcept {
    const Transmission& t = command.transmission;
    if (t.imageId == 0) {
        return KittyResponse{"EINVAL: image ID required", 0, 0, 0, 0};
    }
    Allocator& allocator = terminal.allocator();
    LoadingImage loading;
    Status status = ImageLoader::create(loading, t, nullptr, command.data.view(),
                                        terminal.screen().images().mediumSettings(),
                                        terminal.screen().images().byteLimit(), allocator);
    if (status) {
        Result<KittyImage> image = ImageLoader::finish(loading, allocator);
        if (image) {
            image->deinit(allocator);
        } else {
            status = image.error();
        }
    }
    // The load lives on the stack, so only its contents are released, whether or not decoding
    // succeeded.
    loading.deinit(allocator);
    if (!status) return failure(status.error(), t.imageId, t.imageNumber, t.placementId);
    return KittyResponse{KittyResponse::ok, t.imageId, t.imageNumber, t.placementId, 0};
}

}  // namespace

KittyResponse execute(Terminal& terminal, KittyCommand& command, KittyQuiet& quiet) noexcept {
    Screen& screen = terminal.screen();
    ImageStorage& storage = screen.images();
    Allocator& allocator = terminal.allocator();
    switch (command.action) {
        case KittyAction::query: return query(terminal, command);
        case KittyAction::transmit:
        case KittyAction::transmitAndDisplay:
        case KittyAction::transmitAnimationFrame: {
            // Frame commands carry their transmission inside the frame part. A later chunk may
            // come as a plain transmit, so t follows the action of this command and not the kind
            // of the pending load.
            const Transmission& t = command.action == KittyAction::transmitAnimationFrame
                                        ? command.frame.transmission
                                        : command.transmission;
            if (LoadingImage* loading = storage.loadingImage()) {
                // Chunks can only continue with direct data. Another medium therefore drops the
                // pending load and starts a new transmission.
                if (t.medium != TransmissionMedium::direct) {
                    storage.setLoadingImage(allocator, nullptr);
                } else if (quiet != KittyQuiet::all) {
                    loading->quiet = static_cast<uint8_t>(quiet);
                } else {
                    quiet = static_cast<KittyQuiet>(loading->quiet);
                }
            }
            // Read again because the block above may just have dropped the load.
            const LoadingImage* loading = storage.loadingImage();
            // The pending load decides, so a plain transmit chunk still completes a frame that was
            // begun earlier.
            const bool frame = loading != nullptr ? loading->isFrame
                                                  : command.action == KittyAction::transmitAnimationFrame;
            if (frame) return KittyAnimation::transmitFrame(terminal, command, t);
            return transmit(terminal, command, t);
        }
        case KittyAction::display: return KittyPlacements::display(terminal, command.display);
        case KittyAction::remove:
            // A delete also abandons an unfinished transmission, whatever its target, and is
            // reported as a success with zero ids.
            storage.setLoadingImage(allocator, nullptr);
            KittyDelete::run(terminal, command.deletion);
            return KittyResponse{KittyResponse::ok, 0, 0, 0, 0};
        case KittyAction::controlAnimation: return KittyAnimation::control(terminal, command.control);
        case KittyAction::composeAnimation:
            return KittyAnimation::compose(terminal, command.composition);
    }
    return KittyResponse{};
}

}  // namespace zaririrovi::KittyGraphics
