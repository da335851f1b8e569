#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "osc/OscCollected.h"

namespace zaririrovi {

// Collects the body of an operating-system command between its introducer and its terminator.
// While the command number is read it walks a prefix trie of the numbers the terminal knows;
// after the number's ';' it collects the payload into a buffer whose kind and limit depend on the
// number. Unknown numbers are collected whole (number included) only while the unknown-payload
// limit is non-zero. Not copyable: the active writer may point into the object itself.
class OscParser final {
public:
    // Trie states; the numeric values and the names (stateName) are fixed.
    enum class State : uint8_t {
        start, invalid, unknown, unknownTruncated,
        n0, n1, n2, n3, n4, n5, n6, n7, n8, n9,
        n30, n300, n3008,
        n10, n11, n12, n13, n14, n15, n16, n17, n18, n19,
        n21, n22, n52, n55, n66, n72, n75, n750, n7501, n77, n99,
        n104, n105,
        n110, n111, n112, n113, n114, n115, n116, n117, n118, n119,
        n133, n552, n777, n1337, n5522,
    };
    static constexpr size_t stateCount = 55;

    static constexpr size_t inlineCapacity = 2048;
    static constexpr uint64_t defaultAllocatedPayloadLimit = 8'388'608;

    explicit OscParser(Allocator* allocator = nullptr,
                       uint64_t allocatedPayloadLimit = defaultAllocatedPayloadLimit,
                       uint64_t unknownPayloadLimit = 0);
    ~OscParser();
    OscParser(const OscParser&) = delete;
    OscParser& operator=(const OscParser&) = delete;

    // Starts a new string: releases the previous payload and returns to "start".
    void reset();
    // One byte of the body.
    void next(uint8_t byte);
    // Takes the leading run of bytes of 0x20 and above (never a byte below 0x20) and returns its
    // length.
    size_t feedSlice(const uint8_t* bytes, size_t length);
    // Appends to the active writer: success when all was stored, OutOfSpace when cut at the
    // maximum, OutOfMemory when the buffer could not grow.
    Status appendPayload(const uint8_t* bytes, size_t length);
    // The string ended with `terminator`: what was collected, for OscCommandParser::end, or null
    // for CAN / SUB and for strings that never got a number or became invalid. Its payload is
    // the parser's buffer, lent until the next `reset`; growable when it was allocated, so a
    // command parser can put a NUL after it.
    OscCollected* end(std::optional<uint8_t> terminator);

    State state() const { return state_; }
    bool collecting() const { return collecting_; }
    bool allocatedWriter() const { return allocated_; }
    uint64_t maximumPayload() const { return maximum_; }
    std::span<const uint8_t> payload() const { return {buffer_, length_}; }
    bool hasAllocator() const { return allocator_ != nullptr; }

    uint64_t allocatedPayloadLimit() const { return allocatedLimit_; }
    uint64_t unknownPayloadLimit() const { return unknownLimit_; }
    void setAllocatedPayloadLimit(uint64_t limit) { allocatedLimit_ = limit; }
    void setUnknownPayloadLimit(uint64_t limit) { unknownLimit_ = limit; }

    static std::string_view stateName(State state);

private:
    void advance(uint8_t byte);
    void unrecognised(uint8_t byte);
    void appendByte(uint8_t byte);
    void overflow();
    void releaseBuffer();
    void useFixedWriter(uint64_t maximum);
    bool useAllocatingWriter(size_t capacity);
    bool growTo(size_t capacity);
    static bool growPayload(void* parser, OscPayload& payload, size_t size);

    Allocator* allocator_;
    uint64_t allocatedLimit_;
    uint64_t unknownLimit_;
    uint8_t* buffer_ = nullptr;
    size_t capacity_ = 0;
    size_t length_ = 0;
    bool allocated_ = false;
    uint64_t maximum_ = 0;
    bool collecting_ = false;
    OscCollected collected_;
    State state_ = State::start;
    uint8_t inline_[inlineCapacity];
};

}  // namespace zaririrovi
