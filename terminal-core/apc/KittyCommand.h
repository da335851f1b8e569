#pragma once

#include <cstdint>

#include "apc/ApcPayload.h"
#include "apc/KittyControlParser.h"
#include "base/CoreError.h"

namespace zaririrovi {

// One kitty graphics command, built from the control keys and the base64 payload of an APC
// string. A field whose key was not given is 0 (false).

enum class KittyAction : uint8_t {
    query = 0,
    transmit = 1,
    transmitAndDisplay = 2,
    display = 3,
    remove = 4,  // a=d
    transmitAnimationFrame = 5,
    controlAnimation = 6,
    composeAnimation = 7,
};

// The pixel formats of an image; the gray ones are never named by a command.
enum class TransmissionFormat : uint8_t { rgb = 0, rgba = 1, png = 2, grayAlpha = 3, gray = 4 };

// Bytes per pixel of a raw format; 0 for png.
constexpr uint32_t bytesPerPixel(TransmissionFormat format) noexcept {
    switch (format) {
        case TransmissionFormat::rgb: return 3;
        case TransmissionFormat::rgba: return 4;
        case TransmissionFormat::grayAlpha: return 2;
        case TransmissionFormat::gray: return 1;
        case TransmissionFormat::png: return 0;
    }
    return 0;
}
enum class TransmissionMedium : uint8_t { direct = 0, file = 1, temporaryFile = 2, sharedMemory = 3 };

struct Transmission {
    TransmissionFormat format = TransmissionFormat::rgba;
    TransmissionMedium medium = TransmissionMedium::direct;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    uint32_t imageId = 0;
    uint32_t imageNumber = 0;
    uint32_t placementId = 0;
    bool compressed = false;  // o=z
    bool evictFirst = false;  // lowest bit of N
    bool unsupportedFormat = false;
    bool moreChunks = false;
};

enum class CursorMovement : uint8_t { after = 0, none = 1 };

struct Display {
    uint32_t imageId = 0;
    uint32_t imageNumber = 0;
    uint32_t placementId = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t xOffset = 0;
    uint32_t yOffset = 0;
    uint32_t columns = 0;
    uint32_t rows = 0;
    CursorMovement cursorMovement = CursorMovement::after;
    bool virtualPlacement = false;
    int32_t z = 0;
    uint32_t parentId = 0;
    uint32_t parentPlacementId = 0;
    int32_t horizontalOffset = 0;
    int32_t verticalOffset = 0;
};

enum class DeleteTarget : uint8_t {
    all = 0,
    byId = 1,
    byNumber = 2,
    atCursor = 3,
    animationFrames = 4,
    intersectingCell = 5,
    intersectingCellZ = 6,
    idRange = 7,
    column = 8,
    row = 9,
    zIndex = 10,
};

struct DeleteRequest {
    DeleteTarget target = DeleteTarget::all;
    bool deleteData = false;  // the upper-case letter
    uint32_t imageId = 0;
    uint32_t imageNumber = 0;
    uint32_t placementId = 0;
    uint32_t frame = 0;
    uint32_t x = 0;  // also the first id of a range
    uint32_t y = 0;  // also the last id of a range
    int32_t z = 0;
};

struct AnimationFrameLoad {
    Transmission transmission;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t baseFrame = 0;
    uint32_t editFrame = 0;
    int32_t gap = 0;
    bool overwrite = false;  // X=1
    uint32_t background = 0;  // RGBA
};

struct AnimationControl {
    uint32_t imageId = 0;
    uint32_t imageNumber = 0;
    uint32_t placementId = 0;
    uint32_t state = 0;  // 0-3
    uint32_t frame = 0;
    int32_t gap = 0;
    uint32_t currentFrame = 0;
    uint32_t loops = 0;
};

struct AnimationComposition {
    uint32_t imageId = 0;
    uint32_t imageNumber = 0;
    uint32_t placementId = 0;
    uint32_t sourceFrame = 0;
    uint32_t destinationFrame = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sourceX = 0;
    uint32_t sourceY = 0;
    bool overwrite = false;  // C non-zero
};

// Replies: 0 all, 1 failures only, 2 none.
enum class KittyQuiet : uint8_t { all = 0, failures = 1, none = 2 };

struct KittyCommand {
    KittyAction action = KittyAction::transmit;
    KittyQuiet quiet = KittyQuiet::all;
    // The record of the action: transmission for query, transmit, transmitAndDisplay (with
    // display), display, deletion, frame, control or composition.
    Transmission transmission;
    Display display;
    DeleteRequest deletion;
    AnimationFrameLoad frame;
    AnimationControl control;
    AnimationComposition composition;
    // The decoded payload (the collected bytes decoded in place).
    ApcPayload data;

    // The ids the command names: those of the transmission for the transmitting actions.
    uint32_t imageId() const noexcept;
    uint32_t imageNumber() const noexcept;
    uint32_t placementId() const noexcept;

    // Builds the command from a finished parser, taking its payload over. InvalidFormat for an
    // unknown action, medium, compression or delete target; InvalidData for a payload that is
    // not base64 (logged under "kitty_gfx").
    static Status build(KittyControlParser& parser, KittyCommand& out) noexcept;
};

// The transmission keys (f, t, s, v, S, O, i, I, p, o, N, m); InvalidFormat for an unknown
// medium or compression.
Status transmissionFromKeys(const KittyKeys& keys, Transmission& out) noexcept;

}  // namespace zaririrovi
