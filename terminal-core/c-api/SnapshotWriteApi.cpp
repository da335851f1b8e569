// The C entry that writes a terminal's snapshot through the host's callback.
#include "base/ReplyBuffer.h"
#include "c-api/CoreResult.h"
#include "c-api/TerminalHandle.h"
#include "snapshot/CallbackSink.h"
#include "snapshot/SnapshotWriter.h"
#include "zaririrovi.h"

namespace {

using zaririrovi::CoreError;
using zaririrovi::Status;

// The canonical pending input into out; nothing when capture is off and the stream is at rest.
// ContinuationDisabled and ContinuationUnavailable when input is pending but was not captured.
Status capturePending(TesseltTerminalObject& handle, zaririrovi::ReplyBuilder& out) {
    const zaririrovi::PendingSequence& recorder = handle.vt.pending();
    if (!recorder.enabled() && handle.vt.atRest()) return Status::success();
    Status written = recorder.writeCanonical(out);
    if (!written && written.error() == CoreError::writeFailed) return CoreError::outOfMemory;
    return written;
}

}  // namespace

TesseltResult tesselt_terminal_write_snapshot(TesseltTerminal terminal,
                                              TesseltSnapshotWriteFn write,
                                              void* userdata) noexcept {
    if (terminal == nullptr || write == nullptr) return TESSELT_INVALID_VALUE;
    zaririrovi::ReplyBuffer<256> pending(&terminal->allocator);
    if (Status captured = capturePending(*terminal, pending); !captured) {
        return captured.error() == CoreError::outOfMemory ? TESSELT_OUT_OF_MEMORY
                                                          : TESSELT_INVALID_VALUE;
    }
    zaririrovi::CallbackSink sink(write, userdata);
    Status written = zaririrovi::SnapshotWriter::write(terminal->allocator, sink,
                                                       terminal->terminal, pending.view());
    if (written) written = sink.flush();
    if (written) return TESSELT_SUCCESS;
    if (sink.overflowed()) return TESSELT_COUNT_OVERFLOW;
    if (sink.callbackFailed()) return TESSELT_HOST_FAILED;
    return zaririrovi::resultOf(written);
}
