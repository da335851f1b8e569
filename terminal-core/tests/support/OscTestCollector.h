// A stand-in for the VT parser's OSC byte collection, so that tests can write an OSC body
// ("2;hello") and get what the collector would hand over at the terminator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "osc/OscCollected.h"
#include "osc/OscCommandParser.h"
#include "support/LogCapture.h"

namespace zaririrovi::testing {

// Size of the built-in buffer, and also the first capacity of the growable one unless the payload
// maximum is lower.
inline constexpr std::size_t kFixedPayload = 2048;

// With the defaults, a body without a recognised command number is refused (captureLimit 0).
// maxPayload bounds only the growable commands, at 0x800000 = 8388608 bytes; the fixed buffer
// ignores it.
struct CollectOptions {
    bool allocator = true;
    std::uint64_t captureLimit = 0;
    std::uint64_t maxPayload = 0x800000;
};

class OscTestCollector {
  public:
    // The digits at the front decide the outcome: digits alone give a number without payload, a
    // command number followed by ';' goes to collectPayload(), and other bodies go to capture().
    // For "2;hello" the loop stops at digits = 1 with number = 2, and "hello" becomes the payload.
    // The payload points into this collector's buffers, so the next call may overwrite it.
    OscCollected collect(std::string_view body, const CollectOptions& options = {}) {
        OscCollected out;
        out.captureLimit = options.captureLimit;
        if (body.empty()) return out;

        std::size_t digits = 0;
        unsigned number = 0;
        bool known = true;
        while (digits < body.size() && body[digits] >= '0' && body[digits] <= '9') {
            // A lone "0" is accepted but no digit may follow it, so "02" does not pass as 2.
            const bool leadingZero = digits == 1 && body[0] == '0';
            const unsigned next = number * 10 + static_cast<unsigned>(body[digits] - '0');
            // Stops once the digits read can no longer lead to a command number. The limit keeps
            // number at 9999 or less, so number * 10 cannot overflow and the cast to uint16_t
            // loses nothing.
            if (leadingZero || next > 9999 ||
                !(isOscCommandNumber(next) || isOscNumberPrefix(next))) {
                known = false;
                break;
            }
            number = next;
            ++digits;
        }
        const std::string_view seen = body.substr(0, digits);
        // Must come before body[digits] is read below, which for an all-digit body would be past
        // the end.
        if (known && digits == body.size()) {
            out.state = OscCollectState::number;
            out.number = static_cast<std::uint16_t>(number);
            return out;
        }
        // The loop also lets through numbers that are only the start of longer ones, so the number
        // is tested again before a payload is taken for it.
        if (known && digits > 0 && body[digits] == ';' && isOscCommandNumber(number)) {
            return collectPayload(out, number, body.substr(digits + 1), options);
        }
        return capture(out, seen, body.substr(digits), options);
    }

  private:
    static bool growable(unsigned number) {
        // Only these commands may outgrow the fixed buffer, and only with an allocator; for the
        // others a payload over 2048 bytes ends as invalid.
        return number == 52 || number == 66 || number == 72 || number == 99 || number == 5522 ||
               number == 7501;
    }
    static bool needsAllocator(unsigned number) { return colorSourceFor(number) || number == 21; }

    void useFixed(OscPayload& payload, std::size_t maximum) {
        payload = {};
        payload.data = fixed_.data();
        payload.capacity = kFixedPayload;
        payload.maximum = maximum;
    }

    void useGrowable(OscPayload& payload, std::size_t firstCapacity, std::size_t maximum) {
        // Filled first, because assign may move the storage whose address and size are then copied
        // into the payload.
        heap_.assign(firstCapacity, '\0');
        payload = {};
        payload.data = heap_.data();
        payload.capacity = heap_.size();
        payload.maximum = maximum;
        payload.growContext = this;
        // Doubles until size fits, then clamps to the maximum: with a maximum of 3000, a full
        // 2048-byte buffer asked for 2049 goes to 4096 and is cut to 3000. Starting from 1 when
        // the heap is empty keeps the doubling from staying at zero.
        payload.grow = [](void* context, OscPayload& p, std::size_t size) {
            auto& heap = static_cast<OscTestCollector*>(context)->heap_;
            std::size_t capacity = heap.size() == 0 ? 1 : heap.size();
            while (capacity < size) capacity *= 2;
            if (capacity > p.maximum) capacity = p.maximum;
            // Refuses before the resize, so the payload is left as it was.
            if (capacity < size) return false;
            heap.resize(capacity);
            p.data = heap.data();
            p.capacity = heap.size();
            return true;
        };
    }

    // Appends up to the maximum; false when bytes were cut.
    static bool append(OscPayload& payload, std::string_view bytes) {
        for (char c : bytes) {
            // Tested before the capacity, so grow is not asked for more than the maximum. Bytes
            // written before a failure stay in the payload.
            if (payload.length >= payload.maximum) return false;
            if (payload.length >= payload.capacity &&
                (payload.grow == nullptr ||
                 !payload.grow(payload.growContext, payload, payload.length + 1))) {
                return false;
            }
            payload.data[payload.length++] = c;
        }
        return true;
    }

    OscCollected collectPayload(OscCollected& out, unsigned number, std::string_view rest,
                                const CollectOptions& options) {
        out.number = static_cast<std::uint16_t>(number);
        // Refused before a buffer is set up, so the outcome is invalid even when the payload is
        // empty.
        if (needsAllocator(number) && !options.allocator) {
            out.state = OscCollectState::invalid;
            return out;
        }
        if (growable(number) && options.allocator) {
            useGrowable(out.payload, std::min<std::uint64_t>(options.maxPayload, kFixedPayload),
                        options.maxPayload);
        } else {
            useFixed(out.payload, kFixedPayload);
        }
        out.collecting = true;
        out.state = append(out.payload, rest) ? OscCollectState::number : OscCollectState::invalid;
        return out;
    }

    OscCollected capture(OscCollected& out, std::string_view digits, std::string_view rest,
                         const CollectOptions& options) {
        // A limit of zero turns capturing off, which gives invalid rather than an empty truncated
        // capture.
        if (options.captureLimit == 0) {
            out.state = OscCollectState::invalid;
            return out;
        }
        if (options.captureLimit > kFixedPayload && options.allocator) {
            useGrowable(out.payload, kFixedPayload, options.captureLimit);
        } else {
            useFixed(out.payload, std::min<std::uint64_t>(options.captureLimit, kFixedPayload));
        }
        out.collecting = true;
        // Puts the body back together from its two parts. With captureLimit 3, "x;hello" has no
        // digits, keeps "x;h" and ends as unknownTruncated.
        const bool whole = append(out.payload, digits) && append(out.payload, rest);
        out.state = whole ? OscCollectState::unknown : OscCollectState::unknownTruncated;
        return out;
    }

    std::array<char, kFixedPayload> fixed_{};
    std::vector<char> heap_;
};

// A parser and a collector together: feed an OSC body and its terminator, get the command.
class OscHarness {
  public:
    explicit OscHarness(bool allocator = true)
        : parser_(allocator ? &heapAllocator() : nullptr) {}

    const OscCommand* run(std::string_view body, std::optional<std::uint8_t> terminator = 0x07,
                          CollectOptions options = {}) {
        // The parser's allocator overrides the caller's option, so parser and collector agree on
        // whether one exists.
        options.allocator = parser_.allocator() != nullptr;
        parser_.reset();
        collected_ = collector_.collect(body, options);
        return parser_.end(collected_, terminator);
    }

    template <typename T>
    const T* runAs(std::string_view body, std::optional<std::uint8_t> terminator = 0x07,
                   CollectOptions options = {}) {
        const OscCommand* command = run(body, terminator, options);
        return command ? command->get<T>() : nullptr;
    }

    OscCollected& collected() { return collected_; }
    LogCapture log;

  private:
    OscCommandParser parser_;
    OscTestCollector collector_;
    OscCollected collected_;
};

}  // namespace zaririrovi::testing
