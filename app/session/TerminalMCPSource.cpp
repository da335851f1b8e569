/*
 * Keeps at most one started and one completed command, each with the stamp of its event. A start
 * becomes the pending candidate, the matching finish promotes it, and accepts then answers for
 * exactly that entry and stamp. Exclusion withdraws the completed one and remembers its start
 * time. Every step runs under the one state lock.
 */
#include "app/session/TerminalMCPSource.h"

namespace Ombry {

void TerminalMCPSource::recordStart(const std::optional<Entry>& entry, const Stamp& stamp,
                                    bool eligible) {
    state_.withLock([&](State& state) {
        // A new start ends the previous output's acceptance, even when the new command is not kept
        // itself.
        state.completed.reset();
        const bool keep = entry && !entry->finished && !stamp.privacy.isPrivate &&
                          !stamp.secure.enabled && eligible;
        state.started = keep ? std::optional(Candidate{*entry, stamp}) : std::nullopt;
    });
}

void TerminalMCPSource::recordCompletion(const std::optional<Entry>& entry, const Stamp& stamp,
                                         bool eligible) {
    state_.withLock([&](State& state) {
        state.completed.reset();
        const auto& started = state.started;
        // The kept start was neither private nor under secure entry, so an equal stamp proves the
        // same for the finish. Start time and command text tie both events to one command.
        const bool promote = started && started->stamp == stamp && eligible && entry &&
                             entry->finished && entry->started == started->entry.started &&
                             entry->command == started->entry.command &&
                             state.lastExcludedStart != entry->started;
        if (promote) state.completed = Candidate{*entry, stamp};
        // The start is used up whether or not it was promoted, so a second finish finds nothing to
        // match.
        state.started.reset();
    });
}

bool TerminalMCPSource::acceptsIn(const State& state, const Entry& entry, const Stamp& stamp) {
    return state.completed && state.completed->entry == entry && state.completed->stamp == stamp;
}

bool TerminalMCPSource::accepts(const Entry& entry, const Stamp& stamp) const {
    return state_.withLock([&](const State& state) { return acceptsIn(state, entry, stamp); });
}

bool TerminalMCPSource::exclude(const Entry& entry, const Stamp& stamp) {
    return state_.withLock([&](State& state) {
        // Check and withdrawal share one lock, so of two exclusions of the same output only the
        // first returns true.
        if (!acceptsIn(state, entry, stamp)) return false;
        state.completed.reset();
        // Only the latest exclusion is remembered; it also keeps recordCompletion from promoting
        // that start time again.
        state.lastExcludedStart = entry.started;
        return true;
    });
}

bool TerminalMCPSource::isExcluded(const Entry& entry) const {
    return state_.withLock(
        [&](const State& state) { return state.lastExcludedStart == entry.started; });
}

bool TerminalMCPSource::hasPendingStart() const {
    return state_.withLock([](const State& state) { return state.started.has_value(); });
}

void TerminalMCPSource::dropPendingStart() {
    state_.withLock([](State& state) { state.started.reset(); });
}

TerminalMCPSource::State TerminalMCPSource::state() const {
    return state_.withLock([](const State& state) { return state; });
}

}  // namespace Ombry
