#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace TermEngine {

// How one finished command went, as shell integration reported it.
struct CommandOutcome {
    // Absent when the command-end mark carried no exit status.
    std::optional<std::int32_t> exitCode;
    // Seconds from the command-start mark to the end mark on the engine clock; absent without a
    // recorded start.
    std::optional<double> duration;
    bool usedAlternateScreen = false;
    bool autoFolded = false;

    bool failed() const { return exitCode.has_value() && *exitCode != 0; }
    friend bool operator==(const CommandOutcome&, const CommandOutcome&) = default;
};

// The command currently running.
struct RunningCommand {
    // Screen row of the command-start mark; lost when the rows it names are no longer valid.
    std::optional<std::int64_t> row;
    double start = 0;
    bool usedAlternateScreen = false;
    // The command typed at its prompt, read when it started: a clear may erase the prompt's rows.
    std::string command;

    friend bool operator==(const RunningCommand&, const RunningCommand&) = default;
};

// A command-end mark waiting to be attached to its block.
struct FinishedCommand {
    std::int64_t row = 0;
    CommandOutcome outcome;
    // The engine's command-start counter when the end mark arrived.
    std::int64_t commandStarts = 0;
    // Tracking passes in which no closed block was found for it yet.
    std::int64_t age = 0;

    friend bool operator==(const FinishedCommand&, const FinishedCommand&) = default;
};

// The progress a program reports for its pane.
struct ProgressState {
    enum class Case { percent, none, indeterminate, paused, error };

    Case kind = Case::none;
    // Meaningful for `percent` only (zero otherwise, so equality compares cases and values).
    std::int64_t percent = 0;

    static ProgressState percentDone(std::int64_t value) { return {Case::percent, value}; }
    static ProgressState of(Case kind) { return {kind, 0}; }

    friend bool operator==(const ProgressState&, const ProgressState&) = default;
};

}  // namespace TermEngine
