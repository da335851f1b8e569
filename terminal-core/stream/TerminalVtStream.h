#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "base/ReplyBuffer.h"
#include "parser/TerminalStream.h"
#include "stream/PendingSequence.h"
#include "stream/TerminalStreamHandler.h"

namespace zaririrovi {

// A terminal's byte stream: the handler that carries actions out on the terminal, the front end
// (parser, OSC collection, UTF-8 decoding) that feeds it, and the record of the sequence a write
// left unfinished.
class TerminalVtStream final {
public:
    // `oscAllocator` holds long OSC payloads; the pending record takes its buffer from the
    // terminal's allocator. A non-zero capture limit switches pending capture on. The terminal
    // is not owned.
    explicit TerminalVtStream(Terminal& terminal, Allocator* oscAllocator = &heapAllocator(),
                              uint64_t captureLimit = 0);
    TerminalVtStream(const TerminalVtStream&) = delete;
    TerminalVtStream& operator=(const TerminalVtStream&) = delete;

    // Program output; then, while capture is on, the pending record is brought up to date.
    void write(const uint8_t* bytes, size_t length) noexcept;

    // 0 switches capture off (see PendingSequence::setMaximum).
    void setCaptureLimit(uint64_t limit) noexcept;
    const PendingSequence& pending() const noexcept { return pending_; }
    Status writePendingCanonical(ReplyBuilder& out) const noexcept {
        return pending_.writeCanonical(out);
    }

    // Continues a restored terminal with stored pending bytes. The bytes are accepted only when
    // feeding them leaves a pending sequence whose canonical form is exactly these bytes; the
    // check runs before they reach the terminal, so refused bytes have no effect at all.
    // InvalidContinuation: refused, or the stream is not at rest; ContinuationDisabled: capture
    // is off; ContinuationUnavailable: the bytes overflow the capture limit; OutOfMemory.
    Status replayPending(const uint8_t* bytes, size_t length) noexcept;

    // Whether the parser is in ground and no UTF-8 character is half read.
    bool atRest() const noexcept;

    TerminalStreamHandler& handler() noexcept { return handler_; }
    TerminalStream<TerminalStreamHandler>& stream() noexcept { return stream_; }
    Parser& parser() noexcept { return stream_.parser(); }

private:
    TerminalStreamHandler handler_;
    TerminalStream<TerminalStreamHandler> stream_;
    PendingSequence pending_;
};

}  // namespace zaririrovi
