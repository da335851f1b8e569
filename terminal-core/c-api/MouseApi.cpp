// The C entries of mouse events and the mouse encoder.
#include <cstring>

#include "c-api/CEntryArguments.h"
#include "c-api/HostAllocator.h"
#include "c-api/TerminalInputModes.h"
#include "input/MouseEncoder.h"
#include "zaririrovi.h"

using zaririrovi::HostAllocator;

// The object behind a mouse event handle. It stores its own allocator, so that freeing needs
// nothing but the handle.
struct TesseltMouseEventObject {
    explicit TesseltMouseEventObject(const HostAllocator& a) noexcept : allocator(a) {}
    zaririrovi::MouseEvent event;
    HostAllocator allocator;
};

struct TesseltMouseEncoderObject {
    explicit TesseltMouseEncoderObject(const HostAllocator& a) noexcept : allocator(a) {}
    zaririrovi::MouseEncoder encoder;
    HostAllocator allocator;
};

// The setter's bound and the encoder's highest button must agree, since button numbers are stored
// in the event without translation.
static_assert(TESSELT_MOUSE_BUTTON_LAST == zaririrovi::kLastMouseButton);
// The size struct is copied whole by setSize, so its length has to match the byte count the
// encoder's side works with.
static_assert(sizeof(TesseltMouseEncoderSize) == zaririrovi::kMouseSizeStructBytes);

namespace {

constexpr uint64_t kKnownSizeBytes = zaririrovi::kMouseSizeStructBytes;

// A sized struct is taken when it covers every known field and is zero past them.
bool sizedStructAcceptable(const uint8_t* bytes, uint64_t size) {
    // Tested before the loop, since a shorter struct lacks fields that setSize copies. With K
    // known bytes, a size of K + 8 passes only if the last eight bytes are zero; a caller that
    // sets fields unknown here is refused rather than half understood.
    if (size < kKnownSizeBytes) return false;
    for (uint64_t i = kKnownSizeBytes; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

TesseltResult setSize(zaririrovi::MouseEncoder& encoder, const void* value) {
    // A null value puts back the default geometry and reports success.
    if (!value) {
        encoder.setGeometry({});
        return TESSELT_SUCCESS;
    }
    const auto* bytes = static_cast<const uint8_t*>(value);
    uint64_t declared = 0;
    // The struct's first eight bytes hold its size; memcpy reads them without asking for any
    // alignment of the caller's pointer.
    std::memcpy(&declared, bytes, sizeof declared);
    if (!sizedStructAcceptable(bytes, declared)) {
        encoder.logRejectedSizeStruct(declared);
        return TESSELT_INVALID_VALUE;
    }
    TesseltMouseEncoderSize size;
    // Copies just the known fields, however large the declared size is.
    std::memcpy(&size, bytes, sizeof size);
    zaririrovi::MouseGeometry geometry;
    geometry.screenWidth = size.screen_width;
    geometry.screenHeight = size.screen_height;
    geometry.cellWidth = size.cell_width;
    geometry.cellHeight = size.cell_height;
    geometry.paddingTop = size.padding_top;
    geometry.paddingBottom = size.padding_bottom;
    geometry.paddingRight = size.padding_right;
    geometry.paddingLeft = size.padding_left;
    // The encoder has the last word: a geometry it refuses becomes TESSELT_INVALID_VALUE.
    return encoder.setGeometry(geometry) ? TESSELT_SUCCESS : TESSELT_INVALID_VALUE;
}

}  // namespace

extern "C" {

TesseltResult tesselt_mouse_event_new(const TesseltAllocator* allocator,
                                      TesseltMouseEvent* out) noexcept {
    return zaririrovi::createHostObject(allocator, out);
}

void tesselt_mouse_event_free(TesseltMouseEvent event) noexcept {
    zaririrovi::destroyHostObject(event);
}

TesseltResult tesselt_mouse_event_set_action(TesseltMouseEvent event,
                                             TesseltMouseAction action) noexcept {
    // The range test matters because the number is cast straight to the encoder's enum.
    return zaririrovi::setChecked(event, action <= TESSELT_MOUSE_ACTION_MOTION, [&](auto& o) {
        o.event.action = static_cast<zaririrovi::MouseAction>(action);
    });
}

TesseltResult tesselt_mouse_event_set_button(TesseltMouseEvent event,
                                             TesseltMouseButton button) noexcept {
    return zaririrovi::setChecked(event, button <= TESSELT_MOUSE_BUTTON_LAST,
                                  [&](auto& o) { o.event.button = button; });
}

TesseltResult tesselt_mouse_event_clear_button(TesseltMouseEvent event) noexcept {
    if (!event) return TESSELT_INVALID_VALUE;
    // Having no button is a state of its own, held as an empty optional, so no button number has
    // to stand for it.
    event->event.button.reset();
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_mouse_event_set_mods(TesseltMouseEvent event, TesseltMods mods) noexcept {
    // The check is a constant true: no modifier bits are rejected here.
    return zaririrovi::setChecked(event, true, [&](auto& o) { o.event.mods = mods; });
}

TesseltResult tesselt_mouse_event_set_position(TesseltMouseEvent event,
                                               TesseltMousePosition position) noexcept {
    if (!event) return TESSELT_INVALID_VALUE;
    event->event.x = position.x;
    event->event.y = position.y;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_mouse_encoder_new(const TesseltAllocator* allocator,
                                        TesseltMouseEncoder* out) noexcept {
    return zaririrovi::createHostObject(allocator, out);
}

void tesselt_mouse_encoder_free(TesseltMouseEncoder encoder) noexcept {
    zaririrovi::destroyHostObject(encoder);
}

// The option decides how value is read: as a choice number, a size struct or a bool. Choices are
// range-checked into a local first, so a rejected one leaves the encoder as it was.
TesseltResult tesselt_mouse_encoder_set(TesseltMouseEncoder encoder,
                                        TesseltMouseEncoderOption option,
                                        const void* value) noexcept {
    if (!encoder) return TESSELT_INVALID_VALUE;
    auto& mouse = encoder->encoder;
    int32_t choice = 0;
    switch (option) {
        case TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE:
            if (!zaririrovi::readChoiceOption(value, zaririrovi::kLastMouseTrackingMode, choice)) {
                return TESSELT_INVALID_VALUE;
            }
            mouse.setTrackingMode(static_cast<zaririrovi::MouseTracking>(choice));
            return TESSELT_SUCCESS;
        case TESSELT_MOUSE_ENCODER_OPT_FORMAT:
            if (!zaririrovi::readChoiceOption(value, zaririrovi::kLastMouseFormat, choice))
                return TESSELT_INVALID_VALUE;
            mouse.setFormat(static_cast<zaririrovi::MouseFormat>(choice));
            return TESSELT_SUCCESS;
        case TESSELT_MOUSE_ENCODER_OPT_SIZE:
            return setSize(mouse, value);
        case TESSELT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED:
            mouse.setButtonHeld(zaririrovi::readBoolOption(value));
            return TESSELT_SUCCESS;
        case TESSELT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL:
            mouse.setTrackLastCell(zaririrovi::readBoolOption(value));
            return TESSELT_SUCCESS;
        default:
            // Option 0 is an invalid argument, while other numbers without a case report
            // TESSELT_UNKNOWN_ID, which lets a caller tell an unsupported option from a bad value.
            return option == 0 ? TESSELT_INVALID_VALUE : TESSELT_UNKNOWN_ID;
    }
}

TesseltResult tesselt_mouse_encoder_encode(TesseltMouseEncoder encoder, TesseltMouseEvent event,
                                           uint8_t* buffer, size_t capacity,
                                           size_t* out_length) noexcept {
    if (!encoder || !event || !out_length) return TESSELT_INVALID_VALUE;
    // The length is stored on both outcomes below, so it is set even when TESSELT_OUT_OF_SPACE is
    // returned.
    const auto result = encoder->encoder.encode(event->event, buffer, capacity);
    *out_length = result.length;
    return result.fits ? TESSELT_SUCCESS : TESSELT_OUT_OF_SPACE;
}

}  // extern "C"

TesseltResult tesselt_mouse_encoder_set_from_terminal(TesseltMouseEncoder encoder,
                                                      TesseltTerminal terminal) noexcept {
    if (!encoder || !terminal) return TESSELT_INVALID_VALUE;
    // Takes a copy of the terminal's tracking mode and format as they are now; later changes in
    // the terminal need another call. The numbers are cast as they stand, so both sides must
    // number these modes alike.
    const zaririrovi::TerminalInputModes modes = zaririrovi::terminalInputModes(*terminal);
    encoder->encoder.loadTerminalModes(
        static_cast<zaririrovi::MouseTracking>(modes.mouseTracking),
        static_cast<zaririrovi::MouseFormat>(modes.mouseFormat));
    return TESSELT_SUCCESS;
}
