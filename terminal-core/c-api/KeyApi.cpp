// The C entries of key events and the key encoder.
#include <string_view>

#include "KeyEncoder.h"
#include "HostAllocator.h"
#include "zaririrovi.h"

using zaririrovi::HostAllocator;

struct TesseltKeyEventObject {
    explicit TesseltKeyEventObject(const HostAllocator& a) noexcept : allocator(a) {}
    zaririrovi::KeyEvent event;
    HostAllocator allocator;
};

struct TesseltKeyEncoderObject {
    explicit TesseltKeyEncoderObject(const HostAllocator& a) noexcept : allocator(a) {}
    zaririrovi::KeyEncoder encoder;
    HostAllocator allocator;
};

static_assert(TESSELT_KEY_LAST == zaririrovi::kLastKeyValue);
static_assert(TESSELT_KEY_F1 == static_cast<uint32_t>(zaririrovi::Key::F1));
static_assert(TESSELT_KEY_F25 == static_cast<uint32_t>(zaririrovi::Key::F25));
static_assert(TESSELT_KEY_ESCAPE == static_cast<uint32_t>(zaririrovi::Key::Escape));
static_assert(TESSELT_KEY_NUMPAD_PAGE_DOWN ==
              static_cast<uint32_t>(zaririrovi::Key::NumpadPageDown));
static_assert(TESSELT_KEY_MEDIA_PLAY_PAUSE ==
              static_cast<uint32_t>(zaririrovi::Key::MediaPlayPause));
static_assert(TESSELT_MODS_ALT_RIGHT_SIDE == zaririrovi::KeyMods::AltRightSide);
static_assert(TESSELT_MODS_NUM_LOCK == zaririrovi::KeyMods::NumLock);

namespace {

constexpr uint8_t kBooleanBit = 1;
constexpr uint32_t kCodepointMask = 0x1FFFFF;

bool readBool(const void* value) {
    return value && (*static_cast<const uint8_t*>(value) & kBooleanBit);
}

TesseltResult setEncoderOption(zaririrovi::KeyEncoderOptions& options, uint32_t option,
                               const void* value) {
    switch (option) {
        case TESSELT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION:
            options.cursorKeyApplication = readBool(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_KEYPAD_KEY_APPLICATION:
            options.keypadApplication = readBool(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_IGNORE_KEYPAD_APPLICATION:
            options.keypadApplicationIgnored = readBool(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_ALT_ESC_PREFIX:
            options.altSendsEscape = readBool(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_MODIFY_OTHER_KEYS_STATE_2:
            options.modifyOtherKeys2 = readBool(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_KITTY_FLAGS:
            options.kittyFlags =
                value ? *static_cast<const uint8_t*>(value) & zaririrovi::KittyKeyFlags::All : 0;
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_OPTION_AS_ALT: {
            const int32_t choice = value ? *static_cast<const int32_t*>(value) : 0;
            if (choice < TESSELT_OPTION_AS_ALT_NEVER || choice > TESSELT_OPTION_AS_ALT_RIGHT) {
                return TESSELT_INVALID_VALUE;
            }
            options.optionAsAlt = static_cast<zaririrovi::OptionAsAlt>(choice);
            return TESSELT_SUCCESS;
        }
        case TESSELT_KEY_ENCODER_OPT_BACKARROW_KEY_MODE:
            options.backarrowSendsBackspace = readBool(value);
            return TESSELT_SUCCESS;
        default:
            return option == 0 ? TESSELT_INVALID_VALUE : TESSELT_UNKNOWN_ID;
    }
}

}  // namespace

extern "C" {

TesseltResult tesselt_key_event_new(const TesseltAllocator* allocator,
                                    TesseltKeyEvent* out) noexcept {
    return zaririrovi::createHostObject(allocator, out);
}

void tesselt_key_event_free(TesseltKeyEvent event) noexcept {
    zaririrovi::destroyHostObject(event);
}

TesseltResult tesselt_key_event_set_action(TesseltKeyEvent event,
                                           TesseltKeyAction action) noexcept {
    if (!event || action > TESSELT_KEY_ACTION_REPEAT) return TESSELT_INVALID_VALUE;
    event->event.action = static_cast<zaririrovi::KeyAction>(action);
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_key_event_set_key(TesseltKeyEvent event, TesseltKey key) noexcept {
    if (!event || key > TESSELT_KEY_LAST) return TESSELT_INVALID_VALUE;
    event->event.key = static_cast<zaririrovi::Key>(key);
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_key_event_set_mods(TesseltKeyEvent event, TesseltMods mods) noexcept {
    if (!event) return TESSELT_INVALID_VALUE;
    event->event.mods = mods;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_key_event_set_consumed_mods(TesseltKeyEvent event,
                                                  TesseltMods mods) noexcept {
    if (!event) return TESSELT_INVALID_VALUE;
    event->event.consumedMods = mods;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_key_event_set_unshifted_codepoint(TesseltKeyEvent event,
                                                        uint32_t codepoint) noexcept {
    if (!event) return TESSELT_INVALID_VALUE;
    event->event.unshiftedCodepoint = codepoint & kCodepointMask;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_key_event_set_composing(TesseltKeyEvent event, bool composing) noexcept {
    if (!event) return TESSELT_INVALID_VALUE;
    event->event.composing = composing;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_key_event_set_utf8(TesseltKeyEvent event, const uint8_t* text,
                                         size_t length) noexcept {
    if (!event) return TESSELT_INVALID_VALUE;
    if (length == 0) {
        event->event.text = {};
        return TESSELT_SUCCESS;
    }
    if (!text) return TESSELT_INVALID_VALUE;  // bytes promised but none given
    event->event.text = std::string_view(reinterpret_cast<const char*>(text), length);
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_key_encoder_new(const TesseltAllocator* allocator,
                                      TesseltKeyEncoder* out) noexcept {
    return zaririrovi::createHostObject(allocator, out);
}

void tesselt_key_encoder_free(TesseltKeyEncoder encoder) noexcept {
    zaririrovi::destroyHostObject(encoder);
}

TesseltResult tesselt_key_encoder_set(TesseltKeyEncoder encoder, TesseltKeyEncoderOption option,
                                      const void* value) noexcept {
    if (!encoder) return TESSELT_INVALID_VALUE;
    return setEncoderOption(encoder->encoder.options, option, value);
}

TesseltResult tesselt_key_encoder_encode(TesseltKeyEncoder encoder, TesseltKeyEvent event,
                                         uint8_t* buffer, size_t capacity,
                                         size_t* out_length) noexcept {
    if (!encoder || !event || !out_length) return TESSELT_INVALID_VALUE;
    zaririrovi::KeyOutputSink sink(buffer, capacity);
    encoder->encoder.encode(event->event, sink);
    *out_length = sink.length();
    return sink.overflowed() ? TESSELT_OUT_OF_SPACE : TESSELT_SUCCESS;
}

}  // extern "C"
