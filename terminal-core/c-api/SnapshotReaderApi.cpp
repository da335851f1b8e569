// The C entries of the snapshot reader: a reader over the host's bytes, its options, the one
// restore it runs (the eager part, the replay of pending input, then every deferred step) and
// what that restore found.
#include <cstring>

#include "c-api/CoreResult.h"
#include "c-api/HostAllocator.h"
#include "c-api/TerminalHandle.h"
#include "snapshot/SnapshotInput.h"
#include "snapshot/SnapshotParser.h"
#include "zaririrovi.h"

using zaririrovi::CoreError;
using zaririrovi::Status;

// Runs one snapshot restore per reader and keeps what it found. The reader's state drives
// everything: options can be set and the restore run only while it is fresh, and nothing sets it
// back to fresh once a restore ends in restored or failed. The restore parses the eager part,
// replays the pending input and steps the deferred part to its end, all into a new terminal handle
// that the host gets only if every stage succeeds. The summary filled on the way, together with
// the state, decides which values can be read afterwards.
struct TesseltSnapshotReaderObject {
    enum class State : uint8_t { fresh, restored, failed };

    explicit TesseltSnapshotReaderObject(const zaririrovi::HostAllocator& a) noexcept
        : allocator(a) {}

    zaririrovi::HostAllocator allocator;
    // Borrowed from the host, not copied: the restore reads through this pointer, so the bytes
    // must stay valid and unchanged until it has returned.
    const std::byte* bytes = nullptr;
    size_t length = 0;
    zaririrovi::SnapshotParseOptions options;
    bool keepRecording = false;
    State state = State::fresh;
    zaririrovi::RestoreSummary summary;
    // Stays 0 until a restore succeeds, so a fresh reader reports 0 while a failed one reports no
    // value.
    uint64_t bytesRead = 0;
};

namespace {

using Reader = TesseltSnapshotReaderObject;

// Puts the pending input back into a restored terminal: it is fed as terminal input and must
// leave exactly those bytes pending. The recorder then keeps capturing only when asked to.
Status replayPending(Reader& reader, TesseltTerminalObject& handle, std::string_view pending) {
    // Recording continues only with both the flag and a non-zero maximum. Otherwise the limit is
    // just the size of the pending bytes, enough for the replay alone: 12 pending bytes give a
    // limit of 12, which is dropped again at the end.
    const bool keep = reader.keepRecording && reader.options.maxContinuation != 0;
    const uint64_t limit = keep ? reader.options.maxContinuation : pending.size();
    handle.vt.setCaptureLimit(limit);
    if (!pending.empty()) {
        const Status replayed = handle.vt.replayPending(
            reinterpret_cast<const uint8_t*>(pending.data()), pending.size());
        if (!replayed) {
            const CoreError error = replayed.error();
            // Both continuation errors mean the same to the host here, that the snapshot's pending
            // bytes can't be put back. Anything else is reported as out of memory.
            return error == CoreError::invalidContinuation || error == CoreError::continuationDisabled
                       ? CoreError::invalidContinuation
                       : CoreError::outOfMemory;
        }
    }
    if (!keep) handle.vt.setCaptureLimit(0);
    return Status::success();
}

// The eager part and the replay; the deferred part is left in deferred.
Status restoreEager(Reader& reader, zaririrovi::SnapshotInput& input,
                    TesseltTerminalObject& handle, zaririrovi::DeferredRestore& deferred) {
    zaririrovi::OwnedBytes pending(reader.allocator);
    if (Status parsed = zaririrovi::SnapshotParser::parse(input, handle.allocator, handle.terminal,
                                                          reader.options, pending, reader.summary,
                                                          deferred);
        !parsed) {
        return parsed;
    }
    // Comes after the parse and before the replay, so the terminal already has its host slots when
    // the pending bytes are fed to it.
    handle.installHostSlots();
    return replayPending(reader, handle, pending.view());
}

// Takes ownership of the handle and destroys it, so callers must not touch it afterwards. An eager
// failure clears the summary, whereas a deferred one keeps it, since its values can still be read.
// The flag is set last because the reset would overwrite it.
TesseltResult fail(Reader& reader, TesseltTerminalObject* handle, Status status, bool deferred) {
    zaririrovi::destroyHostObject(handle);
    reader.state = Reader::State::failed;
    if (!deferred) reader.summary = {};
    reader.summary.failedInDeferredPart = deferred;
    return zaririrovi::resultOf(status);
}

// Writes exactly sizeof(T) bytes, so the type of the argument fixes how much room the host must
// provide. That is why flags are turned into uint8_t at the call. Copying bytes also spares out
// any alignment demand.
template <typename T>
TesseltResult store(void* out, T value) {
    std::memcpy(out, &value, sizeof value);
    return TESSELT_SUCCESS;
}

}  // namespace

TesseltResult tesselt_snapshot_reader_new(const TesseltAllocator* allocator,
                                          TesseltSnapshotReader* out, const uint8_t* bytes,
                                          size_t length) noexcept {
    if (out == nullptr) return TESSELT_INVALID_VALUE;
    *out = nullptr;
    // Null bytes are accepted with length 0, which makes a reader over empty input.
    if (bytes == nullptr && length != 0) return TESSELT_INVALID_VALUE;
    Reader* reader = nullptr;
    if (TesseltResult made = zaririrovi::createHostObject(allocator, &reader);
        made != TESSELT_SUCCESS) {
        return made;
    }
    reader->bytes = reinterpret_cast<const std::byte*>(bytes);
    reader->length = length;
    *out = reader;
    return TESSELT_SUCCESS;
}

void tesselt_snapshot_reader_free(TesseltSnapshotReader reader) noexcept {
    zaririrovi::destroyHostObject(reader);
}

TesseltResult tesselt_snapshot_reader_set(TesseltSnapshotReader reader,
                                          TesseltSnapshotReaderOption option,
                                          const void* value) noexcept {
    // The id is checked before the reader, so an id past the last option gives the unknown-id
    // result even for a null or used reader.
    if (option == 0) return TESSELT_INVALID_VALUE;
    if (option > TESSELT_SNAPSHOT_OPT_IMAGE_LIMIT) return TESSELT_UNKNOWN_ID;
    if (reader == nullptr || reader->state != Reader::State::fresh) return TESSELT_INVALID_VALUE;
    uint64_t number = 0;
    uint8_t flag = 0;
    // The option decides how much is read from value: eight bytes for the two limits, one byte for
    // the flags. A null value reads nothing and means a reset, which turns a flag off.
    if (value != nullptr) {
        if (option == TESSELT_SNAPSHOT_OPT_MAX_CONTINUATION || option == TESSELT_SNAPSHOT_OPT_IMAGE_LIMIT) {
            std::memcpy(&number, value, sizeof number);
        } else {
            std::memcpy(&flag, value, 1);
        }
    }
    switch (option) {
        case TESSELT_SNAPSHOT_OPT_MAX_CONTINUATION:
            reader->options.maxContinuation =
                value != nullptr ? number : zaririrovi::SnapshotParseOptions::defaultMaxContinuation;
            break;
        case TESSELT_SNAPSHOT_OPT_KEEP_RECORDING:
            // Only the lowest bit counts: 3 turns the flag on, 2 turns it off.
            reader->keepRecording = (flag & 1) != 0;
            break;
        case TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY:
            reader->options.compressHistory = (flag & 1) != 0;
            break;
        // Handles the image limit. A null value clears it to nullopt, which stays distinct from an
        // explicit limit of 0.
        default:
            reader->options.imageLimit =
                value != nullptr ? std::optional<uint64_t>(number) : std::nullopt;
            break;
    }
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_snapshot_reader_restore(TesseltSnapshotReader reader,
                                              TesseltTerminal* out) noexcept {
    if (out == nullptr) return TESSELT_INVALID_VALUE;
    *out = nullptr;
    // A rejected call leaves the state as it was, so a null out does not use up the reader, but a
    // second restore is refused.
    if (reader == nullptr || reader->state != Reader::State::fresh) return TESSELT_INVALID_VALUE;
    TesseltTerminalObject* handle = nullptr;
    if (TesseltResult made = zaririrovi::createHostObject(reader->allocator, &handle);
        made != TESSELT_SUCCESS) {
        // Failing to allocate the handle also uses up the reader; a retry needs a new one.
        reader->state = Reader::State::failed;
        return made;
    }
    zaririrovi::SnapshotInput input({reader->bytes, reader->length});
    zaririrovi::DeferredRestore deferred;
    if (Status eager = restoreEager(*reader, input, *handle, deferred); !eager) {
        return fail(*reader, handle, eager, false);
    }
    // Each step reports whether more work remains. The input is the one the eager part read from,
    // so the steps carry on from its position, and one failing step discards the whole terminal.
    for (;;) {
        zaririrovi::Result<bool> more = deferred.step(input, handle->allocator, handle->terminal);
        if (!more) return fail(*reader, handle, more.error(), true);
        if (!*more) break;
    }
    reader->state = Reader::State::restored;
    // Taken after the last deferred step, so the count covers the eager and deferred parts
    // together.
    reader->bytesRead = input.position();
    *out = handle;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_snapshot_reader_get(TesseltSnapshotReader reader,
                                          TesseltSnapshotReaderData data, void* out) noexcept {
    if (data == 0) return TESSELT_INVALID_VALUE;
    if (data > TESSELT_SNAPSHOT_DATA_ALTERNATE_IMAGE_BYTES) return TESSELT_UNKNOWN_ID;
    if (reader == nullptr || out == nullptr) return TESSELT_INVALID_VALUE;
    const bool failed = reader->state == Reader::State::failed;
    const zaririrovi::RestoreSummary& summary = reader->summary;
    // The summary's values exist once the eager part succeeded, for the screens it read.
    auto screenValue = [&](unsigned key) {
        // A failure in the deferred part still counts as eager success, so what the eager part
        // found stays readable after it.
        const bool eagerDone = reader->state == Reader::State::restored ||
                               (failed && summary.failedInDeferredPart);
        // The screens field is a bit mask, with bit 0 for the primary and bit 1 for the alternate
        // screen. With a mask of 2, key 0 yields no value and key 1 does.
        return eagerDone && (summary.screens >> key & 1) != 0;
    };
    switch (data) {
        case TESSELT_SNAPSHOT_DATA_MAX_CONTINUATION:
            return failed ? TESSELT_NO_VALUE : store(out, reader->options.maxContinuation);
        case TESSELT_SNAPSHOT_DATA_BYTES_READ:
            return failed ? TESSELT_NO_VALUE : store(out, reader->bytesRead);
        case TESSELT_SNAPSHOT_DATA_PRIMARY_HISTORY:
        case TESSELT_SNAPSHOT_DATA_ALTERNATE_HISTORY: {
            // Relies on the alternate id directly following the primary one, so that the
            // difference is 0 or 1 and fits the two-screen arrays. The image counts and image
            // bytes below use the same scheme.
            const unsigned key = data - TESSELT_SNAPSHOT_DATA_PRIMARY_HISTORY;
            return screenValue(key) ? store(out, summary.historyRows[key]) : TESSELT_NO_VALUE;
        }
        case TESSELT_SNAPSHOT_DATA_KEEP_RECORDING:
            return failed ? TESSELT_NO_VALUE : store(out, uint8_t{reader->keepRecording});
        case TESSELT_SNAPSHOT_DATA_COMPRESS_HISTORY:
            return failed ? TESSELT_NO_VALUE : store(out, uint8_t{reader->options.compressHistory});
        case TESSELT_SNAPSHOT_DATA_IMAGE_LIMIT:
            // An unset limit is reported as the default, so the host can't tell it from the same
            // number set explicitly.
            return failed ? TESSELT_NO_VALUE
                          : store(out, reader->options.imageLimit.value_or(
                                           zaririrovi::SnapshotParseOptions::defaultImageLimit));
        case TESSELT_SNAPSHOT_DATA_PRIMARY_IMAGES:
        case TESSELT_SNAPSHOT_DATA_ALTERNATE_IMAGES: {
            const unsigned key = data - TESSELT_SNAPSHOT_DATA_PRIMARY_IMAGES;
            return screenValue(key) ? store(out, summary.imageCount[key]) : TESSELT_NO_VALUE;
        }
        case TESSELT_SNAPSHOT_DATA_PRIMARY_IMAGE_BYTES:
        case TESSELT_SNAPSHOT_DATA_ALTERNATE_IMAGE_BYTES: {
            const unsigned key = data - TESSELT_SNAPSHOT_DATA_PRIMARY_IMAGE_BYTES;
            return screenValue(key) ? store(out, summary.pendingImageBytes[key]) : TESSELT_NO_VALUE;
        }
        default:
            return TESSELT_NO_VALUE;
    }
}
