// The C entry that writes a terminal's snapshot through the host's callback.
#include "base/ReplyBuffer.h"
#include "c-api/CoreResult.h"
#include "c-api/TerminalHandle.h"
#include "format/FormatSink.h"
#include "snapshot/SnapshotWriter.h"
#include "zaririrovi.h"

namespace {

using zaririrovi::CoreError;
using zaririrovi::Status;

// The snapshot writer's sink: the host's write function behind the 4 KiB staging buffer that
// the formatter's output uses too (a single piece larger than the buffer goes through whole).
class HostSnapshotSink final : public zaririrovi::SnapshotSink {
public:
    explicit HostSnapshotSink(zaririrovi::CallbackSink& host) noexcept : host_(host) {}
    Status write(std::span<const std::byte> bytes) noexcept override {
        if (host_.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
            return Status::success();
        }
        return CoreError::writeFailed;
    }

private:
    zaririrovi::CallbackSink& host_;
};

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
    zaririrovi::CallbackSink host(write, userdata);
    HostSnapshotSink sink(host);
    Status written = zaririrovi::SnapshotWriter::write(terminal->allocator, sink,
                                                       terminal->terminal, pending.view());
    if (written && !host.finish()) written = CoreError::writeFailed;
    if (written) return TESSELT_SUCCESS;
    switch (host.failure()) {
        case zaririrovi::CallbackSink::Failure::countOverflow:
            return TESSELT_COUNT_OVERFLOW;
        case zaririrovi::CallbackSink::Failure::refused:
            return TESSELT_HOST_FAILED;
        case zaririrovi::CallbackSink::Failure::none:
            break;
    }
    return zaririrovi::resultOf(written);
}
