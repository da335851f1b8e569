// The C entries of the formatter: a handle with its options over a terminal, and the three ways
// to take its output. Each format call first checks that a stored selection still lies in the
// active screen's pages, so stale grid refs are refused instead of followed.
#include <cstring>
#include <optional>

#include "c-api/HostAllocator.h"
#include "c-api/SelectionRefs.h"
#include "c-api/TerminalHandle.h"
#include "format/FormatSink.h"
#include "format/TerminalFormatter.h"
#include "zaririrovi.h"

using zaririrovi::FormatKind;

// The state behind a formatter handle. The setter changes it, and each format call reads it afresh
// through optionsOf, so one handle can be formatted repeatedly as the terminal changes.
struct TesseltFormatterObject {
    explicit TesseltFormatterObject(const zaririrovi::HostAllocator& a) noexcept : allocator(a) {}

    zaririrovi::HostAllocator allocator;
    // Borrowed: nothing here frees the terminal, and it must outlive every format call on this
    // handle.
    TesseltTerminalObject* terminal = nullptr;
    zaririrovi::PageOptionsHead head;
    // Kept as the caller's grid refs rather than pins, because pages can go away between calls.
    std::optional<TesseltSelection> selection;
    uint16_t extras = zaririrovi::formatterExtrasDefault;
};

namespace {

// The handle's options with its selection as pins of the active screen; -2 when a stored ref no
// longer lies in that screen's pages.
TesseltResult optionsOf(const TesseltFormatterObject& formatter,
                        zaririrovi::TerminalFormatterOptions& out) noexcept {
    // The screen is looked up at each call, so a selection set on one screen is refused while
    // another is active.
    zaririrovi::Terminal& terminal = formatter.terminal->terminal;
    out.terminal = &terminal;
    out.head = formatter.head;
    out.extras = formatter.extras;
    if (formatter.selection) {
        const zaririrovi::PageList& list = terminal.screen().pages();
        const std::optional<zaririrovi::Pin> start =
            zaririrovi::checkedPin(list, formatter.selection->start);
        const std::optional<zaririrovi::Pin> end =
            zaririrovi::checkedPin(list, formatter.selection->end);
        // One stale end refuses the whole call; the selection is not shortened or dropped.
        if (!start || !end) return TESSELT_INVALID_VALUE;
        zaririrovi::Selection selection;
        selection.start.value = *start;
        selection.end.value = *end;
        selection.rectangle = formatter.selection->rectangle;
        out.selection = selection;
    }
    return TESSELT_SUCCESS;
}

// Only bit 0 counts, so 2 reads as false and 3 as true. Null restores the option's default, which
// the caller passes as fallback.
bool flagValue(const void* value, bool fallback) noexcept {
    if (value == nullptr) return fallback;
    uint8_t byte = 0;
    std::memcpy(&byte, value, 1);
    return (byte & 1) != 0;
}

// A failed format: OutOfMemory when a compressed page could not be read back, else the sink's
// own failure code.
TesseltResult failureResult(zaririrovi::Status status, TesseltResult sinkFailure) noexcept {
    // Called only with a failed status, since an ok one has no error to read.
    if (status.error() == zaririrovi::CoreError::outOfMemory) return TESSELT_OUT_OF_MEMORY;
    return sinkFailure;
}

}  // namespace

// Clears *out before checking the terminal, so a failed call leaves a null handle rather than an
// old value.
TesseltResult tesselt_formatter_new(const TesseltAllocator* allocator, TesseltFormatter* out,
                                    TesseltTerminal terminal) noexcept {
    if (out == nullptr) return TESSELT_INVALID_VALUE;
    *out = nullptr;
    if (terminal == nullptr) return TESSELT_INVALID_VALUE;
    TesseltFormatter formatter = nullptr;
    if (TesseltResult made = zaririrovi::createHostObject(allocator, &formatter);
        made != TESSELT_SUCCESS) {
        return made;
    }
    formatter->terminal = terminal;
    *out = formatter;
    return TESSELT_SUCCESS;
}

void tesselt_formatter_free(TesseltFormatter formatter) noexcept {
    zaririrovi::destroyHostObject(formatter);
}

// Each value is checked before it is stored, so a refused one leaves the earlier setting in place.
// An id above the known range returns TESSELT_UNKNOWN_ID even for a null handle, because that
// check comes first. A null value resets the option to its default.
TesseltResult tesselt_formatter_set(TesseltFormatter formatter, TesseltFormatterOption option,
                                    const void* value) noexcept {
    if (option > TESSELT_FORMATTER_OPT_EXTRA) return TESSELT_UNKNOWN_ID;
    if (option == 0 || formatter == nullptr) return TESSELT_INVALID_VALUE;
    switch (option) {
        case TESSELT_FORMATTER_OPT_FORMAT: {
            uint32_t kind = TESSELT_FORMAT_PLAIN;
            // Copied bytewise, so the caller's pointer need not be aligned.
            if (value != nullptr) std::memcpy(&kind, value, sizeof kind);
            if (kind > TESSELT_FORMAT_HTML) return TESSELT_INVALID_VALUE;
            formatter->head.format = static_cast<FormatKind>(kind);
            return TESSELT_SUCCESS;
        }
        case TESSELT_FORMATTER_OPT_UNWRAP:
            formatter->head.unwrap = flagValue(value, false);
            return TESSELT_SUCCESS;
        case TESSELT_FORMATTER_OPT_TRIM:
            formatter->head.trim = flagValue(value, true);
            return TESSELT_SUCCESS;
        case TESSELT_FORMATTER_OPT_SELECTION: {
            if (value == nullptr) {
                formatter->selection.reset();
                return TESSELT_SUCCESS;
            }
            TesseltSelection selection;
            std::memcpy(&selection, value, sizeof selection);
            // Only null nodes are caught here. Whether the refs still lie in the screen's pages is
            // checked at format time, because that can change after this call.
            if (selection.start.node == nullptr || selection.end.node == nullptr) {
                return TESSELT_INVALID_VALUE;
            }
            formatter->selection = selection;
            return TESSELT_SUCCESS;
        }
        // TESSELT_FORMATTER_OPT_EXTRA lands here.
        default: {
            uint32_t extras = zaririrovi::formatterExtrasDefault;
            if (value != nullptr) std::memcpy(&extras, value, sizeof extras);
            // Compared at full width: narrowing first would turn 0x10001 into 1 and hide the
            // excess bit.
            if (extras > zaririrovi::formatterExtrasMask) return TESSELT_INVALID_VALUE;
            formatter->extras = static_cast<uint16_t>(extras);
            return TESSELT_SUCCESS;
        }
    }
}

// Tries the caller's buffer first and measures only when it proves too small, so output that fits
// costs one pass. If 100 bytes are needed and capacity is 60, the call returns
// TESSELT_OUT_OF_SPACE with *out_length 100, and the buffer holds no complete output.
TesseltResult tesselt_formatter_format_buf(TesseltFormatter formatter, uint8_t* buffer,
                                           size_t capacity, size_t* out_length) noexcept {
    if (formatter == nullptr || out_length == nullptr) return TESSELT_INVALID_VALUE;
    zaririrovi::TerminalFormatterOptions options;
    if (TesseltResult checked = optionsOf(*formatter, options); checked != TESSELT_SUCCESS) {
        return checked;
    }
    zaririrovi::FixedSink fixed(buffer, capacity);
    const zaririrovi::Status written = zaririrovi::TerminalFormatter::format(options, fixed);
    if (written.ok()) {
        *out_length = fixed.length();
        return TESSELT_SUCCESS;
    }
    // writeFailed is the one error that leads to the counting pass; other errors end the call with
    // *out_length unwritten.
    if (written.error() != zaririrovi::CoreError::writeFailed) {
        return failureResult(written, TESSELT_INVALID_VALUE);
    }
    // Runs the same options over the unchanged terminal, so the count is the size a retry needs as
    // long as the terminal is not modified in between.
    zaririrovi::CountingSink counting;
    const zaririrovi::Status counted = zaririrovi::TerminalFormatter::format(options, counting);
    if (!counted.ok()) return failureResult(counted, TESSELT_INVALID_VALUE);
    *out_length = static_cast<size_t>(counting.count());
    return TESSELT_OUT_OF_SPACE;
}

// On success the caller owns the bytes, which come from the allocator given here and not from the
// one stored in the handle. Both outputs are written only after everything has succeeded.
TesseltResult tesselt_formatter_format_alloc(TesseltFormatter formatter,
                                             const TesseltAllocator* allocator,
                                             uint8_t** out_pointer,
                                             size_t* out_length) noexcept {
    if (formatter == nullptr || out_pointer == nullptr || out_length == nullptr) {
        return TESSELT_INVALID_VALUE;
    }
    if (!zaririrovi::HostAllocator::usable(allocator)) return TESSELT_INVALID_VALUE;
    zaririrovi::TerminalFormatterOptions options;
    if (TesseltResult checked = optionsOf(*formatter, options); checked != TESSELT_SUCCESS) {
        return checked;
    }
    // Declared before the sink that uses it, so that it is destroyed after it.
    zaririrovi::HostAllocator host(allocator);
    zaririrovi::GrowingSink growing(host);
    const zaririrovi::Status written = zaririrovi::TerminalFormatter::format(options, growing);
    if (!written.ok()) return TESSELT_OUT_OF_MEMORY;  // the growing sink fails only for memory
    uint8_t* bytes = nullptr;
    size_t length = 0;
    // Takes the bytes out of the sink, which would otherwise still own them at the end of this
    // function.
    if (!growing.release(bytes, length)) return TESSELT_OUT_OF_MEMORY;
    *out_pointer = bytes;
    *out_length = length;
    return TESSELT_SUCCESS;
}

// Streams the output to write_fn with no result buffer for the caller to size or free. A failure
// can come after some output was delivered, so the host must discard what it received unless the
// call returns TESSELT_SUCCESS.
TesseltResult tesselt_formatter_format_cb(TesseltFormatter formatter,
                                          TesseltFormatterWriteFn write_fn,
                                          void* user_data) noexcept {
    if (formatter == nullptr || write_fn == nullptr) return TESSELT_INVALID_VALUE;
    zaririrovi::TerminalFormatterOptions options;
    if (TesseltResult checked = optionsOf(*formatter, options); checked != TESSELT_SUCCESS) {
        return checked;
    }
    zaririrovi::CallbackSink callback(write_fn, user_data);
    const zaririrovi::Status written = zaririrovi::TerminalFormatter::format(options, callback);
    // finish runs only after a complete format, and it can still fail although the format itself
    // succeeded.
    if (written.ok() && callback.finish()) return TESSELT_SUCCESS;
    // Checked ahead of the status, so a count overflow keeps its own code.
    if (callback.failure() == zaririrovi::CallbackSink::Failure::countOverflow) {
        return TESSELT_COUNT_OVERFLOW;
    }
    // The status may be ok here when only finish failed, so ok() is tested before error() is read.
    if (!written.ok() && written.error() == zaririrovi::CoreError::outOfMemory) {
        return TESSELT_OUT_OF_MEMORY;
    }
    return TESSELT_HOST_FAILED;
}
