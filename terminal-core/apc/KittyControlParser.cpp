/*
 * Splits a kitty graphics command into key slots and a payload one byte at a time, so the input
 * may be cut anywhere between calls. feed runs the state machine; buffer_ holds the key text first
 * and then the value text, so length_ has to be back at 0 whenever the state moves between them.
 * finishPair converts a collected value and stores it in keys_, while bytes after the first ';' go
 * to payload_. Call reset before the first byte and finish after the last, since a value at the
 * very end has no separator to close it.
 */
#include "apc/KittyControlParser.h"

#include "apc/ApcNumber.h"

namespace zaririrovi {

namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool isSignedKey(char key) noexcept { return key == 'H' || key == 'V' || key == 'z'; }

}  // namespace

void KittyControlParser::reset(Allocator& allocator, uint64_t payloadLimit) noexcept {
    keys_ = KittyKeys{};
    payload_.reset(allocator, payloadLimit);
    length_ = 0;
    key_ = 0;
    state_ = State::key;
}

Status KittyControlParser::parseValue(std::string_view text, bool isSigned,
                                      uint32_t& out) noexcept {
    // A lone non-digit is kept as its character code, so a=T stores 84, while a=5 goes on to the
    // number path and stores 5.
    if (text.size() == 1 && !isDigit(text[0])) {
        out = static_cast<uint8_t>(text[0]);
        return Status::success();
    }
    if (!isSigned) {
        uint64_t value = 0;
        Status status = ApcInteger::parseUnsigned(text, 10, 0xFFFFFFFFull, value);
        out = static_cast<uint32_t>(value);
        return status;
    }
    ApcInteger value;
    // The limit is one above the largest positive value so that -2147483648 can pass; the next
    // test then refuses 2147483648 without a sign.
    if (Status status = ApcInteger::parse(text, 10, 0x80000000ull, value); !status) {
        return status;
    }
    if (!value.negative && value.magnitude > 0x7FFFFFFFull) {
        return CoreError::overflow;
    }
    // Negated in 64 bits, where the magnitude 2147483648 fits. The slot keeps the two's complement
    // bits: -5 is stored as 0xFFFFFFFB and getSigned turns it back.
    const int64_t signedValue =
        value.negative ? -static_cast<int64_t>(value.magnitude) : static_cast<int64_t>(value.magnitude);
    out = static_cast<uint32_t>(static_cast<int32_t>(signedValue));
    return Status::success();
}

Status KittyControlParser::finishPair(State next) noexcept {
    // State and length move on before the result is known, so a failed value leaves no old text
    // behind.
    state_ = next;
    uint32_t value = 0;
    const Status status =
        parseValue(std::string_view(buffer_, length_), isSignedKey(key_), value);
    length_ = 0;
    if (!status) {
        return status;
    }
    // A key that is no letter has no slot, and set would index with -1. Its value has still been
    // parsed, so a malformed one fails all the same.
    if (KittyKeys::indexOf(key_) >= 0) {
        keys_.set(key_, value);
    }
    return Status::success();
}

Status KittyControlParser::feed(uint8_t byte) noexcept {
    const char c = static_cast<char>(byte);
    switch (state_) {
        case State::key:
            if (c == ';') {
                state_ = State::data;
            } else if (c == '=') {
                // Only a key of exactly one character is taken; both "=5" and "ab=5" lead to
                // ignoreValue.
                if (length_ == 1) {
                    key_ = buffer_[0];
                    state_ = State::value;
                } else {
                    state_ = State::ignoreValue;
                }
                length_ = 0;
            } else if (length_ == bufferCapacity) {
                length_ = 0;
                state_ = State::ignoreKey;
            } else {
                buffer_[length_++] = c;
            }
            return Status::success();
        case State::ignoreKey:
            if (c == '=') state_ = State::ignoreValue;
            return Status::success();
        case State::value:
            if (c == ',') return finishPair(State::key);
            if (c == ';') return finishPair(State::data);
            // Eleven characters hold the longest signed value, -2147483648; a twelfth drops the
            // pair without an error.
            if (length_ == bufferCapacity) {
                length_ = 0;
                state_ = State::ignoreValue;
            } else {
                buffer_[length_++] = c;
            }
            return Status::success();
        case State::ignoreValue:
            if (c == ',') state_ = State::ignoreKey;
            if (c == ';') state_ = State::data;
            return Status::success();
        case State::data: return payload_.append(byte);
    }
    return Status::success();
}

Status KittyControlParser::feedRun(std::string_view bytes) noexcept {
    size_t i = 0;
    // The ';' is consumed by feed itself: for "a=T;QUJD" the loop takes four bytes and "QUJD" is
    // appended whole.
    while (i < bytes.size() && state_ != State::data) {
        if (Status status = feed(static_cast<uint8_t>(bytes[i++])); !status) {
            return status;
        }
    }
    return payload_.append(bytes.substr(i));
}

Status KittyControlParser::finish() noexcept {
    switch (state_) {
        case State::key:
        case State::ignoreKey: return CoreError::invalidFormat;
        // "a=T" without a ';' is a complete command with an empty payload.
        case State::value: return finishPair(State::data);
        case State::ignoreValue:
        case State::data: return Status::success();
    }
    return Status::success();
}

}  // namespace zaririrovi
