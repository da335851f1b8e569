// The screen-clear scanner: a byte search in ground state, a small state machine inside escapes.
#include "scanner/ScreenClearScanner.h"

#include <algorithm>
#include <cstring>

namespace TermEngine {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kCancel = 0x18;
constexpr std::uint8_t kSubstitute = 0x1A;

}  // namespace

std::vector<std::size_t> ScreenClearScanner::scan(const std::uint8_t* bytes, std::size_t length) {
    std::vector<std::size_t> offsets;
    if (bytes == nullptr || length == 0) return offsets;
    std::size_t i = 0;
    while (i < length) {
        if (state == State::ground) {
            const void* found = std::memchr(bytes + i, kEscape, length - i);
            if (found == nullptr) return offsets;
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes) + 1;
            state = State::escape;
            continue;
        }
        const std::uint8_t c = bytes[i++];
        if (c == kEscape) {
            state = State::escape;
            continue;
        }
        if (state == State::escape) {
            if (c == '[') {
                state = State::csi;
                param = 0;
                plain = true;
            } else {
                state = State::ground;
                if (c == 'c') offsets.push_back(i);
            }
            continue;
        }
        // Inside a control sequence.
        if (c >= '0' && c <= '9') {
            param = std::min<std::int64_t>(param * 10 + (c - '0'), kParamLimit);
        } else if (c == '?') {
            // A private marker keeps the sequence plain.
        } else if (c >= 0x40 && c <= 0x7E) {
            state = State::ground;
            if (c == 'J' && plain && param == 2) offsets.push_back(i);
        } else if (c == kCancel || c == kSubstitute) {
            state = State::ground;
        } else if (c >= 0x20) {
            plain = false;
        }
        // Other C0 controls inside the sequence are executed by the parser and change nothing.
    }
    return offsets;
}

}  // namespace TermEngine
