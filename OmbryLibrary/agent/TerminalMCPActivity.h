// The in-memory log of agent bridge events: what programs in panes asked for and how it ended,
// and the user's decisions about it. Only the latest `capacity` events are kept, oldest first;
// nothing is ever written to disk. Safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "common/Locked.h"

namespace OmbryLibrary {

class TerminalMCPActivity final {
  public:
    static constexpr std::size_t capacity = 64;

    enum class Kind { readRequest, proposalRequest, invalidRequest, shareApproval, draftReview };
    enum class Outcome {
        delivered,
        queued,
        denied,
        interrupted,
        invalid,
        approved,
        canceled,
        revoked,
        expired,
        copied,
        copyFailed,
        unavailable,
    };

    struct Entry {
        std::chrono::system_clock::time_point time;
        Kind kind;
        Outcome outcome;
        bool operator==(const Entry&) const = default;
    };

    TerminalMCPActivity() = default;
    TerminalMCPActivity(const TerminalMCPActivity&) = delete;
    TerminalMCPActivity& operator=(const TerminalMCPActivity&) = delete;

    // Appends the event, dropping the oldest once the log holds `capacity`.
    void record(Kind kind, Outcome outcome, std::chrono::system_clock::time_point time);
    // A copy of the log, oldest first.
    std::vector<Entry> entries() const;

    // The English texts of the panel's "Activity" and "Outcome" columns (localisation keys).
    static std::string_view label(Kind kind);
    static std::string_view label(Outcome outcome);

  private:
    mutable OmbryCommon::Locked<std::vector<Entry>> entries_;
};

}  // namespace OmbryLibrary
