// OSC 52: a program writes text to the host's clipboard or reads it back, in base64. The host
// decides through its clipboard callbacks; a read must be answered inside its callback, and one
// left unanswered (or refused) is answered with an empty clipboard.
#include <array>
#include <cstring>

#include "base/Base64.h"
#include "base/CoreLog.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// The types taken as text when the host answers a read; the first item that has one of them is
// used.
constexpr std::string_view textMimeTypes[] = {"text/plain", "text/plain;charset=utf-8",
                                              "UTF8_STRING", "TEXT", "STRING"};
constexpr std::string_view plainText = "text/plain";
constexpr size_t replyStackBytes = 256;
constexpr char base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Any letter other than 's' and 'p' means the standard clipboard. A reply still repeats the letter
// as it was sent.
ClipboardKind kindFromLetter(char letter) noexcept {
    if (letter == 's') return ClipboardKind::selection;
    if (letter == 'p') return ClipboardKind::primary;
    return ClipboardKind::standard;
}

// The decoded length the text must give, or -1 when its padding breaks the rules: padding only
// in a whole last group, and never a lone character in the last group.
ptrdiff_t expectedDecodedLength(std::string_view text) noexcept {
    const size_t n = text.size();
    const size_t q = n / 4;
    const size_t r = n % 4;
    // Padding requires a length divisible by four. "TQ==" has q = 1 and two pads and must give 3 -
    // 2 = 1 byte; "TWE=" must give 2.
    if (n >= 2 && text[n - 2] == '=') {
        if (r != 0) return -1;
        return static_cast<ptrdiff_t>(text[n - 1] == '=' ? 3 * q - 2 : 3 * q - 1);
    }
    if (n >= 1 && text[n - 1] == '=') {
        if (r != 0) return -1;
        return static_cast<ptrdiff_t>(3 * q - 1);
    }
    // A lone last character carries six bits, less than a byte. Unpadded endings of two or three
    // characters are accepted: "TQ" gives 1 byte and "TWE" gives 2.
    if (r == 1) return -1;
    return static_cast<ptrdiff_t>(3 * q + (r == 0 ? 0 : r - 1));
}

void ignoreClipboardWriteResult(const ClipboardWriteReply&) noexcept {}

// The reply "ESC ] 52 ; letter ; base64 terminator" built on the stack when it fits, else from the
// allocator. OutOfMemory when it cannot be built.
Status writeOsc52Reply(TerminalStreamHandler& handler, char letter, bool bel,
                       std::string_view data) noexcept {
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    const size_t encoded = (data.size() + 2) / 3 * 4;
    // The 7 counts ESC, "]52;", the letter and the second ';'. BEL ends the reply with one byte,
    // ESC and a backslash with two.
    const size_t total = 7 + encoded + (bel ? 1 : 2);
    std::array<char, replyStackBytes> stack;
    Allocator& allocator = handler.terminal().allocator();
    char* buffer = stack.data();
    // With BEL, 186 bytes of data make 7 + 248 + 1 = 256 and still fit on the stack; one more byte
    // goes to the allocator.
    if (total > stack.size()) {
        buffer = allocator.allocateArray<char>(total);
        if (buffer == nullptr) return CoreError::outOfMemory;
    }
    char* out = buffer;
    std::memcpy(out, "\x1b]52;", 5);
    out += 5;
    *out++ = letter;
    *out++ = ';';
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Three bytes form a 24-bit number that is read out six bits at a time. "Man" is 4D 61 6E,
        // which gives 19, 22, 5 and 46, or "TWFu".
        const uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        *out++ = base64Alphabet[v >> 18 & 63];
        *out++ = base64Alphabet[v >> 12 & 63];
        *out++ = base64Alphabet[v >> 6 & 63];
        *out++ = base64Alphabet[v & 63];
    }
    // One or two bytes remain, and the missing low bits count as zero: "M" becomes "TQ==" and "Ma"
    // becomes "TWE=".
    if (const size_t rest = data.size() - i; rest != 0) {
        const uint32_t v = uint32_t{bytes[i]} << 16 | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
        *out++ = base64Alphabet[v >> 18 & 63];
        *out++ = base64Alphabet[v >> 12 & 63];
        *out++ = rest == 2 ? base64Alphabet[v >> 6 & 63] : '=';
        *out++ = '=';
    }
    if (bel) {
        *out++ = '\x07';
    } else {
        *out++ = '\x1b';
        *out++ = '\\';
    }
    handler.host.writePty(std::string_view(buffer, total));
    if (buffer != stack.data()) allocator.deallocateArray(buffer, total);
    return Status::success();
}

// The state of one read, shared between clipboardContents and the completion it gives the host. It
// lives on the stack of clipboardContents, so the completion may only be called before the host's
// callback returns.
struct Osc52Read {
    TerminalStreamHandler* handler;
    char letter;
    bool terminatedByBel;
    bool replied = false;
};

// Goes by the host's order of items, not by the order of the type list. Any other status, or no
// text item, gives an empty view, which is answered as an empty clipboard.
std::string_view textOf(const ClipboardReadReply& reply) noexcept {
    if (reply.status != ClipboardReadStatus::data) return {};
    for (const ClipboardItem& item : reply.items) {
        for (std::string_view type : textMimeTypes) {
            if (item.mimeType == type) return item.data;
        }
    }
    return {};
}

void completeOsc52Read(Osc52Read& read, const ClipboardReadReply& reply) noexcept {
    if (read.replied) {
        logMessage(LogLevel::warning, LogScope::streamTerminal,
                   "clipboard read replied more than once, ignoring");
        return;
    }
    const Status status = writeOsc52Reply(*read.handler, read.letter, read.terminatedByBel,
                                          textOf(reply));
    if (!status.ok()) {
        logMessage(LogLevel::warning, LogScope::streamTerminal,
                   "error replying to clipboard read err=error.", errorName(status.error()));
        return;
    }
    // Set only after the reply was written, so a failed attempt leaves the read open for another
    // call or for the empty reply in clipboardContents.
    read.replied = true;
}

}  // namespace

void TerminalStreamHandler::clipboardContents(const osc::ClipboardContents& command) noexcept {
    const ClipboardKind kind = kindFromLetter(command.clipboard);
    if (command.data == "?") {
        // Without a read callback the query gets no reply at all, not even an empty one.
        if (!host.clipboardRead) return;
        Osc52Read read{this, command.clipboard, command.terminatedByBel};
        const std::string_view types[] = {plainText};
        ClipboardReadRequest request;
        request.clipboard = kind;
        request.mimeTypes = types;
        // An exception from the host's callback ends here as well, and the read then still gets
        // its empty reply below.
        try {
            const ClipboardReadCompletion completion = [&read](const ClipboardReadReply& reply) {
                completeOsc52Read(read, reply);
            };
            host.clipboardRead(request, completion);
        } catch (...) {
            logMessage(LogLevel::warning, LogScope::streamTerminal,
                       "error handling clipboard operation err=error.OutOfMemory");
        }
        if (!read.replied) {
            const Status status = writeOsc52Reply(*this, command.clipboard,
                                                  command.terminatedByBel, {});
            if (!status.ok()) {
                logMessage(LogLevel::warning, LogScope::streamTerminal,
                           "error replying to clipboard read err=error.", errorName(status.error()));
            }
        }
        return;
    }

    if (!host.clipboardWrite) return;
    ClipboardWriteRequest request;
    request.clipboard = kind;
    try {
        const ClipboardWriteCompletion ignore = ignoreClipboardWriteResult;
        // Empty data reaches the host as a request without items, with no decoding.
        if (command.data.empty()) {
            host.clipboardWrite(request, ignore);
            return;
        }
        const std::string_view text = command.data;
        const ptrdiff_t expected = expectedDecodedLength(text);
        const size_t capacity = simd_base64_max_length(text.data(), text.size());
        Allocator& allocator = terminal_->allocator();
        // At least one byte is requested, so a null result can be read as a failed allocation. The
        // release has to name the same size.
        uint8_t* buffer = allocator.allocateArray<uint8_t>(capacity == 0 ? 1 : capacity);
        if (buffer == nullptr) {
            logMessage(LogLevel::warning, LogScope::streamTerminal,
                       "error handling clipboard operation err=error.OutOfMemory");
            return;
        }
        // Text whose padding is already known to be wrong is not decoded; the -1 leads straight to
        // the warning below.
        const ptrdiff_t decoded = expected < 0 ? -1
                                               : simd_base64_decode(text.data(), text.size(), buffer,
                                                                    Base64Whitespace::refuse);
        if (decoded < 0 || decoded != expected) {
            logMessage(LogLevel::warning, LogScope::streamTerminal,
                       "OSC 52 clipboard write is not valid base64, ignoring");
        } else {
            // The request points to this item, and the item to the decoded buffer, which is
            // released once the callback returns. The host has to copy the text if it keeps it.
            const ClipboardItem item{plainText,
                                     std::string_view(reinterpret_cast<const char*>(buffer),
                                                      static_cast<size_t>(decoded))};
            request.items = std::span<const ClipboardItem>(&item, 1);
            host.clipboardWrite(request, ignore);
        }
        allocator.deallocateArray(buffer, capacity == 0 ? 1 : capacity);
    } catch (...) {
        logMessage(LogLevel::warning, LogScope::streamTerminal,
                   "error handling clipboard operation err=error.OutOfMemory");
    }
}

}  // namespace zaririrovi
