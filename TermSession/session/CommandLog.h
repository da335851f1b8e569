// The commands that ran in one terminal session, as the shell integration reported them through
// the engine's events, and the shell's last reported working directory. Bounded by count and
// by bytes so that a session that runs for weeks holds a bounded amount of text.
// Invariants: byteCount() is the sum of entryCost over entries(), at most maxBytes; at most
// maxEntries entries; only the last entry may be unfinished.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/Locked.h"

namespace TermSession {

class CommandLog final {
public:
    using Clock = std::chrono::system_clock;

    struct Entry {
        std::string command;                   // as the shell reported it at start
        std::optional<std::string> directory;  // the working directory when it started
        Clock::time_point started;
        std::optional<Clock::time_point> finished;
        std::optional<std::int32_t> exitCode;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The engine events the log reads; the session maps the engine's events onto these and
    // passes every other event as std::monostate.
    struct WorkingDirectoryChanged {
        std::string report;  // as the shell sent it
    };
    struct CommandStarted {
        std::string command;
    };
    struct CommandFinished {
        std::optional<std::int32_t> exitCode;
    };
    using Event = std::variant<std::monostate, WorkingDirectoryChanged, CommandStarted, CommandFinished>;

    static constexpr std::size_t maxCommandBytes = 65536;
    static constexpr std::size_t maxDirectoryBytes = 16384;
    static constexpr std::int64_t maxBytes = 4194304;
    static constexpr std::size_t maxEntries = 10000;

    // UTF-8 bytes of the command plus those of the directory.
    static std::int64_t entryCost(const Entry& entry);

    std::vector<Entry> entries();
    // The command the shell ran last, if the log holds it; none when the newest command went
    // unlogged (the shell sent no text for it, it was too long, it ran while not recording) or
    // the shell was restarted since, so that an older entry is never taken for the last command.
    std::optional<Entry> lastCommand();
    // The newest command went unlogged because its line was too long to keep, and it ended with
    // a nonzero exit code: a failure the log cannot name.
    bool lastCommandFailedTooLongToKeep();
    std::optional<std::string> currentDirectory();
    bool isRecording();
    void setRecording(bool recording);
    std::int64_t byteCount();

    // Applies one event; returns the entry it completed, if any.
    std::optional<Entry> record(const Event& event);
    // The shell is being restarted: forgets the directory and drops a command still running.
    void reset();

private:
    struct State {
        std::vector<Entry> entries;  // oldest first
        std::int64_t bytes = 0;
        std::optional<std::string> cwd;
        bool recording = true;
        bool suppressCurrent = false;  // the newest command (running or finished) is not logged
        bool currentTooLong = false;   // ... because its line was too long to keep
        std::optional<std::int32_t> unloggedExitCode;  // how that unlogged command ended
    };

    static void dropRunning(State& state);
    static void markUnlogged(State& state, bool tooLong);
    static void start(State& state, const std::string& command);
    static std::optional<Entry> finish(State& state, std::optional<std::int32_t> exitCode);

    OmbryCommon::Locked<State> state_;
};

}  // namespace TermSession
