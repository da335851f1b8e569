/*
 * Collects the bytes of a device control string and answers the request when the string ends. hook
 * picks the kind, put stores bytes according to that kind, and unhook replies and returns to kind
 * none. An XTGETTCAP request grows in an allocated block, while a DECRQSS request fits in a small
 * member array. A failure while collecting turns the kind to ignore, so the rest of the string is
 * swallowed and gets no answer.
 */
#include "stream/DcsState.h"

#include <cstring>

#include "base/CoreLog.h"
#include "reply/XtgettcapRequest.h"

namespace zaririrovi {
namespace {

void appendList(LogWriter& log, std::span<const uint8_t> values) noexcept {
    log << "{ ";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) log << ", ";
        // The cast gives the writer a plain integer, since uint8_t is a character type on common
        // platforms.
        log << static_cast<unsigned>(values[i]);
    }
    log << " }";
}

void appendList(LogWriter& log, std::span<const uint16_t> values) noexcept {
    log << "{ ";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) log << ", ";
        log << static_cast<unsigned>(values[i]);
    }
    log << " }";
}

void logUnknownHook(const Parser::Dcs& dcs) noexcept {
    logFormatted(LogLevel::info, LogScope::terminalDcs, [&](LogWriter& log) {
        log << "unknown DCS hook: .{ .intermediates = ";
        appendList(log, dcs.intermediates);
        log << ", .params = ";
        appendList(log, dcs.params);
        log << ", .final = " << static_cast<unsigned>(dcs.final) << " }";
    });
}

}  // namespace

// The block goes back with capacity_, the size it was allocated with, not length_, so both it and
// allocator_ are reset after the call. Calling this with no block held does no harm.
void DcsState::releaseList() noexcept {
    if (bytes_ != nullptr) allocator_->deallocateArray(bytes_, capacity_);
    bytes_ = nullptr;
    allocator_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

void DcsState::hook(const Parser::Dcs& dcs, Allocator& allocator) noexcept {
    // The parser always unhooks a string before another can start; a list still held here
    // would only leak.
    releaseList();
    requestCount_ = 0;
    requestTooLong_ = false;
    // Set before the kind is decided, so an unknown string and a failed allocation both end up
    // ignored.
    kind_ = Kind::ignore;
    if (dcs.intermediates.size() == 1 && dcs.final == 'q') {
        if (dcs.intermediates[0] == '$') {
            kind_ = Kind::decrqss;
            return;
        }
        if (dcs.intermediates[0] == '+') {
            bytes_ = allocator.allocateArray<uint8_t>(initialCapacity);
            if (bytes_ == nullptr) {
                logMessage(
                    LogLevel::info, LogScope::terminalDcs,
                    "error initializing DCS hook, will ignore hook err=", CoreError::outOfMemory);
                return;
            }
            allocator_ = &allocator;
            capacity_ = initialCapacity;
            kind_ = Kind::xtgettcap;
            return;
        }
    }
    logUnknownHook(dcs);
}

Status DcsState::grow() noexcept {
    size_t capacity = capacity_ * 2;
    // put calls this when length_ equals capacity_ and is below limit_, so the capped size still
    // gains at least one byte. With a limit of 200, the block goes from 128 to 200 instead of 256.
    if (capacity > limit_) capacity = static_cast<size_t>(limit_);
    if (capacity <= capacity_) capacity = capacity_ + 1;
    uint8_t* grown = allocator_->allocateArray<uint8_t>(capacity);
    if (grown == nullptr) return CoreError::outOfMemory;
    // The old block stays in place until the copy is done, so a failed allocation above leaves the
    // collected bytes intact for fail to release.
    std::memcpy(grown, bytes_, length_);
    allocator_->deallocateArray(bytes_, capacity_);
    bytes_ = grown;
    capacity_ = capacity;
    return Status::success();
}

void DcsState::fail(CoreError error) noexcept {
    logMessage(LogLevel::info, LogScope::terminalDcs,
               "error putting byte into DCS handler err=", error);
    releaseList();
    requestCount_ = 0;
    // Later puts return at once, so one string logs this error no more than once.
    kind_ = Kind::ignore;
}

void DcsState::put(uint8_t byte) noexcept {
    switch (kind_) {
        case Kind::none:
        case Kind::ignore:
            return;
        case Kind::decrqss:
            if (requestCount_ >= maxDecrqssBytes) {
                // A third byte sets the flag and is dropped; the two stored bytes stay, and unhook
                // uses the flag to discard them.
                requestTooLong_ = true;
                return;
            }
            request_[requestCount_++] = byte;
            return;
        case Kind::xtgettcap:
            // Tested before growing, so a request of exactly limit_ bytes is accepted and the next
            // byte makes it fail. The limit holds even when it is smaller than the first block.
            if (length_ >= limit_) {
                fail(CoreError::outOfMemory);
                return;
            }
            if (length_ == capacity_) {
                if (Status grown = grow(); !grown.ok()) {
                    fail(grown.error());
                    return;
                }
            }
            bytes_[length_++] = byte;
            return;
    }
}

void DcsState::unhook(DcsEnd end, const ReplySink& reply, std::string_view terminalName,
                      const DecrqssSettings& settings) noexcept {
    const Kind kind = kind_;
    kind_ = Kind::none;
    if (end == DcsEnd::cancelled) {
        releaseList();
        requestCount_ = 0;
        return;
    }
    if (kind == Kind::xtgettcap) {
        answerXtgettcap(std::span<uint8_t>(bytes_, length_), terminalName, reply);
        // Released after the answer because the span passed above points into this block.
        releaseList();
    } else if (kind == Kind::decrqss) {
        // A request longer than any setting's name gets the failure answer, not silence.
        const std::string_view request =
            requestTooLong_ ? std::string_view()
                            : std::string_view(reinterpret_cast<const char*>(request_),
                                               requestCount_);
        requestCount_ = 0;
        requestTooLong_ = false;
        ReplyBuffer<256> answer;
        formatDecrqssReply(answer, request, settings);
        if (answer.status().ok()) reply(answer.view());
    }
}

// The view points into this object's storage: for XTGETTCAP, a put that grows the block, a new
// hook or the unhook invalidates it. An overlong DECRQSS request still shows its first two bytes
// here.
std::string_view DcsState::collected() const noexcept {
    if (kind_ == Kind::xtgettcap) return {reinterpret_cast<const char*>(bytes_), length_};
    if (kind_ == Kind::decrqss) return {reinterpret_cast<const char*>(request_), requestCount_};
    return {};
}

}  // namespace zaririrovi
