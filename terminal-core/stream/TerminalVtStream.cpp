/*
 * Feeds program output through the stream front end, then records the state in which the write
 * left the parser and the UTF-8 decoder, so that an unfinished sequence can be kept. The handler
 * is built first because the stream is built on it, and only afterwards can it be given the
 * stream's parser. A replay is tried on a separate scanner and record, and accepted bytes then
 * take the ordinary write path.
 */
#include "stream/TerminalVtStream.h"

#include "parser/SequenceScanner.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

std::string_view text(const uint8_t* bytes, size_t length) noexcept {
    return {reinterpret_cast<const char*>(bytes), length};
}

}  // namespace

TerminalVtStream::TerminalVtStream(Terminal& terminal, Allocator* oscAllocator,
                                   uint64_t captureLimit)
    : handler_(terminal), stream_(handler_, oscAllocator), pending_(terminal.allocator()) {
    handler_.attachParser(stream_.parser());
    // A new stream has read nothing yet, so it is passed as being at rest.
    if (captureLimit != 0) pending_.setMaximum(captureLimit, true);
}

bool TerminalVtStream::atRest() const noexcept {
    return stream_.parser().state == Parser::State::ground && !stream_.utf8Decoder().inSequence();
}

void TerminalVtStream::write(const uint8_t* bytes, size_t length) noexcept {
    if (bytes == nullptr) return;
    handler_.terminal().noteOutput();
    stream_.write(bytes, length);
    if (pending_.enabled()) {
        pending_.record(text(bytes, length), stream_.parser().state != Parser::State::ground,
                        stream_.utf8Decoder().inSequence());
    }
}

void TerminalVtStream::setCaptureLimit(uint64_t limit) noexcept {
    pending_.setMaximum(limit, atRest());
}

Status TerminalVtStream::replayPending(const uint8_t* bytes, size_t length) noexcept {
    // Null with length zero gets past this check; write ignores a null pointer.
    if (bytes == nullptr && length != 0) return CoreError::invalidContinuation;
    if (!pending_.enabled()) return CoreError::continuationDisabled;
    // The scanner below starts from a fresh state, so its result holds for the live stream only if
    // that is at rest too.
    if (!atRest()) return CoreError::invalidContinuation;
    const std::string_view input = text(bytes, length);

    // What the record would hold after feeding the bytes, found without feeding them.
    SequenceScanner scanner;
    for (char byte : input) scanner.next(static_cast<uint8_t>(byte));
    PendingSequence expected(handler_.terminal().allocator());
    // The live record's limit is used, so bytes too long for it already fail in the trial.
    expected.setMaximum(pending_.maximum(), true);
    expected.record(input, scanner.parser().state != Parser::State::ground,
                    scanner.decoder().inSequence());
    ReplyBuffer<256> canonical(&handler_.terminal().allocator());
    if (Status written = expected.writeCanonical(canonical); !written.ok()) {
        return written.error() == CoreError::writeFailed ? CoreError::outOfMemory : written;
    }
    // ESC [ 3 1 can pass, being still unfinished. ESC [ 3 1 m is refused: the sequence is complete
    // and leaves nothing pending to match the input.
    if (canonical.view() != input) return CoreError::invalidContinuation;

    write(bytes, length);
    return Status::success();
}

}  // namespace zaririrovi
