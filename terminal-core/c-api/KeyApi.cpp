// The C entries of key events and the key encoder.
#include <string_view>

#include "c-api/CEntryArguments.h"
#include "c-api/HostAllocator.h"
#include "c-api/TerminalInputModes.h"
#include "input/KeyEncoder.h"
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
static_assert(TESSELT_KEY_F1 == static_cast<uint32_t>(zaririrovi::Key::f1));
static_assert(TESSELT_KEY_F25 == static_cast<uint32_t>(zaririrovi::Key::f25));
static_assert(TESSELT_KEY_ESCAPE == static_cast<uint32_t>(zaririrovi::Key::escape));
static_assert(TESSELT_KEY_NUMPAD_PAGE_DOWN ==
              static_cast<uint32_t>(zaririrovi::Key::numpadPageDown));
static_assert(TESSELT_KEY_MEDIA_PLAY_PAUSE ==
              static_cast<uint32_t>(zaririrovi::Key::mediaPlayPause));
static_assert(TESSELT_MODS_ALT_RIGHT_SIDE == zaririrovi::KeyMods::AltRightSide);
static_assert(TESSELT_MODS_NUM_LOCK == zaririrovi::KeyMods::NumLock);

namespace {

constexpr uint32_t kCodepointMask = 0x1FFFFF;

using zaririrovi::readBoolOption;

TesseltResult setEncoderOption(zaririrovi::KeyEncoderOptions& options, uint32_t option,
                               const void* value) {
    switch (option) {
        case TESSELT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION:
            options.cursorKeyApplication = readBoolOption(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_KEYPAD_KEY_APPLICATION:
            options.keypadApplication = readBoolOption(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_IGNORE_KEYPAD_APPLICATION:
            options.keypadApplicationIgnored = readBoolOption(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_ALT_ESC_PREFIX:
            options.altSendsEscape = readBoolOption(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_MODIFY_OTHER_KEYS_STATE_2:
            options.modifyOtherKeys2 = readBoolOption(value);
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_KITTY_FLAGS:
            options.kittyFlags =
                value ? *static_cast<const uint8_t*>(value) & zaririrovi::KittyKeyFlags::All : 0;
            return TESSELT_SUCCESS;
        case TESSELT_KEY_ENCODER_OPT_OPTION_AS_ALT: {
            static_assert(TESSELT_OPTION_AS_ALT_NEVER == 0);
            int32_t choice = 0;
            if (!zaririrovi::readChoiceOption(value, TESSELT_OPTION_AS_ALT_RIGHT, choice)) {
                return TESSELT_INVALID_VALUE;
            }
            options.optionAsAlt = static_cast<zaririrovi::OptionAsAlt>(choice);
            return TESSELT_SUCCESS;
        }
        case TESSELT_KEY_ENCODER_OPT_BACKARROW_KEY_MODE:
            options.backarrowSendsBackspace = readBoolOption(value);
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
    return zaririrovi::setChecked(event, action <= TESSELT_KEY_ACTION_REPEAT, [&](auto& o) {
        o.event.action = static_cast<zaririrovi::KeyAction>(action);
    });
}

TesseltResult tesselt_key_event_set_key(TesseltKeyEvent event, TesseltKey key) noexcept {
    return zaririrovi::setChecked(event, key <= TESSELT_KEY_LAST, [&](auto& o) {
        o.event.key = static_cast<zaririrovi::Key>(key);
    });
}

TesseltResult tesselt_key_event_set_mods(TesseltKeyEvent event, TesseltMods mods) noexcept {
    return zaririrovi::setChecked(event, true, [&](auto& o) { o.event.mods = mods; });
}

TesseltResult tesselt_key_event_set_consumed_mods(TesseltKeyEvent event,
                                                  TesseltMods mods) noexcept {
    return zaririrovi::setChecked(event, true, [&](auto& o) { o.event.consumedMods = mods; });
}

TesseltResult tesselt_key_event_set_unshifted_codepoint(TesseltKeyEvent event,
                                                        uint32_t codepoint) noexcept {
    return zaririrovi::setChecked(
        event, true, [&](auto& o) { o.event.unshiftedCodepoint = codepoint & kCodepointMask; });
}

TesseltResult tesselt_key_event_set_composing(TesseltKeyEvent event, bool composing) noexcept {
    return zaririrovi::setChecked(event, true, [&](auto& o) { o.event.composing = composing; });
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

TesseltResult tesselt_key_encoder_set_from_terminal(TesseltKeyEncoder encoder,
                                                    TesseltTerminal terminal) noexcept {
    if (!encoder || !terminal) return TESSELT_INVALID_VALUE;
    const zaririrovi::TerminalInputModes modes = zaririrovi::terminalInputModes(*terminal);
    zaririrovi::KeyEncoderOptions& options = encoder->encoder.options;
    options.optionAsAlt = zaririrovi::OptionAsAlt::never;
    options.cursorKeyApplication = modes.cursorKeyApplication;
    options.keypadApplication = modes.keypadApplication;
    options.backarrowSendsBackspace = modes.backarrowSendsBackspace;
    options.keypadApplicationIgnored = modes.altNumLockModifiers;
    options.altSendsEscape = modes.metaSendsEscape;
    options.modifyOtherKeys2 = modes.modifyOtherKeys2;
    options.kittyFlags = modes.kittyFlags;
    return TESSELT_SUCCESS;
}
