// The hand-over from the control client's queue to the main thread for one native tmux
// attachment: a locked state with an epoch that counts events that may have changed the
// topology, the ready flag, the tmux session number, the end reported from the client's side and
// the latest topology answer, and at most one pending wake.
//
// Invariants: after an end nothing more is applied and no wake runs; a wake is scheduled at most
// once until take() clears it; the wake runs with no lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/Locked.h"
#include "pty/tmux/TmuxControlClient.h"
#include "pty/tmux/TmuxInventory.h"

namespace TermMux {

// How a native tmux attachment ended.
struct TmuxNativeAttachmentEnd {
    enum class Case : std::uint8_t {
        closed,          // the client ended (failure), the owner closed, or tmux changed session
        detached,        // the user's detach completed
        requestRefused,  // the client refused a topology request
        presentationFailed,  // installing or showing a topology failed
    };
    Case endCase = Case::closed;
    TermPTY::TmuxControlClient::Failure failure;  // closed only

    static TmuxNativeAttachmentEnd closed(TermPTY::TmuxControlClient::Failure failure) {
        return {Case::closed, std::move(failure)};
    }
    static TmuxNativeAttachmentEnd of(Case endCase) { return {endCase, {}}; }

    bool operator==(const TmuxNativeAttachmentEnd& other) const {
        return endCase == other.endCase && (endCase != Case::closed || failure == other.failure);
    }
};

class TmuxNativeMailbox final {
  public:
    using Failure = TermPTY::TmuxControlClient::Failure;
    using TopologyResult = std::variant<TermPTY::TmuxInventory, Failure>;

    static constexpr std::size_t maximumSessionChangeBytes = 80;

    struct State {
        std::uint64_t epoch = 0;
        bool ready = false;
        std::optional<std::uint32_t> sessionID;
        std::optional<TmuxNativeAttachmentEnd> end;
        std::optional<std::pair<std::uint64_t, TopologyResult>> completion;
        bool wakePending = false;
    };
    using Change = std::function<void(State&)>;

    void setWake(std::function<void()> wake);

    // Applies the change unless an end is known, then wakes once. Answers whether the state has
    // an end after the change.
    bool post(const Change& change);
    // The client is ready: set, and wake once.
    void markReady();
    // A copy of the state; the box keeps all but the completion and the pending wake.
    State take();

    // Runs body under the lock only while no end is known and the epoch is still `epoch`;
    // answers whether it ran.
    bool whenCurrent(std::uint64_t epoch, const std::function<void(const State&)>& body);
    bool isCurrent(std::uint64_t epoch);
    // The session number, only while no end is known and the epoch is still `epoch`.
    std::optional<std::uint32_t> sessionFor(std::uint64_t epoch);

    // The "session-changed" check: "$", the session's digits, one space and exactly the
    // expected name, at most 80 bytes; a change of number ends the attachment.
    static void checkSession(State& state, std::span<const std::uint8_t> arguments,
                             const std::string& expectedName);

  private:
    void wakeIf(bool wake);

    OmbryCommon::Locked<State> state_;
    OmbryCommon::Locked<std::function<void()>> wake_;
};

}  // namespace TermMux
