#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apc/ApcPayload.h"
#include "base/CoreError.h"

namespace zaririrovi {

// The control keys of one kitty graphics command: a 32-bit slot per key letter (a-z at 0-25,
// A-Z at 26-51) and a mask of the slots given. A repeated key keeps its last value.
struct KittyKeys {
    uint32_t values[52] = {};
    uint64_t given = 0;

    static constexpr int indexOf(char key) noexcept {
        if (key >= 'a' && key <= 'z') return key - 'a';
        if (key >= 'A' && key <= 'Z') return key - 'A' + 26;
        return -1;
    }
    bool has(char key) const noexcept { return (given >> indexOf(key) & 1) != 0; }
    // 0 for a key not given.
    uint32_t get(char key) const noexcept { return has(key) ? values[indexOf(key)] : 0; }
    int32_t getSigned(char key) const noexcept { return static_cast<int32_t>(get(key)); }
    void set(char key, uint32_t value) noexcept {
        values[indexOf(key)] = value;
        given |= uint64_t{1} << indexOf(key);
    }
};

// The per-byte parser of a kitty graphics APC after its leading 'G': control pairs key=value
// separated by ',', then ';' and the payload. A rejected key or over-long value skips every
// later pair up to ';'. Values are one non-digit character (stored as its code) or decimal
// numbers, signed for H, V and z. Failures: InvalidCharacter, Overflow (a value), OutOfMemory
// (the payload passed its limit or could not grow).
class KittyControlParser final {
public:
    enum class State : uint8_t { key = 0, ignoreKey = 1, value = 2, ignoreValue = 3, data = 4 };
    static constexpr size_t bufferCapacity = 11;

    void reset(Allocator& allocator, uint64_t payloadLimit) noexcept;

    Status feed(uint8_t byte) noexcept;
    // Feeds a run: byte by byte until the payload starts, then the rest in one append.
    Status feedRun(std::string_view bytes) noexcept;
    // At the end of the string: InvalidFormat when it was cut off inside a key; a pending value
    // is finished.
    Status finish() noexcept;

    State state() const noexcept { return state_; }
    const KittyKeys& keys() const noexcept { return keys_; }
    ApcPayload& payload() noexcept { return payload_; }

    // The value rule on its own: one non-digit byte, or a decimal of the key's signedness.
    static Status parseValue(std::string_view text, bool isSigned, uint32_t& out) noexcept;

private:
    Status finishPair(State next) noexcept;

    KittyKeys keys_;
    ApcPayload payload_;
    char buffer_[bufferCapacity] = {};
    uint8_t length_ = 0;
    char key_ = 0;
    State state_ = State::key;
};

}  // namespace zaririrovi
