/*
 * Turns shell events into a bounded list of commands, with all state behind one lock and copies
 * handed out to callers. record passes a start to start, which appends an entry, and an end to
 * finish, which completes the newest one. A command that can't be logged sets `suppressCurrent`
 * instead; its end is then noted apart from the entries, and lastCommand returns none until a
 * later command is logged. The static helpers take the State directly and don't lock, so they have
 * to be called from inside withLock.
 */
#include "TermSession/session/CommandLog.h"

#include "TermShell/integration/ShellIntegration.h"

namespace TermSession {

std::int64_t CommandLog::entryCost(const Entry& entry) {
    return static_cast<std::int64_t>(entry.command.size() +
                                      (entry.directory ? entry.directory->size() : 0));
}

std::vector<CommandLog::Entry> CommandLog::entries() {
    return state_.withLock([](State& state) { return state.entries; });
}

std::optional<CommandLog::Entry> CommandLog::lastCommand() {
    return state_.withLock([](State& state) -> std::optional<Entry> {
        if (state.suppressCurrent || state.entries.empty()) return std::nullopt;
        return state.entries.back();
    });
}

bool CommandLog::lastCommandFailedTooLongToKeep() {
    return state_.withLock([](State& state) {
        // With no exit code, because the command still runs or the shell reported none, this is
        // not a failure.
        return state.suppressCurrent && state.currentTooLong && state.unloggedExitCode &&
               *state.unloggedExitCode != 0;
    });
}

std::optional<std::string> CommandLog::currentDirectory() {
    return state_.withLock([](State& state) { return state.cwd; });
}

bool CommandLog::isRecording() {
    return state_.withLock([](State& state) { return state.recording; });
}

std::int64_t CommandLog::byteCount() {
    return state_.withLock([](State& state) { return state.bytes; });
}

void CommandLog::setRecording(bool recording) {
    state_.withLock([&](State& state) {
        state.recording = recording;
        if (!recording) {
            // The running command is dropped, but its end may still arrive; the mark makes finish
            // note it apart instead of looking for an entry. Turning recording on again doesn't
            // lift the mark, only the next logged start does.
            markUnlogged(state, false);
            dropRunning(state);
        }
    });
}

void CommandLog::reset() {
    state_.withLock([](State& state) {
        state.cwd.reset();
        markUnlogged(state, false);
        dropRunning(state);
    });
}

std::optional<CommandLog::Entry> CommandLog::record(const Event& event) {
    return state_.withLock([&](State& state) -> std::optional<Entry> {
        if (const auto* changed = std::get_if<WorkingDirectoryChanged>(&event)) {
            // A report that is too long clears the directory instead of keeping the previous one,
            // so later entries don't carry an outdated path.
            state.cwd = changed->report.size() <= maxDirectoryBytes
                            ? TermShell::ShellIntegration::workingDirectory(changed->report)
                            : std::nullopt;
        } else if (const auto* started = std::get_if<CommandStarted>(&event)) {
            start(state, started->command);
        } else if (const auto* finished = std::get_if<CommandFinished>(&event)) {
            return finish(state, finished->exitCode);
        }
        return std::nullopt;
    });
}

void CommandLog::dropRunning(State& state) {
    if (!state.entries.empty() && !state.entries.back().finished) {
        state.bytes -= entryCost(state.entries.back());
        state.entries.pop_back();
    }
}

void CommandLog::markUnlogged(State& state, bool tooLong) {
    state.suppressCurrent = true;
    state.currentTooLong = tooLong;
    // Forgets the exit code of an earlier unlogged command, so that its failure isn't taken for
    // this one's.
    state.unloggedExitCode.reset();
}

void CommandLog::start(State& state, const std::string& command) {
    if (!state.recording || command.empty() || command.size() > maxCommandBytes) {
        // The command counts as too long only while recording; with recording off, its length is
        // not the reason it went unlogged.
        markUnlogged(state, state.recording && command.size() > maxCommandBytes);
        return;
    }
    state.suppressCurrent = false;
    // Copies the directory as it is at the start, so a command that changes directory keeps the
    // one it was run from.
    Entry entry{command, state.cwd, Clock::now(), std::nullopt, std::nullopt};
    state.bytes += entryCost(entry);
    state.entries.push_back(std::move(entry));

    // The smallest run of oldest entries whose removal brings both bounds back; the newest
    // entry always fits on its own.
    std::size_t drop = state.entries.size() > maxEntries ? state.entries.size() - maxEntries : 0;
    std::int64_t remaining = state.bytes;
    for (std::size_t i = 0; i < drop; ++i) remaining -= entryCost(state.entries[i]);
    // Goes on from the entries already dropped for the count. If 4,200,000 bytes are held and the
    // oldest entries cost 4,000 and 3,000, both go and 4,193,000 remain, below the limit of
    // 4,194,304. The test on `drop` spares the newest entry.
    while (remaining > maxBytes && drop + 1 < state.entries.size()) {
        remaining -= entryCost(state.entries[drop]);
        ++drop;
    }
    if (drop > 0) {
        state.entries.erase(state.entries.begin(), state.entries.begin() + static_cast<std::ptrdiff_t>(drop));
        state.bytes = remaining;
    }
}

std::optional<CommandLog::Entry> CommandLog::finish(State& state, std::optional<std::int32_t> exitCode) {
    // An end with no logged command running: the shell ran one whose start mark never arrived
    // whole (a line longer than the mark may carry), so the newest command is not logged.
    if (!state.suppressCurrent && (state.entries.empty() || state.entries.back().finished))
        markUnlogged(state, true);
    if (state.suppressCurrent) {
        // Kept for lastCommandFailedTooLongToKeep; no completed entry is returned to the caller.
        state.unloggedExitCode = exitCode;
        return std::nullopt;
    }
    // An entry exists here and is unfinished, since the check above marks the command unlogged in
    // the other cases.
    Entry& last = state.entries.back();
    last.finished = Clock::now();
    last.exitCode = exitCode;
    return last;
}

}  // namespace TermSession
