// A one-read approval: the exact response line the user allowed an agent to read once, valid
// strictly before a fixed monotonic instant and revocable at any moment. The broker sends the
// bytes of a read only while the approval stays live, one send at a time under its lock, so a
// revocation also stops a delivery under way between two sends.
//
// Invariants: once revoked, never live again; the packet is handed out at most once, and a
// refused take destroys it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "common/Locked.h"

namespace OmbryLibrary {

class TerminalMCPApproval final {
  public:
    using Clock = std::chrono::steady_clock;
    // What one send step returns: the signed byte count of a single send.
    using SendStep = std::function<ssize_t()>;
    struct NotLive {};

    TerminalMCPApproval(Clock::time_point expires, std::string packet);

    Clock::time_point expires() const { return expires_; }

    // The packet when live at now; it is cleared whatever the answer.
    std::optional<std::string> take(Clock::time_point now);
    void revoke();
    // Runs the step under the lock when live at now and returns its result; NotLive without
    // running it otherwise. Whether the packet was taken does not matter here.
    std::variant<ssize_t, NotLive> whileLive(Clock::time_point now, const SendStep& step);

  private:
    struct State {
        std::optional<std::string> packet;
        bool revoked = false;
    };
    static bool isLive(const State& state, Clock::time_point now, Clock::time_point expires) {
        return !state.revoked && now < expires;
    }

    const Clock::time_point expires_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace OmbryLibrary
