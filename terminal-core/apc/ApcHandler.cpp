/*
 * Sorts the bytes of an APC string by its first few and passes the rest to the matching collector.
 * start() must come first, since it sets the allocator and the identify state; feed() and
 * feedSlice() both lead to feedRun(), which identifies byte by byte and then hands over the
 * remainder in one piece. Kitty bytes go to the control parser, while glyph and captured bytes
 * share one payload buffer. Once the kind is ignore, further bytes are dropped until the next
 * start().
 */
#include "apc/ApcHandler.h"

#include <algorithm>

#include "base/CoreLog.h"
#include "parser/SimdScan.h"

namespace zaririrovi {

namespace {

// As long as identifier_, so identify() can index it with any count of held bytes.
constexpr std::string_view glyphIdentifier = "25a1";

}  // namespace

void ApcHandler::setKittyPayloadLimit(const uint64_t* limit) noexcept {
    // The bit in limitsSet_, not the value, tells whether a limit was given, so an explicit 0
    // stays 0 instead of turning into the default.
    kittyLimit_ = limit != nullptr ? *limit : 0;
    limitsSet_ = limit != nullptr ? (limitsSet_ | 1u) : (limitsSet_ & ~1u);
}

void ApcHandler::setGlyphPayloadLimit(const uint64_t* limit) noexcept {
    glyphLimit_ = limit != nullptr ? *limit : 0;
    limitsSet_ = limit != nullptr ? (limitsSet_ | 2u) : (limitsSet_ & ~2u);
}

uint64_t ApcHandler::kittyPayloadLimit() const noexcept {
    return (limitsSet_ & 1u) != 0 ? kittyLimit_ : defaultKittyPayloadLimit;
}

uint64_t ApcHandler::glyphPayloadLimit() const noexcept {
    return (limitsSet_ & 2u) != 0 ? glyphLimit_ : defaultGlyphPayloadLimit;
}

void ApcHandler::setGlyphEnabled(bool on) noexcept {
    enabled_ = on ? (enabled_ | glyphEnabledBit) : (enabled_ & ~glyphEnabledBit);
}

// Ends the string only: limits and enabled bits survive for the next one.
void ApcHandler::clear() noexcept {
    kitty_.payload().release();
    collected_.release();
    kind_ = ApcKind::inactive;
    identifierLength_ = 0;
    truncated_ = false;
}

void ApcHandler::start(Allocator& allocator) noexcept {
    clear();
    allocator_ = &allocator;
    kind_ = ApcKind::identify;
}

// Bytes held during identification belong to the foreign string, so they are captured first, then
// the byte that settled the matter. For "25x" the capture begins with "25" and then "x".
void ApcHandler::startCapture(uint8_t extra) noexcept {
    if (captureLimit_ == 0) {
        kind_ = ApcKind::ignore;
        return;
    }
    kind_ = ApcKind::capture;
    collected_.reset(*allocator_, captureLimit_);
    truncated_ = false;
    capture(std::string_view(identifier_, identifierLength_));
    const char c = static_cast<char>(extra);
    capture(std::string_view(&c, 1));
}

// Keeps the prefix that fits and notes the loss in truncated_. With a limit of 10 and 8 bytes
// stored, a run of 5 adds 2.
void ApcHandler::capture(std::string_view bytes) noexcept {
    const uint64_t room = collected_.limit() - collected_.size();
    const size_t fits = static_cast<size_t>(std::min<uint64_t>(room, bytes.size()));
    if (fits < bytes.size()) {
        truncated_ = true;
    }
    if (fits != 0 && !collected_.append(bytes.substr(0, fits))) {
        truncated_ = true;
    }
}

void ApcHandler::identify(uint8_t byte) noexcept {
    // Only the very first byte can select kitty; a later 'G' is part of an identifier.
    if (identifierLength_ == 0 && byte == 'G') {
        if (!kittyEnabled()) {
            kind_ = ApcKind::ignore;
            return;
        }
        kind_ = ApcKind::kitty;
        kitty_.reset(*allocator_, kittyPayloadLimit());
        return;
    }
    const std::string_view held(identifier_, identifierLength_);
    // A semicolon ends the identifier. It is dropped after the glyph identifier but kept in a
    // foreign capture.
    if (byte == ';') {
        if (held == glyphIdentifier) {
            if (glyphEnabled()) {
                kind_ = ApcKind::glyph;
                collected_.reset(*allocator_, glyphPayloadLimit());
            } else {
                kind_ = ApcKind::ignore;
            }
            return;
        }
        startCapture(byte);
        return;
    }
    // Four bytes are held and no semicolon followed, so "25a12" is foreign even though it begins
    // like a glyph command.
    if (identifierLength_ == sizeof identifier_) {
        startCapture(byte);
        return;
    }
    identifier_[identifierLength_] = static_cast<char>(byte);
    identifierLength_ += 1;
    // With capture on, the first mismatch decides at once. With capture off, bytes are held until
    // a semicolon or a full identifier leads to ignore.
    if (captureLimit_ > 0 && byte != static_cast<uint8_t>(glyphIdentifier[identifierLength_ - 1])) {
        // Already no glyph command: the identifier so far starts the capture.
        identifierLength_ -= 1;
        startCapture(byte);
    }
}

void ApcHandler::feedKitty(std::string_view bytes) noexcept {
    if (Status status = kitty_.feedRun(bytes); !status) {
        logMessage(LogLevel::warning, LogScope::terminalApc, "kitty graphics protocol error: ",
                   status.error());
        kitty_.payload().release();
        kind_ = ApcKind::ignore;
    }
}

// Unlike a capture, a glyph command that does not fit is dropped whole, not cut short.
void ApcHandler::appendGlyph(std::string_view bytes) noexcept {
    if (Status status = collected_.append(bytes); !status) {
        logMessage(LogLevel::warning, LogScope::terminalApc, "glyph protocol error: ",
                   CoreError::outOfMemory);
        collected_.release();
        kind_ = ApcKind::ignore;
    }
}

void ApcHandler::feed(uint8_t byte) noexcept {
    const char c = static_cast<char>(byte);
    feedRun(std::string_view(&c, 1));
}

void ApcHandler::feedRun(std::string_view bytes) noexcept {
    size_t i = 0;
    // The kind can change in the middle of a run; the loop then stops and the rest goes to the
    // collector just chosen.
    while (i < bytes.size() && kind_ == ApcKind::identify) {
        identify(static_cast<uint8_t>(bytes[i++]));
    }
    const std::string_view rest = bytes.substr(i);
    if (rest.empty()) {
        return;
    }
    switch (kind_) {
        case ApcKind::kitty: feedKitty(rest); return;
        case ApcKind::glyph: appendGlyph(rest); return;
        case ApcKind::capture: capture(rest); return;
        case ApcKind::inactive:
        case ApcKind::ignore:
        case ApcKind::identify: return;
    }
}

// Returns 0 when a stop byte comes first or the input is empty, leaving that byte to the caller.
size_t ApcHandler::feedSlice(const uint8_t* bytes, size_t length) noexcept {
    const size_t run = simd::findApcRunEnd(bytes, length);
    if (run != 0) {
        feedRun(std::string_view(reinterpret_cast<const char*>(bytes), run));
    }
    return run;
}

}  // namespace zaririrovi
