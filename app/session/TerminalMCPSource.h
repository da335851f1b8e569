// A local shell pane's record of the one finished command whose output may leave the pane: the
// running command as taken at its start with the pane's privacy and secure-input stamps, the
// finished command promoted when it ended under the same stamps, and the start of the last
// command whose output the user excluded. Every reader of a pane's output asks it first.
// Operations run inside one lock and return at once; callers may be on any thread.
#pragma once

#include <optional>

#include "TermMux/workspace/SessionPrivacyState.h"
#include "TermSession/session/CommandLog.h"
#include "app/session/TerminalMCPSecureState.h"
#include "common/Locked.h"

namespace Ombry {

class TerminalMCPSource final {
  public:
    using Entry = TermSession::CommandLog::Entry;

    struct Stamp {
        TermMux::SessionPrivacyStamp privacy;
        TerminalMCPSecureState::Stamp secure;
        bool operator==(const Stamp&) const = default;
    };
    struct Candidate {
        Entry entry;
        Stamp stamp;
        bool operator==(const Candidate&) const = default;
    };
    struct State {
        std::optional<Candidate> started;
        std::optional<Candidate> completed;
        std::optional<decltype(Entry::started)> lastExcludedStart;
    };

    // A command start withdraws the previous output; the running command is kept only when it
    // is running, public, without secure entry and eligible.
    void recordStart(const std::optional<Entry>& entry, const Stamp& stamp, bool eligible);
    // Promotes the finished command when it is the recorded start, finished under the same
    // stamp, eligible and not excluded; the pending start goes in every case.
    void recordCompletion(const std::optional<Entry>& entry, const Stamp& stamp, bool eligible);
    bool accepts(const Entry& entry, const Stamp& stamp) const;
    // Withdraws the accepted output and remembers its start; false and no change otherwise.
    bool exclude(const Entry& entry, const Stamp& stamp);
    bool isExcluded(const Entry& entry) const;
    bool hasPendingStart() const;
    void dropPendingStart();

    State state() const;

  private:
    static bool acceptsIn(const State& state, const Entry& entry, const Stamp& stamp);
    mutable OmbryCommon::Locked<State> state_;
};

}  // namespace Ombry
