// OSC 5522, the kitty clipboard protocol: reads of chosen MIME types (or the list of types),
// multi-part writes of several types with aliases, grants remembered by password, and a status
// reply for every request. The host decides through its clipboard callbacks and must answer
// inside them; a read or write left unanswered is refused with EPERM.
#include <array>
#include <new>

#include "base/CoreLog.h"
#include "osc/KittyClipboardMetadata.h"
#include "osc/OscUtf8.h"
#include "stream/KittyClipboardFields.h"
#include "stream/KittyClipboardReply.h"
#include "stream/PendingClipboardWrite.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// Each command is parsed and its fields decoded, then a read is finished within its one call,
// while a write is spread over several. The write's state lives in pendingClipboardWrite_ between
// calls: a start command creates it, data and alias commands add to it, and a data command without
// a MIME type hands it to the host. The host answers through a completion that refers to the
// caller's stack, so it must run before the host slot returns. Reads and writes share
// clipboardGrants, which is consulted before the host is asked and added to when the host answers
// that the grant is to be remembered.
constexpr size_t maxWantedTypes = 4;
constexpr size_t replyStackBytes = 1024;

void logOutOfMemory() noexcept {
    logMessage(LogLevel::warning, LogScope::streamTerminal,
               "error handling kitty clipboard err=error.OutOfMemory");
}

// Builds one reply and hands it to the program in one write; nothing without a write callback.
void sendReply(TerminalStreamHandler& handler, const KittyClipboardReply& reply) noexcept {
    // Tested first so that no reply is built when there is nowhere to send it. The buffer's status
    // is read once after the append, and on failure nothing is written, so the program never
    // receives part of a reply.
    if (!handler.host.writePty.installed()) return;
    ReplyBuffer<replyStackBytes> out(&handler.terminal().allocator());
    appendKittyClipboardReply(out, reply);
    if (out.status().ok()) {
        handler.host.writePty(out.view());
    } else {
        logOutOfMemory();
    }
}

// The caller chooses the id: a read echoes its own command's id, whereas a data or alias command
// that ends a write answers with the id kept from the start of that write.
KittyClipboardReply statusReply(KittyClipboardType type, KittyClipboardStatus status,
                                std::string_view id, bool bel) noexcept {
    KittyClipboardReply reply;
    reply.type = type;
    reply.status = status;
    reply.id = id;
    reply.terminatedByBel = bel;
    return reply;
}

// The fields of one command, decoded.
struct Fields {
    explicit Fields(Allocator& a) noexcept : id(a), mime(a), password(a), name(a) {}
    ByteList id;
    ByteList mime;
    ByteList password;
    ByteList name;
    bool primary = false;
    bool bel = false;
    // The password counts only together with a name.
    std::string_view honouredPassword() const noexcept {
        // For example, password "abc" with an empty name gives an empty view here, so the request
        // goes out with passwordGiven false and the grants are neither looked up nor recorded.
        return name.size() == 0 ? std::string_view() : password.view();
    }
};

// Decoding stops at the first field that fails, and its result is returned; the fields after it
// stay empty. The location is set in either case, and a missing one or any word other than
// "primary" means the standard clipboard. The caller sets bel itself, before this call, because
// the error replies need it.
FieldDecode decodeFields(const KittyClipboardMetadata& metadata, Fields& f) noexcept {
    FieldDecode d = filterId(metadata.id, f.id);
    if (d == FieldDecode::ok) d = decodeTextField(metadata.mime, kittyClipboardMimeLimit, f.mime);
    if (d == FieldDecode::ok) {
        d = decodeTextField(metadata.password, kittyClipboardPasswordLimit, f.password);
    }
    if (d == FieldDecode::ok) d = decodeTextField(metadata.name, kittyClipboardNameLimit, f.name);
    f.primary = metadata.loc && *metadata.loc == "primary";
    return d;
}

// What the completion needs to answer one read. It owns nothing: handler, fields and wanted types
// are borrowed from handleRead and its caller, so it is valid only until handleRead returns. The
// replied flag lets the first answer win and tells handleRead whether it still has to refuse.
struct ReadContext {
    TerminalStreamHandler* handler;
    const Fields* fields;
    std::span<const std::string_view> wanted;
    bool list = false;
    bool replied = false;
};

// Turns the host's answer into one reply to the program. Anything but data becomes a bare status;
// data is cut down to the types that were asked for.
void completeRead(ReadContext& read, const ClipboardReadReply& reply) noexcept {
    if (read.replied) {
        logMessage(LogLevel::warning, LogScope::streamTerminal,
                   "clipboard read replied more than once, ignoring");
        return;
    }
    read.replied = true;
    TerminalStreamHandler& handler = *read.handler;
    const Fields& f = *read.fields;
    // EPERM is the starting value, so a denied read, and any status value the switch does not
    // name, is refused rather than taken as data.
    KittyClipboardStatus status = KittyClipboardStatus::eperm;
    switch (reply.status) {
        case ClipboardReadStatus::unsupported: status = KittyClipboardStatus::enosys; break;
        case ClipboardReadStatus::busy: status = KittyClipboardStatus::ebusy; break;
        case ClipboardReadStatus::failed: status = KittyClipboardStatus::eio; break;
        case ClipboardReadStatus::data: status = KittyClipboardStatus::data; break;
        default: break;
    }
    if (status != KittyClipboardStatus::data) {
        sendReply(handler, statusReply(KittyClipboardType::read, status, f.id.view(), f.bel));
        return;
    }
    const std::string_view password = f.honouredPassword();
    // The grant is recorded before the check for a write callback below, so it is kept even when
    // no reply can be sent. A failure to record is logged and the data is still sent.
    if (reply.remember && !password.empty()) {
        if (Status s = handler.clipboardGrants.record(password, ClipboardRight::read, false); !s) {
            logMessage(LogLevel::warning, LogScope::streamTerminal,
                       "error recording clipboard grant err=error.", errorName(s.error()));
        }
    }
    if (!handler.host.writePty.installed()) return;
    // Items come out in the order the program asked for, not the host's. With text/plain and
    // image/png wanted and the host offering text/html and image/png, count ends at 1 and holds
    // image/png. The inner loop stops at the first match, so each wanted type adds at most one
    // item and the array, as long as the wanted list can be, cannot overflow.
    std::array<ClipboardItem, maxWantedTypes> matched;
    size_t count = 0;
    for (std::string_view type : read.wanted) {
        for (const ClipboardItem& item : reply.items) {
            if (item.mimeType == type) {
                matched[count++] = item;
                break;
            }
        }
    }
    KittyClipboardReadData data;
    data.id = f.id.view();
    if (!password.empty()) data.password = password;
    data.locPrimary = f.primary;
    data.listRequested = read.list;
    data.terminatedByBel = f.bel;
    data.offeredTypes = reply.offeredMimeTypes;
    data.items = std::span<const ClipboardItem>(matched.data(), count);
    ReplyBuffer<replyStackBytes> out(&handler.terminal().allocator());
    writeKittyClipboardReadData(data, out);
    // Nothing of the failed reply has been sent at this point, so a short EIO status built in a
    // fresh buffer can take its place.
    if (!out.status().ok()) {
        logMessage(LogLevel::warning, LogScope::streamTerminal,
                   "error replying to clipboard read err=error.", errorName(out.status().error()));
        sendReply(handler, statusReply(KittyClipboardType::read, KittyClipboardStatus::eio,
                                       f.id.view(), f.bel));
        return;
    }
    handler.host.writePty(out.view());
}

// Decodes the list of wanted types, asks the host, and refuses the read if the host did not
// answer. A pending write is left untouched, so a read may come between the parts of a write.
void handleRead(TerminalStreamHandler& handler, const Fields& f,
                std::optional<std::string_view> payload) noexcept {
    ByteList text(handler.terminal().allocator());
    const FieldDecode d = decodePaddedBase64(payload.value_or(std::string_view()), text);
    if (d == FieldDecode::outOfMemory) return logOutOfMemory();
    if (d != FieldDecode::ok || !validateUtf8(text.view())) return;
    if (!handler.host.clipboardRead) {
        return sendReply(handler, statusReply(KittyClipboardType::read, KittyClipboardStatus::eperm,
                                              f.id.view(), f.bel));
    }
    // These are views of the words in the decoded text, not copies, so text has to stay alive
    // until the host slot has returned.
    std::array<std::string_view, maxWantedTypes> wanted;
    size_t count = 0;
    bool list = false;
    forEachWord(text.view(), [&](std::string_view word) {
        // The dot is tested before the room in the array, so it is recognised even when four types
        // are already stored. A payload of "text/plain . image/png" gives list true and two wanted
        // types; a fifth type is dropped silently.
        if (word == ".") {
            list = true;
        } else if (count < maxWantedTypes) {
            wanted[count++] = word;
        }
        return true;
    });
    const std::string_view password = f.honouredPassword();
    ClipboardReadRequest request;
    request.clipboard = f.primary ? ClipboardKind::primary : ClipboardKind::standard;
    request.mimeTypes = std::span<const std::string_view>(wanted.data(), count);
    request.list = list;
    request.name = f.name.view();
    request.passwordGiven = !password.empty();
    // The lookup is skipped for an empty password. The host is asked whether or not a grant was
    // found; granted only tells it the outcome.
    request.granted =
        !password.empty() && handler.clipboardGrants.take(password, ClipboardRight::read);
    ReadContext read{&handler, &f, request.mimeTypes, list};
    // This function is noexcept, so an exception from building the std::function or from the
    // host's slot would end the process if it left here. If it is thrown before an answer, the
    // check below still sends EPERM; if after, the reply has already gone out and no second one
    // follows.
    try {
        const ClipboardReadCompletion completion = [&read](const ClipboardReadReply& reply) {
            completeRead(read, reply);
        };
        handler.host.clipboardRead(request, completion);
    } catch (...) {
        logOutOfMemory();
    }
    if (!read.replied) {
        sendReply(handler, statusReply(KittyClipboardType::read, KittyClipboardStatus::eperm,
                                       f.id.view(), f.bel));
    }
}

// The default covers a denied write and any value outside the enumeration, so an unknown answer
// counts as a refusal.
KittyClipboardStatus statusOfWrite(const ClipboardWriteReply& reply) noexcept {
    switch (reply.status) {
        case ClipboardWriteStatus::done: return KittyClipboardStatus::done;
        case ClipboardWriteStatus::unsupported: return KittyClipboardStatus::enosys;
        case ClipboardWriteStatus::busy: return KittyClipboardStatus::ebusy;
        case ClipboardWriteStatus::invalid: return KittyClipboardStatus::einval;
        case ClipboardWriteStatus::failed: return KittyClipboardStatus::eio;
        default: return KittyClipboardStatus::eperm;
    }
}

}  // namespace

// Can be called with no write pending, and clearing the pointer makes a second call harmless. The
// object was made by placement new in the allocator's memory, so it is destroyed by hand and given
// back with the same size and alignment it was allocated with.
void TerminalStreamHandler::discardPendingClipboardWrite() noexcept {
    if (pendingClipboardWrite_ == nullptr) return;
    pendingClipboardWrite_->~PendingClipboardWrite();
    terminal_->allocator().deallocate(pendingClipboardWrite_, sizeof(PendingClipboardWrite),
                                      alignof(PendingClipboardWrite));
    pendingClipboardWrite_ = nullptr;
}

// Needs a pending write, since the id is read from it without a null check. The reply goes first
// because the id is a view into the object that the discard destroys. The terminator is that of
// the command being handled, not of the one that started the write.
void TerminalStreamHandler::replyPendingWriteAndDiscard(uint8_t status, bool bel) noexcept {
    sendReply(*this, statusReply(KittyClipboardType::write,
                                 static_cast<KittyClipboardStatus>(status),
                                 pendingClipboardWrite_->id.view(), bel));
    discardPendingClipboardWrite();
}

void TerminalStreamHandler::kittyClipboard(const osc::KittyClipboardProtocol& command) noexcept {
    const std::optional<KittyClipboardMetadata> metadata =
        parseKittyClipboardMetadata(command.metadata);
    if (!metadata) return;
    Allocator& allocator = terminal_->allocator();
    Fields f(allocator);
    f.bel = command.terminatedByBel;
    const KittyClipboardType type = metadata->type;
    // Data and alias parts belong to a write already begun, so a bad field in one of them ends
    // that write with EINVAL. A bad field in a read or in a new write start returns without a
    // reply and leaves a pending write as it was.
    const bool writePart = type == KittyClipboardType::wdata || type == KittyClipboardType::walias;
    switch (decodeFields(*metadata, f)) {
        case FieldDecode::outOfMemory: return logOutOfMemory();
        case FieldDecode::invalid:
            if (pendingClipboardWrite_ != nullptr && writePart) {
                replyPendingWriteAndDiscard(static_cast<uint8_t>(KittyClipboardStatus::einval),
                                            f.bel);
            }
            return;
        case FieldDecode::ok: break;
    }
    if (type == KittyClipboardType::read) return handleRead(*this, f, command.payload);
    if (type == KittyClipboardType::write) {
        // A new start replaces an unfinished write, which is dropped without a reply of its own.
        // This comes before the slot check, so the old write is gone even when the new one is
        // refused with ENOSYS.
        discardPendingClipboardWrite();
        if (!host.clipboardWrite) {
            return sendReply(*this, statusReply(KittyClipboardType::write,
                                                KittyClipboardStatus::enosys, f.id.view(), f.bel));
        }
        void* memory = allocator.allocate(sizeof(PendingClipboardWrite),
                                          alignof(PendingClipboardWrite));
        if (memory == nullptr) return logOutOfMemory();
        pendingClipboardWrite_ = new (memory) PendingClipboardWrite(
            allocator, f.primary ? ClipboardKind::primary : ClipboardKind::standard,
            kittyClipboardLimit);
        PendingClipboardWrite& w = *pendingClipboardWrite_;
        // The fields die with this call while the write goes on, so they are copied into it. If a
        // copy fails the write is dropped, and its later parts then find nothing pending and are
        // ignored.
        if (!w.id.append(f.id.view()) || !w.password.append(f.password.view()) ||
            !w.name.append(f.name.view())) {
            discardPendingClipboardWrite();
            logOutOfMemory();
        }
        return;
    }
    if (pendingClipboardWrite_ == nullptr) return;
    PendingClipboardWrite& w = *pendingClipboardWrite_;
    // Destroys the object w refers to, so every use returns at once and nothing may touch w, or
    // views into it, afterwards.
    const auto endWith = [&](KittyClipboardStatus status) {
        replyPendingWriteAndDiscard(static_cast<uint8_t>(status), f.bel);
    };
    if (type == KittyClipboardType::walias) {
        // The MIME type is the one the aliases stand for, and the payload lists the alias names,
        // so an alias command without a type has no target and ends the write.
        if (f.mime.size() == 0) return endWith(KittyClipboardStatus::einval);
        ByteList text(allocator);
        const FieldDecode d = decodePaddedBase64(command.payload.value_or(""), text);
        if (d == FieldDecode::outOfMemory) {
            logOutOfMemory();
            return endWith(KittyClipboardStatus::eio);
        }
        if (d != FieldDecode::ok || !validateUtf8(text.view())) {
            return endWith(KittyClipboardStatus::einval);
        }
        forEachWord(text.view(), [&](std::string_view alias) {
            // Running out of room for aliases does not end the write: those already added stay,
            // and later data parts are still accepted.
            if (w.addAlias(alias, f.mime.view())) return true;
            logMessage(LogLevel::warning, LogScope::kittyClipboard,
                       "clipboard write has too many aliases, ignoring");
            return false;
        });
        return;
    }
    // A type marks a chunk of data; an empty type marks the end of the write. The payload is
    // passed on still encoded. Too many types costs just this chunk and leaves the write open,
    // whereas the other failures end it with a status.
    if (f.mime.size() != 0) {
        switch (w.addChunk(f.mime.view(), command.payload.value_or(""))) {
            case PendingClipboardWrite::ChunkResult::ok: return;
            case PendingClipboardWrite::ChunkResult::tooManyTypes:
                logMessage(LogLevel::warning, LogScope::kittyClipboard,
                           "clipboard write has too many MIME types, ignoring mime=",
                           f.mime.view());
                return;
            case PendingClipboardWrite::ChunkResult::invalid:
                return endWith(KittyClipboardStatus::einval);
            case PendingClipboardWrite::ChunkResult::tooBig:
                return endWith(KittyClipboardStatus::efbig);
            case PendingClipboardWrite::ChunkResult::outOfMemory:
                logOutOfMemory();
                return endWith(KittyClipboardStatus::eio);
        }
        return;
    }
    // The end of the write.
    const std::optional<std::span<const ClipboardItem>> items = w.finish();
    if (!items) return endWith(KittyClipboardStatus::einval);
    // The slot was checked at the start, but the parts arrive in separate calls and it may have
    // been emptied since. Calling an empty std::function would throw and be answered below as
    // EPERM instead of ENOSYS.
    if (!host.clipboardWrite) return endWith(KittyClipboardStatus::enosys);
    const std::string_view password = w.name.size() == 0 ? std::string_view() : w.password.view();
    ClipboardWriteRequest request;
    request.clipboard = w.kind();
    request.items = *items;
    request.name = w.name.view();
    request.passwordGiven = !password.empty();
    request.granted = !password.empty() && clipboardGrants.take(password, ClipboardRight::write);
    // Holds the status and also marks that an answer came. Unlike a read, the completion sends
    // nothing itself: the reply waits for the endWith at the bottom, because that destroys the
    // name and password the host and the completion are still using.
    std::optional<KittyClipboardStatus> answered;
    try {
        const ClipboardWriteCompletion completion = [&](const ClipboardWriteReply& reply) {
            if (answered) {
                logMessage(LogLevel::warning, LogScope::streamTerminal,
                           "clipboard write replied more than once, ignoring");
                return;
            }
            answered = statusOfWrite(reply);
            // The grant is remembered just for a write the host reports as done. A failure to
            // record it is logged and does not change the status sent.
            if (*answered == KittyClipboardStatus::done && reply.remember && !password.empty()) {
                if (Status s = clipboardGrants.record(password, ClipboardRight::write, false); !s) {
                    logMessage(LogLevel::warning, LogScope::streamTerminal,
                               "error recording clipboard grant err=error.", errorName(s.error()));
                }
            }
        };
        host.clipboardWrite(request, completion);
    } catch (...) {
        logOutOfMemory();
    }
    // Reached whether the host answered, stayed silent or threw; without an answer the program
    // gets EPERM. An answer given before an exception is kept.
    endWith(answered.value_or(KittyClipboardStatus::eperm));
}

}  // namespace zaririrovi
