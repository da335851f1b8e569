// APC strings: collection through the APC handler, and the end of each string: glyph commands
// answered, kitty graphics commands carried out and answered, foreign APCs handed to the host.
#include "apc/GlyphProtocol.h"
#include "base/CoreLog.h"
#include "kitty/KittyGraphics.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// Replies are built in a buffer of this size on the stack, and one whose status reports a failure
// is not sent.
constexpr size_t replyCapacity = 1024;

}  // namespace

void TerminalStreamHandler::apcStart() noexcept { apc.start(terminal_->allocator()); }

void TerminalStreamHandler::apcPut(uint8_t byte) noexcept { apc.feed(byte); }

void TerminalStreamHandler::apcPutSlice(const uint8_t* bytes, size_t count) noexcept {
    apc.feedRun(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

// Every kind ends with apc cleared, after the branch has taken what it needs from it. A string
// that was not properly terminated is still parsed and may log an error, but nothing is run,
// answered or forwarded.
void TerminalStreamHandler::apcEnd(bool terminated) noexcept {
    switch (apc.kind()) {
        case ApcKind::kitty: {
            KittyCommand command;
            Status status = apc.kitty().finish();
            // The command is built only from a parser that finished well, and before the clear
            // below.
            if (status) status = KittyCommand::build(apc.kitty(), command);
            apc.clear();
            if (!status) {
                logMessage(LogLevel::warning, LogScope::terminalApc,
                           "kitty graphics protocol error: ", status.error());
                return;
            }
            if (terminated) runKittyCommand(command);
            return;
        }
        case ApcKind::glyph: {
            // Moved out, so that the bytes outlive the clear on the next line.
            ApcPayload command = static_cast<ApcPayload&&>(apc.collected());
            apc.clear();
            // A command of one character gets the separator it lacks, so "x" goes on as "x;". The
            // append can fail for want of memory, which drops the command.
            if (command.size() == 1 && !command.append(';')) {
                logMessage(LogLevel::warning, LogScope::terminalApc, "glyph protocol error: ",
                           CoreError::outOfMemory);
                return;
            }
            // runGlyphCommand dereferences the verb without a test of its own and relies on this
            // check.
            if (!GlyphProtocol::verbOf(command.view())) {
                logMessage(LogLevel::warning, LogScope::terminalApc, "glyph protocol error: ",
                           CoreError::invalidFormat);
                return;
            }
            if (terminated) runGlyphCommand(command.view());
            return;
        }
        case ApcKind::capture: {
            ApcPayload bytes = static_cast<ApcPayload&&>(apc.collected());
            // Has to be read before the clear.
            const bool truncated = apc.truncated();
            apc.clear();
            if (terminated) forwardForeignApc(bytes.view(), truncated);
            return;
        }
        case ApcKind::inactive:
        case ApcKind::ignore:
        case ApcKind::identify: apc.clear(); return;
    }
}

void TerminalStreamHandler::forwardForeignApc(std::string_view bytes, bool truncated) noexcept {
    if (!host.unhandledSequence) return;
    UnhandledSequenceRecord record;
    record.kind = UnhandledSequenceRecord::Kind::apc;
    record.truncated = truncated;
    // The record only borrows the bytes, which apcEnd releases after the callback returns; a host
    // that wants them longer has to copy them.
    record.data = bytes;
    host.unhandledSequence(record);
}

void TerminalStreamHandler::runGlyphCommand(std::string_view command) noexcept {
    const Result<GlyphVerb> verb = GlyphProtocol::verbOf(command);
    bool redraw = false;
    const GlyphReply reply = GlyphProtocol::execute(*verb, command, terminal_->allocator(),
                                                    terminal_->glyphs, redraw);
    // The redraw flag depends on the execution alone and is set whether or not a reply goes out.
    if (redraw) terminal_->flags.set(TerminalFlags::apcChangedBit, true);
    ReplyBuffer<replyCapacity> out;
    GlyphProtocol::encode(reply, out);
    if (out.status() && out.size() != 0) host.writePty(out.view());
}

void TerminalStreamHandler::runKittyCommand(KittyCommand& command) noexcept {
    // A byte limit of 0 turns the graphics commands off: they are dropped without an answer,
    // errors included.
    if (terminal_->screen().images().byteLimit() == 0) return;
    KittyQuiet quiet = command.quiet;
    KittyResponse response;
    // A command that gives both an image ID and a number is not executed. The error carries both
    // back, so the program can match it to its request.
    if (command.imageId() != 0 && command.imageNumber() != 0) {
        response.message = "EINVAL: image ID and number are mutually exclusive";
        response.imageId = command.imageId();
        response.imageNumber = command.imageNumber();
        response.placementId = command.placementId();
    } else {
        response = KittyGraphics::execute(*terminal_, command, quiet);
    }
    answerKitty(response, quiet);
}

void TerminalStreamHandler::answerKitty(const KittyResponse& response, KittyQuiet quiet) noexcept {
    // Logged before the quiet test, so a failure reaches the log even when the program asked for
    // no reply.
    if (!response.isOk()) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "erroneous kitty graphics response: ", response.message);
    }
    // The value names what may be sent: `none` holds back every reply, `failures` only the
    // successful ones.
    if (quiet == KittyQuiet::none || (quiet == KittyQuiet::failures && response.isOk())) return;
    // With neither ID nor number the program could not tell which command is meant, so even an
    // error is not sent.
    if (response.imageId == 0 && response.imageNumber == 0) return;
    ReplyBuffer<replyCapacity> out;
    response.encode(out);
    if (out.status()) host.writePty(out.view());
}

}  // namespace zaririrovi
