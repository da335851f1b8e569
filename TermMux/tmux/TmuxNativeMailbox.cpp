/*
 * Lets one thread change a shared state and another pick it up, with a wake in between. Changes
 * arrive through post or markReady, which set wakePending and run the wake only if the flag was
 * clear; take copies the state out and clears the flag. Once an end is stored, neither of the two
 * alters the state again. The state lock is released before wakeIf is called, so a wake may itself
 * call take.
 */
#include "TermMux/tmux/TmuxNativeMailbox.h"

#include <limits>
#include <string_view>

namespace TermMux {
namespace {

// "$<digits> <name>": the digits' value when they fit 32 bits and the name matches exactly.
std::optional<std::uint32_t> sessionNumber(std::span<const std::uint8_t> arguments,
                                           const std::string& expectedName) {
    if (arguments.size() > TmuxNativeMailbox::maximumSessionChangeBytes) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(arguments.data()), arguments.size());
    if (text.empty() || text.front() != '$') return std::nullopt;
    const auto space = text.find(' ');
    // A space at index 1 leaves no digits between, so "$ name" is refused.
    if (space == std::string_view::npos || space < 2) return std::nullopt;
    std::uint64_t value = 0;
    for (const char digit : text.substr(1, space - 1)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(digit - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however many digits come:
        // 4294967295 passes, 4294967296 does not.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    if (text.substr(space + 1) != expectedName) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

void TmuxNativeMailbox::setWake(std::function<void()> wake) {
    wake_.withLock([&](std::function<void()>& slot) { slot = std::move(wake); });
}

void TmuxNativeMailbox::wakeIf(bool wake) {
    if (!wake) return;
    const auto run = wake_.withLock([](const std::function<void()>& slot) { return slot; });
    if (run) run();
}

// True only for the post whose own change set the end, and that post can still wake; a later one
// returns false without running its change.
bool TmuxNativeMailbox::post(const Change& change) {
    bool wake = false;
    bool ended = false;
    state_.withLock([&](State& s) {
        if (s.end) return;
        change(s);
        ended = s.end.has_value();
        wake = !std::exchange(s.wakePending, true);
    });
    wakeIf(wake);
    return ended;
}

void TmuxNativeMailbox::markReady() {
    bool wake = false;
    state_.withLock([&](State& s) {
        if (s.end) return;
        s.ready = true;
        wake = !std::exchange(s.wakePending, true);
    });
    wakeIf(wake);
}

TmuxNativeMailbox::State TmuxNativeMailbox::take() {
    return state_.withLock([](State& s) {
        State copy = s;
        // Both resets share the lock with the copy, so a change posted after it finds wakePending
        // clear and schedules a new wake instead of being missed.
        s.completion.reset();
        s.wakePending = false;
        return copy;
    });
}

bool TmuxNativeMailbox::whenCurrent(std::uint64_t epoch,
                                    const std::function<void(const State&)>& body) {
    return state_.withLock([&](const State& s) {
        if (s.end || s.epoch != epoch) return false;
        if (body) body(s);
        return true;
    });
}

bool TmuxNativeMailbox::isCurrent(std::uint64_t epoch) {
    return whenCurrent(epoch, nullptr);
}

std::optional<std::uint32_t> TmuxNativeMailbox::sessionFor(std::uint64_t epoch) {
    std::optional<std::uint32_t> session;
    whenCurrent(epoch, [&](const State& s) { session = s.sessionID; });
    return session;
}

void TmuxNativeMailbox::checkSession(State& state, std::span<const std::uint8_t> arguments,
                                     const std::string& expectedName) {
    const auto number = sessionNumber(arguments, expectedName);
    // The first valid number is adopted and a repeat of it changes nothing. With 3 stored, "$4"
    // and the right name ends the attachment, as does text that fails to parse.
    if (!number || (state.sessionID && *state.sessionID != *number)) {
        state.end = TmuxNativeAttachmentEnd::closed({Failure::Case::unexpectedReply, {}});
        state.sessionID.reset();
        return;
    }
    state.sessionID = number;
}

}  // namespace TermMux
