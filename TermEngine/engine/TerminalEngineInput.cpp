// Keys, typed text, pastes and command insertion.
#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/roles/ControlCharacters.h"

namespace TermEngine {
namespace {

constexpr std::uint16_t kBracketedPasteMode = 2004;

// The return after the switch covers a value outside the enum, which is treated as a press.
TesseltKeyAction coreAction(KeyInput::Action action) {
    switch (action) {
        case KeyInput::Action::press:
            return TESSELT_KEY_ACTION_PRESS;
        case KeyInput::Action::release:
            return TESSELT_KEY_ACTION_RELEASE;
        case KeyInput::Action::repeat:
            return TESSELT_KEY_ACTION_REPEAT;
    }
    return TESSELT_KEY_ACTION_PRESS;
}

}  // namespace

// Call with the engine lock held: the encoder and the event are single objects of the core, reused
// for each key. Returns nullopt both when the core refuses a step and when the key yields no
// bytes.
std::optional<std::string> TerminalEngine::encodeKey(const KeyInput& key) {
    const TesseltKeyEncoder encoder = core_.keyEncoder();
    const TesseltKeyEvent event = core_.keyEvent();
    const std::int32_t both = TESSELT_OPTION_AS_ALT_BOTH;
    const bool hasText = key.text && !key.text->empty();
    const auto* text = hasText ? reinterpret_cast<const std::uint8_t*>(key.text->data()) : nullptr;
    // A setting the core refuses would encode some other key: nothing is sent then.
    const bool prepared =
        tesselt_key_encoder_set_from_terminal(encoder, core_.terminal()) == 0 &&
        (!key.optionAsMeta ||
         tesselt_key_encoder_set(encoder, TESSELT_KEY_ENCODER_OPT_OPTION_AS_ALT, &both) == 0) &&
        tesselt_key_event_set_action(event, coreAction(key.action)) == 0 &&
        tesselt_key_event_set_key(event, key.key) == 0 &&
        tesselt_key_event_set_mods(event, key.mods.rawValue) == 0 &&
        tesselt_key_event_set_consumed_mods(event, key.consumedMods.rawValue) == 0 &&
        tesselt_key_event_set_unshifted_codepoint(event, key.unshiftedCodepoint) == 0 &&
        tesselt_key_event_set_composing(event, key.composing) == 0 &&
        tesselt_key_event_set_utf8(event, text, hasText ? key.text->size() : 0) == 0;
    // Output that does not fit is refused as a whole, never cut: half an escape sequence would
    // read as other input.
    std::uint8_t buffer[kKeyOutputCapacity];
    std::size_t length = 0;
    const bool encoded =
        prepared && tesselt_key_encoder_encode(encoder, event, buffer, sizeof buffer, &length) == 0;
    // The event must not keep pointing at the caller's text.
    const bool released = tesselt_key_event_set_utf8(event, nullptr, 0) == 0;
    if (!encoded || !released || length == 0 || length > sizeof buffer) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buffer), length);
}

// True means that the key produced bytes, even when no writeToPTY is set. The lock is held for
// encoding and for scrolling, but not while the two callbacks run.
bool TerminalEngine::send(const KeyInput& key) {
    const std::optional<std::string> bytes = locked([&] { return encodeKey(key); });
    if (!bytes) return false;
    if (onInputAttempt) onInputAttempt();
    // Letting go of a key does not scroll, so a view scrolled up by a key press stays put on its
    // release.
    if (key.action != KeyInput::Action::release) locked([&] { folds_.scrollToBottomLocked(); });
    if (writeToPTY) {
        writeToPTY(Bytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    }
    return true;
}

// Call with the engine lock held. The result says whether the core accepted the text; the encoded
// bytes leave through the write callback.
TesseltResult TerminalEngine::pasteThroughCore(std::string_view text, bool allowUnsafe) {
    // The core encodes the text and sends it through its write callback, the same path as its
    // own writes (captured or sent).
    static const std::string_view kPlainText = "text/plain";
    static const TesseltString kTypes[] = {
        {reinterpret_cast<const std::uint8_t*>(kPlainText.data()), kPlainText.size()}};
    // Captures nothing, as it must to convert to a plain function pointer; the text arrives
    // through userdata. The requested type is ignored because just one is offered.
    TesseltPasteProviderFn provide = [](void* userdata, const std::uint8_t*, std::size_t,
                                        TesseltPasteAppendFn append, void* context) {
        const auto* pasted = static_cast<const std::string_view*>(userdata);
        return append(context, reinterpret_cast<const std::uint8_t*>(pasted->data()),
                      pasted->size());
    };
    TesseltPasteOptions options{};
    options.size = sizeof options;
    options.source = TESSELT_PASTE_CLIPBOARD;
    options.types = kTypes;
    options.type_count = 1;
    options.provider = provide;
    options.provider_userdata = &text;
    options.allow_unsafe = allowUnsafe ? 1 : 0;
    bool pasted = false;
    return tesselt_terminal_paste(core_.terminal(), &options, &pasted);
}

// Unlike paste, this always lets the core take text it would class as unsafe. The attempt is
// reported before the outcome is known, and a refusal leaves the scroll position alone.
bool TerminalEngine::insertText(std::string_view text) {
    if (onInputAttempt) onInputAttempt();
    return locked([&] {
        if (pasteThroughCore(text, true) != TESSELT_SUCCESS) return false;
        folds_.scrollToBottomLocked();
        return true;
    });
}

bool TerminalEngine::paste(std::string_view text, bool allowUnsafe) {
    if (onInputAttempt) onInputAttempt();
    return locked([&] {
        if (pasteThroughCore(text, allowUnsafe) != TESSELT_SUCCESS) return false;
        folds_.scrollToBottomLocked();
        return true;
    });
}

// The answer can be out of date once the lock is released, so encodeCommandForInsertion checks
// again under its own lock.
bool TerminalEngine::canInsertCommand(std::string_view command) const {
    return locked([&] { return canInsertCommandLocked(command); });
}

// Too long a command or one with control characters is refused outright. One that the core does
// not class as safe, or that holds a tab, passes only while bracketed paste is on, where the
// program can tell pasted text from typed keys. A mode that cannot be read counts as off.
bool TerminalEngine::canInsertCommandLocked(std::string_view command) const {
    if (command.size() > kCommandInsertionLimit) return false;
    if (containsControlCharacters(command)) return false;
    const bool plainLine =
        tesselt_paste_is_safe(reinterpret_cast<const std::uint8_t*>(command.data()),
                              command.size()) == 1 &&
        command.find('\t') == std::string_view::npos;
    return plainLine || core_.modeValue(kBracketedPasteMode).value_or(false);
}

// Runs the command through the core's paste path while inputCapture_ collects the output, so the
// caller gets the bytes before anything is sent. The engine lock must be held throughout, or
// unrelated core writes could land in the capture.
std::optional<std::string> TerminalEngine::encodeCommandForInsertion(std::string_view command) {
    if (!canInsertCommandLocked(command)) return std::nullopt;
    // A second capture would lose the first one's bytes.
    if (inputCapture_) return std::nullopt;
    // clang 14 cannot default-construct the nested type through optional here.
    inputCapture_.emplace(InputCapture{});
    const TesseltResult result = pasteThroughCore(command, false);
    // The capture ends before the result is looked at, so a failed paste cannot leave later core
    // writes diverted.
    InputCapture capture = std::move(*inputCapture_);
    inputCapture_.reset();
    // A capture that overflowed is incomplete, and a command cut short must not be inserted.
    if (result != TESSELT_SUCCESS || capture.overflowed) return std::nullopt;
    return std::move(capture.bytes);
}

// Encodes under the lock, then offers the bytes to admitInput without it. The view scrolls down
// only after the bytes were admitted, so a refused command changes nothing on screen.
bool TerminalEngine::insertCommand(std::string_view command) {
    const std::optional<std::string> bytes =
        locked([&] { return encodeCommandForInsertion(command); });
    if (!bytes) return false;
    if (!admitInput(Bytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))) {
        return false;
    }
    locked([&] { folds_.scrollToBottomLocked(); });
    return true;
}

}  // namespace TermEngine
