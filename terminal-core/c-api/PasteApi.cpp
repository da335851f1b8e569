// The C entries of paste: asking the host's provider for text, the safety test and the encoded
// bytes written through the host's write callback.
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "base/ReplyBuffer.h"
#include "c-api/TerminalHandle.h"
#include "input/PasteEncoder.h"
#include "input/PastePassword.h"
#include "stream/KittyClipboardReply.h"
#include "zaririrovi.h"

namespace {

using zaririrovi::Allocator;

// A caller may pass 49 bytes or more; bytes from 56 on must be zero.
constexpr uint64_t pasteOptionsKnownBytes = 56;
constexpr uint64_t pasteOptionsMinimumBytes = 49;
constexpr uint64_t maxPasteTypeCount = (uint64_t{1} << 60) - 1;
constexpr size_t maxPasteEventTypes = 16;
// These are compared byte for byte, so a different case or spacing in a type does not match.
constexpr std::string_view pasteTextTypes[] = {"text/plain", "text/plain;charset=utf-8",
                                               "UTF8_STRING", "TEXT", "STRING"};

// The pasted bytes, grown in the terminal's allocator.
struct PasteData {
    Allocator* allocator;
    uint8_t* bytes = nullptr;
    size_t length = 0;
    size_t capacity = 0;

    // Frees the buffer on each return path of the paste, with the capacity it was allocated at
    // rather than the length in use.
    ~PasteData() { allocator->deallocateArray(bytes, capacity); }

    bool append(const uint8_t* more, size_t count) noexcept {
        if (count == 0) return true;
        // The subtraction cannot wrap, whereas length + count could. A count of zero has already
        // returned, so null is fine for an empty chunk.
        if (more == nullptr || count > SIZE_MAX - length) return false;
        if (length + count > capacity) {
            // Starts at 64 and doubles: 300 bytes into an empty buffer try 64, 128 and 256 and
            // settle on 512. Near SIZE_MAX it takes the exact need instead of doubling past the
            // range.
            size_t grown = capacity < 64 ? 64 : capacity;
            while (grown < length + count) grown = grown > SIZE_MAX / 2 ? length + count : grown * 2;
            uint8_t* next = allocator->allocateArray<uint8_t>(grown);
            // The old buffer is still whole at this point, so a failed growth loses nothing
            // already gathered.
            if (next == nullptr) return false;
            if (length != 0) std::memcpy(next, bytes, length);
            allocator->deallocateArray(bytes, capacity);
            bytes = next;
            capacity = grown;
        }
        std::memcpy(bytes + length, more, count);
        length += count;
        return true;
    }
};

// Remembers a failed append, because the provider's own return value cannot tell a refused append
// from a failure of its own.
struct AppendState {
    PasteData* data;
    bool failed = false;
};

bool appendPasteBytes(void* context, const uint8_t* bytes, size_t length) {
    auto* state = static_cast<AppendState*>(context);
    if (state->data->append(bytes, length)) return true;
    state->failed = true;
    return false;
}

// A null pointer gives an empty view whatever the length says.
std::string_view view(const TesseltString& s) noexcept {
    return s.ptr == nullptr ? std::string_view()
                            : std::string_view(reinterpret_cast<const char*>(s.ptr), s.len);
}

bool optionsWellFormed(const TesseltPasteOptions* options) noexcept {
    if (options->size < pasteOptionsMinimumBytes) return false;
    const auto* raw = reinterpret_cast<const uint8_t*>(options);
    // A nonzero byte past the known ones means a field this code does not know, and the paste is
    // refused instead of ignoring it. A size of 64 has bytes 56 to 63 tested; a size of 52 skips
    // the loop.
    for (uint64_t i = pasteOptionsKnownBytes; i < options->size; ++i) {
        if (raw[i] != 0) return false;
    }
    return true;
}

// A paste event of the kitty clipboard protocol: the program is told that a paste of these
// types is ready and reads it later with a one-shot password.
TesseltResult announcePasteEvent(TesseltTerminalObject& terminal, const TesseltPasteOptions& o,
                                 uint64_t typeCount) noexcept {
    zaririrovi::PastePassword password;
    if (!zaririrovi::drawPastePassword(zaririrovi::systemRandomBytes, nullptr, password)) {
        return TESSELT_HOST_FAILED;
    }
    const std::string_view passwordText(password.data(), password.size());
    zaririrovi::ClipboardGrants& grants = terminal.handler().clipboardGrants;
    // The grant is recorded before the program hears of the password, so a quick answer finds it
    // in place.
    if (!grants.record(passwordText, zaririrovi::ClipboardRight::read, true).ok()) {
        return TESSELT_OUT_OF_MEMORY;
    }
    std::array<std::string_view, maxPasteEventTypes> types;
    // At most 16 types are announced: of 20 offered, the first 16 go out and the rest are left out
    // silently.
    const size_t offered = typeCount < types.size() ? static_cast<size_t>(typeCount) : types.size();
    for (size_t i = 0; i < offered; ++i) types[i] = view(o.types[i]);
    zaririrovi::KittyClipboardReadData data;
    data.password = passwordText;
    data.locPrimary = o.clipboard != 0;
    data.listRequested = true;
    data.offeredTypes = std::span<const std::string_view>(types.data(), offered);
    zaririrovi::ReplyBuffer<1024> out(&terminal.terminal.allocator());
    zaririrovi::writeKittyClipboardReadData(data, out);
    if (!out.status().ok()) {
        // The password was not sent, so its grant is taken back instead of staying behind unused.
        grants.dropOneShot(passwordText);
        return TESSELT_OUT_OF_MEMORY;
    }
    terminal.writeToProgram(reinterpret_cast<const uint8_t*>(out.view().data()), out.size());
    return TESSELT_SUCCESS;
}

}  // namespace

extern "C" TesseltResult tesselt_terminal_paste(TesseltTerminal terminal,
                                                const TesseltPasteOptions* options,
                                                bool* out_pasted) noexcept {
    // Cleared before the checks, so each early return reports that nothing was pasted.
    if (out_pasted != nullptr) *out_pasted = false;
    if (terminal == nullptr || options == nullptr || !optionsWellFormed(options)) {
        return TESSELT_INVALID_VALUE;
    }
    // Fields past the caller's size read as zero.
    TesseltPasteOptions o{};
    std::memcpy(&o, options, options->size < sizeof o ? options->size : sizeof o);
    // A null list counts as empty, whatever type_count holds.
    const uint64_t typeCount = o.types == nullptr ? 0 : o.type_count;
    if (o.source > TESSELT_PASTE_TEXT_INPUT || terminal->callbacks.write == nullptr) {
        return TESSELT_INVALID_VALUE;
    }
    if (typeCount > maxPasteTypeCount) return TESSELT_OUT_OF_MEMORY;
    if (typeCount != 0 && o.provider == nullptr) return TESSELT_INVALID_VALUE;

    // With paste events on (mode 5522) the program fetches a clipboard paste itself, which only
    // works through the host's clipboard-read callback: without one the paste is sent here.
    if (o.source == TESSELT_PASTE_CLIPBOARD &&
        terminal->terminal.modes.get(zaririrovi::Mode::kittyClipboardEvents) &&
        terminal->handler().host.clipboardRead) {
        const TesseltResult announced = announcePasteEvent(*terminal, o, typeCount);
        if (announced == TESSELT_SUCCESS && out_pasted != nullptr) *out_pasted = true;
        return announced;
    }
    std::string_view chosen;
    bool found = false;
    // The host's order decides, not the order of pasteTextTypes: STRING listed before text/plain
    // picks STRING.
    for (uint64_t i = 0; i < typeCount && !found; ++i) {
        const std::string_view type = view(o.types[i]);
        for (std::string_view text : pasteTextTypes) {
            if (type == text) {
                chosen = type;
                found = true;
                break;
            }
        }
    }
    // Having nothing textual to paste is no error; out_pasted stays false.
    if (!found) return TESSELT_SUCCESS;

    PasteData data{&terminal->terminal.allocator()};
    AppendState state{&data};
    const bool provided = o.provider(o.provider_userdata,
                                     reinterpret_cast<const uint8_t*>(chosen.data()), chosen.size(),
                                     appendPasteBytes, &state);
    // Tested before provided, since a provider may well return false just because its append was
    // refused.
    if (state.failed) return TESSELT_OUT_OF_MEMORY;
    if (!provided) return TESSELT_HOST_FAILED;
    if (data.length == 0) return TESSELT_SUCCESS;

    const std::string_view text(reinterpret_cast<const char*>(data.bytes), data.length);
    const bool bracketed = terminal->terminal.modes.get(zaririrovi::Mode::bracketedPaste);
    // Only the lowest bit of allow_unsafe waives the test. The text has been gathered in full by
    // now, so a refusal leaves the program with none of it.
    if ((o.allow_unsafe & 1) == 0 && !zaririrovi::pasteIsSafe(text, bracketed)) {
        return TESSELT_PASTE_UNSAFE;
    }
    const zaririrovi::ReplySink sink{terminal, [](void* self, const uint8_t* bytes, size_t n) {
                                         static_cast<TesseltTerminalObject*>(self)->writeToProgram(
                                             bytes, n);
                                     }};
    zaririrovi::encodePaste(text, bracketed, sink);
    if (out_pasted != nullptr) *out_pasted = true;
    return TESSELT_SUCCESS;
}

extern "C" int tesselt_paste_is_safe(const uint8_t* bytes, size_t length) noexcept {
    if (bytes == nullptr || length == 0) return 1;
    // No terminal is known here, so the text is judged as for a paste without brackets.
    return zaririrovi::pasteIsSafe(std::string_view(reinterpret_cast<const char*>(bytes), length),
                                   false)
               ? 1
               : 0;
}

extern "C" void tesselt_paste_encode_text(uint8_t* bytes, size_t length) noexcept {
    if (bytes == nullptr) return;
    // Works in place and cannot change the length, which is passed by value.
    zaririrovi::sanitizePasteBytes(bytes, length, true);
}
