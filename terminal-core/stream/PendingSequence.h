#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "base/ReplyBuffer.h"

namespace zaririrovi {

// The raw bytes of the control sequence or UTF-8 character a write left unfinished, kept so
// that a snapshot can carry them and a restored terminal continue where the saved one stopped.
// Capture is off while the maximum is 0. When the bytes do not fit (over the maximum, or the
// buffer cannot grow) the overflow flag is set and the record is unusable until a later write
// ends with nothing pending or with bytes that fit.
class PendingSequence final {
public:
    static constexpr size_t initialWindow = 4096;

    explicit PendingSequence(Allocator& allocator) noexcept : allocator_(&allocator) {}
    ~PendingSequence() { release(); }
    PendingSequence(const PendingSequence&) = delete;
    PendingSequence& operator=(const PendingSequence&) = delete;

    // 0 switches capture off and empties the record. A non-zero maximum while capture is off
    // switches it on (overflowed at once when the stream is not at rest, since the bytes that
    // led there were not recorded); while on it only replaces the maximum, emptying a longer
    // record with the overflow flag.
    void setMaximum(uint64_t maximum, bool streamAtRest) noexcept;

    // After a write: what the stream's state says is pending. `inSequence`: the parser is not in
    // ground; `inCharacter`: the UTF-8 decoder is inside a character.
    void record(std::string_view written, bool inSequence, bool inCharacter) noexcept;

    bool enabled() const noexcept { return enabled_; }
    bool overflow() const noexcept { return overflow_; }
    uint64_t maximum() const noexcept { return maximum_; }
    size_t capacity() const noexcept { return capacity_; }
    std::string_view bytes() const noexcept { return {data_, length_}; }

    // The canonical form: the 7-bit introducer from the last 8-bit one on, without the bytes
    // that took effect without changing the state. ContinuationDisabled when capture is off,
    // ContinuationUnavailable after an overflow, else the writer's status.
    Status writeCanonical(ReplyBuilder& out) const noexcept;

private:
    void replace(std::string_view bytes) noexcept;
    void append(std::string_view bytes) noexcept;
    bool reserve(size_t needed) noexcept;
    void fail() noexcept {
        overflow_ = true;
        length_ = 0;
    }
    void release() noexcept;

    Allocator* allocator_;
    uint64_t maximum_ = 0;
    char* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
    bool overflow_ = false;
    bool enabled_ = false;
};

// The canonical form of any pending bytes (see PendingSequence::writeCanonical).
Status writeCanonicalPending(std::string_view pending, ReplyBuilder& out) noexcept;

}  // namespace zaririrovi
