#include "apc/KittyCommand.h"

#include "base/Base64.h"
#include "base/CoreLog.h"

namespace zaririrovi {

namespace {

Status actionFromKey(uint32_t value, KittyAction& out) noexcept {
    switch (value) {
        case 'q': out = KittyAction::query; return Status::success();
        case 't': out = KittyAction::transmit; return Status::success();
        case 'T': out = KittyAction::transmitAndDisplay; return Status::success();
        case 'p': out = KittyAction::display; return Status::success();
        case 'd': out = KittyAction::remove; return Status::success();
        case 'f': out = KittyAction::transmitAnimationFrame; return Status::success();
        case 'a': out = KittyAction::controlAnimation; return Status::success();
        case 'c': out = KittyAction::composeAnimation; return Status::success();
        default: return CoreError::invalidFormat;
    }
}

Display displayFromKeys(const KittyKeys& k) noexcept {
    Display d;
    d.imageId = k.get('i');
    d.imageNumber = k.get('I');
    d.placementId = k.get('p');
    d.x = k.get('x');
    d.y = k.get('y');
    d.width = k.get('w');
    d.height = k.get('h');
    d.xOffset = k.get('X');
    d.yOffset = k.get('Y');
    d.columns = k.get('c');
    d.rows = k.get('r');
    d.cursorMovement = k.get('C') == 1 ? CursorMovement::none : CursorMovement::after;
    d.virtualPlacement = k.get('U') != 0;
    d.z = k.getSigned('z');
    d.parentId = k.get('P');
    d.parentPlacementId = k.get('Q');
    d.horizontalOffset = k.getSigned('H');
    d.verticalOffset = k.getSigned('V');
    return d;
}

Status deleteFromKeys(const KittyKeys& k, DeleteRequest& d) noexcept {
    const uint32_t letter = k.has('d') ? k.get('d') : 'a';
    const bool upper = letter >= 'A' && letter <= 'Z';
    const uint32_t lower = upper ? letter - 'A' + 'a' : letter;
    d.deleteData = upper;
    switch (lower) {
        case 'a': d.target = DeleteTarget::all; break;
        case 'i':
            d.target = DeleteTarget::byId;
            d.imageId = k.get('i');
            d.placementId = k.get('p');
            break;
        case 'n':
            d.target = DeleteTarget::byNumber;
            d.imageNumber = k.get('I');
            d.placementId = k.get('p');
            break;
        case 'c': d.target = DeleteTarget::atCursor; break;
        case 'f':
            d.target = DeleteTarget::animationFrames;
            d.imageId = k.get('i');
            d.imageNumber = k.get('I');
            d.frame = k.get('r');
            break;
        case 'p':
            d.target = DeleteTarget::intersectingCell;
            d.x = k.get('x');
            d.y = k.get('y');
            break;
        case 'q':
            d.target = DeleteTarget::intersectingCellZ;
            d.x = k.get('x');
            d.y = k.get('y');
            d.z = k.getSigned('z');
            break;
        case 'r':
            d.target = DeleteTarget::idRange;
            d.x = k.get('x');
            d.y = k.get('y');
            break;
        case 'x':
            d.target = DeleteTarget::column;
            d.x = k.get('x');
            break;
        case 'y':
            d.target = DeleteTarget::row;
            d.y = k.get('y');
            break;
        case 'z':
            d.target = DeleteTarget::zIndex;
            d.z = k.getSigned('z');
            break;
        default: return CoreError::invalidFormat;
    }
    return Status::success();
}

Status decodePayload(ApcPayload& payload) noexcept {
    if (payload.empty()) {
        return Status::success();
    }
    // Decoded in place: the output never runs ahead of the characters still to be read.
    const ptrdiff_t decoded =
        simd_base64_decode(payload.data(), payload.size(), reinterpret_cast<uint8_t*>(payload.data()));
    if (decoded < 0) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "failed to decode base64 payload data: ", CoreError::base64Invalid);
        return CoreError::invalidData;
    }
    payload.truncate(static_cast<size_t>(decoded));
    return Status::success();
}

}  // namespace

Status transmissionFromKeys(const KittyKeys& k, Transmission& t) noexcept {
    t = Transmission{};
    switch (k.get('f')) {
        case 24: t.format = TransmissionFormat::rgb; break;
        case 0:
        case 32: t.format = TransmissionFormat::rgba; break;
        case 100: t.format = TransmissionFormat::png; break;
        default:
            t.format = TransmissionFormat::rgba;
            t.unsupportedFormat = true;
            break;
    }
    switch (k.has('t') ? k.get('t') : 'd') {
        case 'd': t.medium = TransmissionMedium::direct; break;
        case 'f': t.medium = TransmissionMedium::file; break;
        case 't': t.medium = TransmissionMedium::temporaryFile; break;
        case 's': t.medium = TransmissionMedium::sharedMemory; break;
        default: return CoreError::invalidFormat;
    }
    if (k.has('o')) {
        if (k.get('o') != 'z') {
            return CoreError::invalidFormat;
        }
        t.compressed = true;
    }
    t.width = k.get('s');
    t.height = k.get('v');
    t.size = k.get('S');
    t.offset = k.get('O');
    t.imageId = k.get('i');
    t.imageNumber = k.get('I');
    t.placementId = k.get('p');
    t.evictFirst = (k.get('N') & 1u) != 0;
    t.moreChunks = k.get('m') != 0 && t.medium == TransmissionMedium::direct;
    return Status::success();
}

uint32_t KittyCommand::imageId() const noexcept {
    switch (action) {
        case KittyAction::query:
        case KittyAction::transmit:
        case KittyAction::transmitAndDisplay: return transmission.imageId;
        case KittyAction::transmitAnimationFrame: return frame.transmission.imageId;
        case KittyAction::display: return display.imageId;
        case KittyAction::remove: return deletion.imageId;
        case KittyAction::controlAnimation: return control.imageId;
        case KittyAction::composeAnimation: return composition.imageId;
    }
    return 0;
}

uint32_t KittyCommand::imageNumber() const noexcept {
    switch (action) {
        case KittyAction::query:
        case KittyAction::transmit:
        case KittyAction::transmitAndDisplay: return transmission.imageNumber;
        case KittyAction::transmitAnimationFrame: return frame.transmission.imageNumber;
        case KittyAction::display: return display.imageNumber;
        case KittyAction::remove: return deletion.imageNumber;
        case KittyAction::controlAnimation: return control.imageNumber;
        case KittyAction::composeAnimation: return composition.imageNumber;
    }
    return 0;
}

uint32_t KittyCommand::placementId() const noexcept {
    switch (action) {
        case KittyAction::query:
        case KittyAction::transmit:
        case KittyAction::transmitAndDisplay: return transmission.placementId;
        case KittyAction::transmitAnimationFrame: return frame.transmission.placementId;
        case KittyAction::display: return display.placementId;
        case KittyAction::remove: return deletion.placementId;
        case KittyAction::controlAnimation: return control.placementId;
        case KittyAction::composeAnimation: return composition.placementId;
    }
    return 0;
}

Status KittyCommand::build(KittyControlParser& parser, KittyCommand& out) noexcept {
    const KittyKeys& k = parser.keys();
    out = KittyCommand{};
    if (Status status = actionFromKey(k.has('a') ? k.get('a') : 't', out.action); !status) {
        return status;
    }
    switch (out.action) {
        case KittyAction::query:
        case KittyAction::transmit:
        case KittyAction::transmitAndDisplay:
            if (Status status = transmissionFromKeys(k, out.transmission); !status) return status;
            if (out.action == KittyAction::transmitAndDisplay) out.display = displayFromKeys(k);
            break;
        case KittyAction::display: out.display = displayFromKeys(k); break;
        case KittyAction::remove:
            if (Status status = deleteFromKeys(k, out.deletion); !status) return status;
            break;
        case KittyAction::transmitAnimationFrame: {
            AnimationFrameLoad& f = out.frame;
            if (Status status = transmissionFromKeys(k, f.transmission); !status) return status;
            f.x = k.get('x');
            f.y = k.get('y');
            f.baseFrame = k.get('c');
            f.editFrame = k.get('r');
            f.gap = k.getSigned('z');
            f.overwrite = k.get('X') == 1;
            f.background = k.get('Y');
            break;
        }
        case KittyAction::controlAnimation: {
            AnimationControl& c = out.control;
            c.imageId = k.get('i');
            c.imageNumber = k.get('I');
            c.placementId = k.get('p');
            c.state = k.get('s') < 4 ? k.get('s') : 0;
            c.frame = k.get('r');
            c.gap = k.getSigned('z');
            c.currentFrame = k.get('c');
            c.loops = k.get('v');
            break;
        }
        case KittyAction::composeAnimation: {
            AnimationComposition& c = out.composition;
            c.imageId = k.get('i');
            c.imageNumber = k.get('I');
            c.placementId = k.get('p');
            c.sourceFrame = k.get('r');
            c.destinationFrame = k.get('c');
            c.x = k.get('x');
            c.y = k.get('y');
            c.width = k.get('w');
            c.height = k.get('h');
            c.sourceX = k.get('X');
            c.sourceY = k.get('Y');
            c.overwrite = k.get('C') != 0;
            break;
        }
    }
    const uint32_t q = k.get('q');
    out.quiet = q == 0 ? KittyQuiet::all : q == 1 ? KittyQuiet::failures : KittyQuiet::none;
    if (Status status = decodePayload(parser.payload()); !status) {
        return status;
    }
    out.data = static_cast<ApcPayload&&>(parser.payload());
    return Status::success();
}

}  // namespace zaririrovi
