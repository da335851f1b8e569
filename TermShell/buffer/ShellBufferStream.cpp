// The stream's public operations; the byte walk of filter() is in ShellBufferStreamWalk.cpp.
#include "TermShell/buffer/ShellBufferStream.h"

#include "TermShell/text/ShellText.h"

namespace TermShell {

std::optional<ShellBufferSnapshot> ShellBufferStream::Observation::snapshot() const {
    if (const auto* snapshot = std::get_if<ShellBufferSnapshot>(&value)) return *snapshot;
    return std::nullopt;
}

// Made is private, so code outside the class cannot name it, yet make_shared can call this public
// constructor from create. That way the identifier has been checked before a stream exists.
ShellBufferStream::ShellBufferStream(Made, std::string id) : id_(std::move(id)) {}

std::shared_ptr<ShellBufferStream> ShellBufferStream::create(std::string id) {
    if (!isValidID(id)) return nullptr;
    return std::make_shared<ShellBufferStream>(Made{}, std::move(id));
}

bool ShellBufferStream::isValidID(std::string_view id) {
    return ShellText::isReportingID(id);
}

ShellBufferStream::Bytes ShellBufferStream::finish() {
    return state_.withLock([](State& state) {
        if (state.ended) return Bytes{};
        // These bytes might have begun a report; with no output to follow, they belong to the
        // engine. A second call finds ended set and returns nothing, so they are handed out once.
        Bytes held = std::move(state.pending);
        state.pending.clear();
        state.frame.clear();  // an unfinished report is lost
        state.mode = Mode::ground;
        state.utf8Remaining = 0;
        state.invalid = false;
        state.overflowed = false;
        state.ended = true;
        ++state.inputGeneration;
        state.observation = Observation{Unavailable::inactive};
        return held;
    });
}

void ShellBufferStream::noteInput() {
    state_.withLock([](State& state) {
        if (state.ended) return;
        // A report that began before this increment carries the older generation and is discarded
        // unjudged when it completes.
        ++state.inputGeneration;
        state.observation = Observation{Unavailable::awaitingInput};
    });
}

// Unlike finish, this leaves the stream running: later chunks are still filtered, and held bytes
// stay held.
void ShellBufferStream::markInactive() {
    state_.withLock([](State& state) {
        ++state.inputGeneration;
        state.observation = Observation{Unavailable::inactive};
    });
}

ShellBufferStream::Observation ShellBufferStream::observation() {
    return state_.withLock([](State& state) { return state.observation; });
}

// One of the two is always empty, since pending is cleared before the first payload byte enters
// frame.
std::size_t ShellBufferStream::bufferedByteCount() {
    return state_.withLock([](State& state) { return state.pending.size() + state.frame.size(); });
}

}  // namespace TermShell
