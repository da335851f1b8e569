/*
 * Collects an OSC body byte by byte. Digits walk the trie, and a ';' picks the writer: the inline
 * buffer or an allocated block that grows up to maximum_. A number the trie can't follow turns the
 * string into an unknown body or makes it invalid, depending on the unknown limit. end() then
 * lends the buffer out, and reset() must run before the next string, because it frees the block
 * and restores the start state.
 */
#include "parser/OscParser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/CoreLog.h"
#include "parser/SimdScan.h"

namespace zaririrovi {

namespace {

using State = OscParser::State;

// What a ';' does after a number.
enum class OnSemicolon : uint8_t {
    unrecognised,        // not a number of its own: the unrecognised-number path
    fixed,               // the inline buffer, at most 2,048 bytes
    fixedWithAllocator,  // the same, but refused without an allocator
    allocating,          // a growable buffer up to the allocated-payload limit
};

// Reads a decimal name, so "104" goes 1, 10, 104. A name with any other character, such as
// "start", gives 0, the same value as the real number "0".
constexpr uint16_t numberOf(std::string_view name) {
    uint16_t number = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return 0;
        number = static_cast<uint16_t>(number * 10 + (c - '0'));
    }
    return number;
}

struct TrieNode {
    std::string_view name;
    OnSemicolon onSemicolon;
    std::array<State, 10> next;  // by digit; `start` means no successor
    // Computed from `name`, which must stay declared before it. The rows of `trie` leave this
    // member out.
    uint16_t number = numberOf(name);  // the digits read, for the number states
};

// The start state can stand for "no successor" because no digit ever leads back to it.
constexpr State none = State::start;
constexpr std::array<State, 10> noDigits = {none, none, none, none, none,
                                            none, none, none, none, none};

constexpr std::array<State, 10> digits(std::initializer_list<std::pair<int, State>> edges) {
    std::array<State, 10> next = noDigits;
    for (auto [digit, state] : edges) next[static_cast<size_t>(digit)] = state;
    return next;
}

// Ten successors in a row: range(S::n10) sends digit 4 to n14. This holds only while the ten
// enumerators stay consecutive in State.
constexpr std::array<State, 10> range(State first) {
    std::array<State, 10> next{};
    for (size_t i = 0; i < 10; ++i) next[i] = static_cast<State>(static_cast<uint8_t>(first) + i);
    return next;
}

using O = OnSemicolon;
using S = State;

// Indexed by the state's value.
constexpr std::array<TrieNode, OscParser::stateCount> trie = {{
    {"start", O::unrecognised, range(S::n0)},
    {"invalid", O::unrecognised, noDigits},
    {"unknown", O::unrecognised, noDigits},
    {"unknown_truncated", O::unrecognised, noDigits},
    {"0", O::fixed, noDigits},
    {"1", O::fixed, range(S::n10)},
    {"2", O::fixed, digits({{1, S::n21}, {2, S::n22}})},
    {"3", O::unrecognised, digits({{0, S::n30}})},
    {"4", O::fixedWithAllocator, noDigits},
    {"5", O::fixedWithAllocator, digits({{2, S::n52}, {5, S::n55}})},
    {"6", O::unrecognised, digits({{6, S::n66}})},
    {"7", O::fixed, digits({{2, S::n72}, {5, S::n75}, {7, S::n77}})},
    {"8", O::fixed, noDigits},
    {"9", O::fixed, digits({{9, S::n99}})},
    {"30", O::unrecognised, digits({{0, S::n300}})},
    {"300", O::unrecognised, digits({{8, S::n3008}})},
    {"3008", O::fixed, noDigits},
    {"10", O::fixedWithAllocator, digits({{4, S::n104}, {5, S::n105}})},
    {"11", O::fixedWithAllocator, range(S::n110)},
    {"12", O::fixedWithAllocator, noDigits},
    {"13", O::fixedWithAllocator, digits({{3, S::n133}})},
    {"14", O::fixedWithAllocator, noDigits},
    {"15", O::fixedWithAllocator, noDigits},
    {"16", O::fixedWithAllocator, noDigits},
    {"17", O::fixedWithAllocator, noDigits},
    {"18", O::fixedWithAllocator, noDigits},
    {"19", O::fixedWithAllocator, noDigits},
    {"21", O::fixedWithAllocator, noDigits},
    {"22", O::fixed, noDigits},
    {"52", O::allocating, noDigits},
    {"55", O::unrecognised, digits({{2, S::n552}})},
    {"66", O::allocating, noDigits},
    {"72", O::allocating, noDigits},
    {"75", O::unrecognised, digits({{0, S::n750}})},
    {"750", O::unrecognised, digits({{1, S::n7501}})},
    {"7501", O::allocating, noDigits},
    {"77", O::unrecognised, digits({{7, S::n777}})},
    {"99", O::allocating, noDigits},
    {"104", O::fixedWithAllocator, noDigits},
    {"105", O::fixedWithAllocator, noDigits},
    {"110", O::fixedWithAllocator, noDigits},
    {"111", O::fixedWithAllocator, noDigits},
    {"112", O::fixedWithAllocator, noDigits},
    {"113", O::fixedWithAllocator, noDigits},
    {"114", O::fixedWithAllocator, noDigits},
    {"115", O::fixedWithAllocator, noDigits},
    {"116", O::fixedWithAllocator, noDigits},
    {"117", O::fixedWithAllocator, noDigits},
    {"118", O::fixedWithAllocator, noDigits},
    {"119", O::fixedWithAllocator, noDigits},
    {"133", O::fixed, digits({{7, S::n1337}})},
    {"552", O::unrecognised, digits({{2, S::n5522}})},
    {"777", O::fixed, noDigits},
    {"1337", O::fixed, noDigits},
    {"5522", O::allocating, noDigits},
}};

// Spot checks that the rows line up with the values of State. An enumerator added without a row at
// the same position would shift the names after it.
constexpr bool namesMatchValues() {
    return trie[static_cast<size_t>(S::n5522)].name == "5522" &&
           trie[static_cast<size_t>(S::n119)].name == "119" &&
           trie[static_cast<size_t>(S::n3008)].name == "3008" &&
           trie[static_cast<size_t>(S::n21)].name == "21" &&
           trie[static_cast<size_t>(S::n5522)].number == 5522;
}
static_assert(namesMatchValues());

const TrieNode& node(State state) { return trie[static_cast<size_t>(state)]; }

}  // namespace

std::string_view OscParser::stateName(State state) { return node(state).name; }

namespace {
// The trie node of a number the collector recognises (as a command or a prefix), or null.
const TrieNode* numberNode(unsigned number) {
    // The search begins at n0 because the word states before it also carry number 0 and would
    // otherwise answer for OSC 0.
    for (size_t i = static_cast<size_t>(State::n0); i < trie.size(); ++i) {
        if (trie[i].number == number) return &trie[i];
    }
    return nullptr;
}
}  // namespace

// A command may also be the start of a longer one: 133 is true here although 1337 continues it.
bool isOscCommandNumber(unsigned number) {
    const TrieNode* found = numberNode(number);
    return found != nullptr && found->onSemicolon != OnSemicolon::unrecognised;
}

// True only for numbers that merely lead to a command, such as 30 on the way to 3008; false for
// 133, which is a command itself.
bool isOscNumberPrefix(unsigned number) {
    const TrieNode* found = numberNode(number);
    return found != nullptr && found->onSemicolon == OnSemicolon::unrecognised;
}

OscParser::OscParser(Allocator* allocator, uint64_t allocatedPayloadLimit,
                     uint64_t unknownPayloadLimit)
    : allocator_(allocator),
      allocatedLimit_(allocatedPayloadLimit),
      unknownLimit_(unknownPayloadLimit) {}

OscParser::~OscParser() { releaseBuffer(); }

// Frees the block but leaves the fields as they are, so any caller other than the destructor must
// clear them afterwards, as reset() does.
void OscParser::releaseBuffer() {
    if (collecting_ && allocated_ && allocator_ != nullptr) {
        allocator_->deallocateArray(buffer_, capacity_);
    }
}

void OscParser::reset() {
    // Must come first, since it reads the fields cleared below. The allocator and both limits are
    // kept.
    releaseBuffer();
    buffer_ = nullptr;
    capacity_ = 0;
    length_ = 0;
    allocated_ = false;
    maximum_ = 0;
    collecting_ = false;
    collected_ = OscCollected{};
    state_ = State::start;
}

// `maximum` must not exceed inlineCapacity: for this writer the append paths compare the length
// with maximum_ only, never with the capacity.
void OscParser::useFixedWriter(uint64_t maximum) {
    buffer_ = inline_;
    capacity_ = inlineCapacity;
    length_ = 0;
    allocated_ = false;
    maximum_ = maximum;
}

// Leaves maximum_ for the caller to set. On failure no field has changed, so the caller can fall
// back to the inline buffer.
bool OscParser::useAllocatingWriter(size_t capacity) {
    uint8_t* block = nullptr;
    if (capacity > 0) {
        block = allocator_->allocateArray<uint8_t>(capacity);
        if (block == nullptr) return false;
    }
    buffer_ = block;
    capacity_ = capacity;
    length_ = 0;
    allocated_ = true;
    return true;
}

// Only for an allocated writer, with a capacity of at least length_. The old block is freed after
// the copy, so a failed allocation leaves the payload intact. Pointers to the old block become
// stale.
bool OscParser::growTo(size_t capacity) {
    uint8_t* block = allocator_->allocateArray<uint8_t>(capacity);
    if (block == nullptr) return false;
    if (length_ > 0) std::memcpy(block, buffer_, length_);
    allocator_->deallocateArray(buffer_, capacity_);
    buffer_ = block;
    capacity_ = capacity;
    return true;
}

void OscParser::next(uint8_t byte) {
    if (state_ == State::invalid) return;
    if (!collecting_) {
        advance(byte);
    } else {
        appendByte(byte);
    }
}

// For "52;" the digits lead to n5 and n52, and the ';' starts an allocated payload without being
// stored. A byte with no transition, like the 3 of "53", ends in unrecognised().
void OscParser::advance(uint8_t byte) {
    const TrieNode& current = node(state_);
    if (byte >= '0' && byte <= '9') {
        State next = current.next[byte - '0'];
        if (next != none) {
            state_ = next;
            return;
        }
    } else if (byte == ';') {
        switch (current.onSemicolon) {
            // A bare prefix such as "30;" leaves the switch, and its ';' becomes part of the
            // unknown body.
            case OnSemicolon::unrecognised: break;
            case OnSemicolon::fixed:
                collecting_ = true;
                useFixedWriter(inlineCapacity);
                return;
            case OnSemicolon::fixedWithAllocator:
                if (allocator_ == nullptr) {
                    logMessage(LogLevel::warning, LogScope::osc,
                               "An allocator is required to process OSC ", current.name,
                               " but none was provided.");
                    state_ = State::invalid;
                    return;
                }
                collecting_ = true;
                useFixedWriter(inlineCapacity);
                return;
            case OnSemicolon::allocating:
                collecting_ = true;
                // The block starts at 2,048 bytes, or less under a smaller limit, and grows on
                // demand. Without an allocator, or when the allocation fails, the payload is held
                // to the inline 2,048 bytes instead.
                if (allocator_ != nullptr &&
                    useAllocatingWriter(std::min<uint64_t>(allocatedLimit_, inlineCapacity))) {
                    maximum_ = allocatedLimit_;
                } else {
                    useFixedWriter(inlineCapacity);
                }
                return;
        }
    }
    unrecognised(byte);
}

void OscParser::unrecognised(uint8_t byte) {
    if (unknownLimit_ == 0) {
        state_ = State::invalid;
        return;
    }
    // The digits read so far were never stored; the state is their only record, so it is saved
    // before being overwritten.
    const State number = state_;
    state_ = State::unknown;
    collecting_ = true;
    // A block is worth having only for a limit above the inline capacity; up to 2,048 bytes the
    // inline buffer is enough.
    if (unknownLimit_ > inlineCapacity && allocator_ != nullptr &&
        useAllocatingWriter(inlineCapacity)) {
        maximum_ = unknownLimit_;
    } else {
        useFixedWriter(std::min<uint64_t>(unknownLimit_, inlineCapacity));
    }
    bool complete = true;
    if (number != State::start) {
        // Puts the number back in front of the body: for "53" the state is n5, so "5" goes in
        // first and then the byte '3'.
        std::string_view digitsRead = node(number).name;
        complete = appendPayload(reinterpret_cast<const uint8_t*>(digitsRead.data()),
                                 digitsRead.size())
                       .ok();
    }
    complete = appendPayload(&byte, 1).ok() && complete;
    if (!complete) {
        // Even the number may not fit: with a limit of 2, "552;" keeps "55" and is marked
        // truncated at once.
        maximum_ = length_;
        state_ = State::unknownTruncated;
    }
}

void OscParser::appendByte(uint8_t byte) {
    if (length_ < maximum_) {
        bool room = true;
        if (allocated_ && length_ == capacity_) {
            size_t doubled = capacity_ == 0 ? 1 : capacity_ * 2;
            // Capacity doubles but is capped at the maximum: with a limit of 5,000 it goes 2,048,
            // 4,096, 5,000. A failed growth is handled like a full buffer.
            room = growTo(std::min<uint64_t>(maximum_, doubled));
        }
        if (room) {
            buffer_[length_++] = byte;
            return;
        }
    }
    overflow();
}

// The payload did not fit: an unknown body is cut, any other command is dropped whole.
void OscParser::overflow() {
    if (state_ == State::unknownTruncated) return;
    if (state_ == State::unknown) {
        // Lowering the maximum to the current length makes later appends fail too. After a failed
        // growth this keeps the body an unbroken prefix, since no later byte can slip in behind
        // the gap.
        maximum_ = length_;
        state_ = State::unknownTruncated;
        return;
    }
    state_ = State::invalid;
}

// Stores as much as the maximum allows and reports the cut, but stores nothing from this call if
// the buffer can't grow. Before a writer is chosen maximum_ is 0, so a non-empty append gives
// outOfSpace.
Status OscParser::appendPayload(const uint8_t* bytes, size_t length) {
    size_t room = maximum_ > length_ ? static_cast<size_t>(maximum_ - length_) : 0;
    size_t take = std::min(length, room);
    if (take == 0) return length == 0 ? Status::success() : CoreError::outOfSpace;
    if (allocated_ && capacity_ < length_ + take) {
        // Takes the larger of the need and a doubling: 5,000 bytes after 2,000 in a 2,048-byte
        // block ask for 7,000, not 4,096. `take` is already within the maximum, so the cap below
        // still leaves room for it.
        size_t wanted = std::max(length_ + take, capacity_ * 2);
        if (!growTo(std::min<uint64_t>(maximum_, wanted))) return CoreError::outOfMemory;
    }
    std::memcpy(buffer_ + length_, bytes, take);
    length_ += take;
    return take < length ? Status(CoreError::outOfSpace) : Status::success();
}

size_t OscParser::feedSlice(const uint8_t* bytes, size_t length) {
    const size_t run = simd::findBelowSpace(bytes, length);
    // An invalid string still reports its run as consumed, so the caller can move past it.
    if (run == 0 || state_ == State::invalid) return run;
    size_t i = 0;
    // Only the number goes through the trie byte by byte. In "52;c;abc" the first three bytes do,
    // and "c;abc" is then appended in one call.
    while (!collecting_ && i < run) {
        next(bytes[i++]);
        if (state_ == State::invalid) return run;
    }
    if (i < run && !appendPayload(bytes + i, run - i).ok()) overflow();
    return run;
}

// Called through the lent payload, with the parser as its context. It refuses an inline buffer and
// any size above the maximum, which for a truncated body is its own length.
bool OscParser::growPayload(void* context, OscPayload& payload, size_t size) {
    auto& parser = *static_cast<OscParser*>(context);
    if (!parser.allocated_ || size > parser.maximum_) return false;
    if (size > parser.capacity_ &&
        !parser.growTo(std::min<uint64_t>(parser.maximum_, std::max(size, parser.capacity_ * 2)))) {
        return false;
    }
    // growTo may have moved the block, so the lent pointer is refreshed. Only the parser's length_
    // bytes were copied; anything written past them through the payload is not carried over.
    payload.data = reinterpret_cast<char*>(parser.buffer_);
    payload.capacity = parser.capacity_;
    return true;
}

OscCollected* OscParser::end(std::optional<uint8_t> terminator) {
    if (terminator && (*terminator == 0x18 || *terminator == 0x1A)) return nullptr;
    // No number was read, or the string was given up. The state is left as it is, so only reset()
    // prepares the parser for another string.
    if (state_ == State::start || state_ == State::invalid) return nullptr;
    OscCollected& c = collected_;
    c = OscCollected{};
    switch (state_) {
        case State::unknown: c.state = OscCollectState::unknown; break;
        case State::unknownTruncated: c.state = OscCollectState::unknownTruncated; break;
        default:
            c.state = OscCollectState::number;
            // Reached without a ';' too: "52" alone gives number 52 with an empty payload, and the
            // prefix "30" gives number 30. `collecting` tells whether a payload was started.
            c.number = node(state_).number;
            break;
    }
    c.collecting = collecting_;
    c.captureLimit = unknownLimit_;
    c.payload.data = reinterpret_cast<char*>(buffer_);
    c.payload.length = length_;
    c.payload.capacity = capacity_;
    c.payload.maximum = maximum_;
    // Only an allocated block can grow. The context is this parser, so the payload must not be
    // grown after the parser is gone.
    if (allocated_) {
        c.payload.grow = &OscParser::growPayload;
        c.payload.growContext = this;
    }
    return &c;
}

}  // namespace zaririrovi
