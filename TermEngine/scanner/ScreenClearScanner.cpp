// The screen-clear scanner. Output is often dense with escape sequences (colours, cursor moves),
// so instead of stepping through every sequence it looks for the bytes a clear ends with (J, or
// c right after ESC) and checks each candidate backwards; the state machine runs only over a
// sequence carried in from the previous buffer and over the tail that the next buffer continues.
#include "TermEngine/scanner/ScreenClearScanner.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TermEngine {
namespace {

using State = ScreenClearScanner::State;

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kCancel = 0x18;
constexpr std::uint8_t kSubstitute = 0x1A;

// The scanner's state machine, from `i` until the state is ground again or the buffer ends.
// Records the clears it passes when `offsets` is given. Returns where it stopped.
//
// A sequence that can no longer be a clear (a separator or intermediate, or a parameter above 2,
// which only grows) returns to ground early: the next candidate begins at an ESC either way, so
// the clears found are the same as when following the sequence to its final byte.
std::size_t runStates(const std::uint8_t* bytes, std::size_t i, std::size_t length,
                      ScreenClearScanner& scanner, std::vector<std::size_t>* offsets) {
    State s = scanner.state;
    std::int64_t param = scanner.param;
    bool plain = scanner.plain;
    while (i < length && s != State::ground) {
        const std::uint8_t c = bytes[i++];
        if (c == kEscape) {
            s = State::escape;
        } else if (s == State::escape) {
            if (c == '[') {
                s = State::csi;
                param = 0;
                plain = true;
            } else {
                s = State::ground;
                if (c == 'c' && offsets != nullptr) offsets->push_back(i);
            }
        } else if (c >= '0' && c <= '9') {
            param = std::min<std::int64_t>(param * 10 + (c - '0'), ScreenClearScanner::kParamLimit);
            if (param > 2) s = State::ground;
        } else if (c == '?') {
            // A private marker keeps the sequence plain.
        } else if (c >= 0x40 && c <= 0x7E) {
            s = State::ground;
            if (c == 'J' && plain && param == 2 && offsets != nullptr) offsets->push_back(i);
        } else if (c == kCancel || c == kSubstitute) {
            s = State::ground;
        } else if (c >= 0x20) {
            plain = false;
            s = State::ground;
        }
        // Other C0 controls inside a sequence are executed by the parser and change nothing.
    }
    scanner.state = s;
    scanner.param = param;
    scanner.plain = plain;
    return i;
}

// Whether the J at `end` closes ESC [ with a parameter of 2 (leading zeros, private markers and
// C0 controls other than CAN, SUB and ESC allowed in between), all of it at or after `floor`.
bool closesEraseDisplay(const std::uint8_t* bytes, std::size_t floor, std::size_t end) {
    bool sawDigit = false;
    for (std::size_t k = end; k > floor;) {
        const std::uint8_t c = bytes[--k];
        if (c >= '0' && c <= '9') {
            // Read backwards, the digits must be 2 followed only by zeros.
            if (c != (sawDigit ? '0' : '2')) return false;
            sawDigit = true;
        } else if (c == '[') {
            return sawDigit && k > floor && bytes[k - 1] == kEscape;
        } else if (c != '?' && (c >= 0x20 || c == kEscape || c == kCancel || c == kSubstitute)) {
            return false;
        }
    }
    return false;
}

// Records a clear ending at j when the byte there completes one.
void checkCandidate(const std::uint8_t* bytes, std::size_t floor, std::size_t j,
                    std::vector<std::size_t>& offsets) {
    if (bytes[j] == 'c' ? bytes[j - 1] == kEscape : closesEraseDisplay(bytes, floor, j)) {
        offsets.push_back(j + 1);
    }
}

bool isCandidate(const std::uint8_t* bytes, std::size_t j) {
    return bytes[j] == 'J' || (bytes[j] == 'c' && bytes[j - 1] == kEscape);
}

#if defined(__SSE2__)
// The bytes of a block that may end a clear: a J, or a c after ESC. A J goes on to be checked
// backwards only after a byte a clear's J can follow (its parameter's 2, a private marker, or a
// control executed inside the sequence; bytes below 20 and 80..FF come together from one signed
// compare): text that holds J often holds it after such a byte rarely.
unsigned candidateMask(const std::uint8_t* bytes, std::size_t j) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + j));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + j - 1));
    const __m128i letterJ = _mm_cmpeq_epi8(block, _mm_set1_epi8('J'));
    const __m128i reset = _mm_and_si128(
        _mm_cmpeq_epi8(block, _mm_set1_epi8('c')),
        _mm_cmpeq_epi8(before, _mm_set1_epi8(static_cast<char>(kEscape))));
    // Most blocks hold neither: one test.
    if (_mm_movemask_epi8(_mm_or_si128(letterJ, reset)) == 0) return 0;
    const __m128i closer = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('2')),
                     _mm_cmpeq_epi8(before, _mm_set1_epi8('?'))),
        _mm_cmplt_epi8(before, _mm_set1_epi8(0x20)));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_and_si128(letterJ, closer), reset)));
}
#endif

// Every clear that ends in [from, length); the state is ground at `floor` = from - 1.
void findClears(const std::uint8_t* bytes, std::size_t floor, std::size_t length,
                std::vector<std::size_t>& offsets) {
    std::size_t j = floor + 1;
#if defined(__SSE2__)
    for (; j + 16 <= length; j += 16) {
        for (unsigned left = candidateMask(bytes, j); left != 0; left &= left - 1) {
            checkCandidate(bytes, floor, j + static_cast<std::size_t>(__builtin_ctz(left)),
                           offsets);
        }
    }
#endif
    for (; j < length; ++j) {
        if (isCandidate(bytes, j)) checkCandidate(bytes, floor, j, offsets);
    }
}

}  // namespace

std::vector<std::size_t> ScreenClearScanner::scan(const std::uint8_t* bytes, std::size_t length) {
    std::vector<std::size_t> offsets;
    if (bytes == nullptr || length == 0) return offsets;
    // Finish a sequence begun in the previous buffer.
    const std::size_t groundAt = runStates(bytes, 0, length, *this, &offsets);
    if (groundAt == length) return offsets;
    // From here on every candidate can be checked within this buffer.
    findClears(bytes, groundAt, length, offsets);
    // The state the next buffer continues from: that of the last ESC's sequence, if still open.
    const auto* tail =
        static_cast<const std::uint8_t*>(memrchr(bytes + groundAt, kEscape, length - groundAt));
    if (tail != nullptr) {
        state = State::escape;
        runStates(bytes, static_cast<std::size_t>(tail - bytes) + 1, length, *this, nullptr);
    }
    return offsets;
}

}  // namespace TermEngine
