// The automatic reconnection of remote panes, without its banner: whether a remote pane whose ssh
// ended is tried again (the reconnect policy over the attempts made for the pane), the one
// restart pending per pane on the clock, and the attempt count, which the pane that runs the
// program again takes over, so repeated drops back off and finally give up. Generic over the
// pane, which is only compared by identity.
//
// Invariants: at most one pending restart per pane; a scheduled restart's action runs at most
// once, and never after the restart was taken, cancelled or gave way to a newer one. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "OmbryLibrary/ssh/ReconnectPolicy.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermMux/workspace/ReconnectClock.h"

namespace TermMux {

template <typename Pane>
class ReconnectModel {
  public:
    struct Retry {
        std::int64_t attempt = 0;  // counting from 1
        double delay = 0;          // seconds before the restart
        std::string label;         // the plan's label
    };

    explicit ReconnectModel(std::shared_ptr<ReconnectClock> clock) : clock_(std::move(clock)) {}
    const std::shared_ptr<ReconnectClock>& clock() const { return clock_; }
    void setClock(std::shared_ptr<ReconnectClock> clock) { clock_ = std::move(clock); }

    // The pane's program ended with the exit code after running `elapsed` seconds. A retry when
    // its remote target's plan is ssh and the policy says so; any other decision of the policy
    // drops the pane's count. A local or mosh pane is none of the reconnection's business.
    std::optional<Retry> decide(const Pane* pane,
                                const std::optional<OmbryLibrary::SSHTarget>& remote,
                                std::int32_t code, double elapsed) {
        using OmbryLibrary::ReconnectPolicy;
        if (!remote || !remote->plan) return std::nullopt;
        const auto& plan = *remote->plan;
        if (plan.transport == OmbryLibrary::SSHLaunchPlan::Transport::mosh) return std::nullopt;
        const auto decision =
            ReconnectPolicy::decide(code, attempts(pane), plan.autoReconnect, elapsed);
        if (decision.kind != ReconnectPolicy::Decision::Kind::retry) {
            attempts_.erase(pane);
            return std::nullopt;
        }
        return Retry{decision.attempt, decision.delay, plan.label};
    }

    // The pane's restart, due after the delay: then `due` runs (it takes the restart). A restart
    // still pending for the pane gives way.
    void schedule(const Pane* pane, double delay, std::function<void()> due) {
        if (auto found = pending_.find(pane); found != pending_.end()) found->second.cancel();
        pending_.insert_or_assign(pane, clock_->schedule(delay, std::move(due)));
    }
    // "Reconnect Now": the clock will not run the restart; it stays pending for take().
    void hurry(const Pane* pane) {
        if (auto found = pending_.find(pane); found != pending_.end()) found->second.cancel();
    }
    // The restart runs: false when it ran already, was stopped or never was. The pane's count
    // goes with it; the pane that runs the program again gets it back through restarted().
    bool take(const Pane* pane) {
        if (pending_.erase(pane) == 0) return false;
        attempts_.erase(pane);
        return true;
    }
    void restarted(const Pane* running, std::int64_t attempt) { attempts_[running] = attempt; }
    // Drops the pane's pending restart and its count (stopped, or the pane is gone).
    void cancel(const Pane* pane) {
        hurry(pane);
        pending_.erase(pane);
        attempts_.erase(pane);
    }

    // The last attempt counted for the pane (also one that is gone), 0 when none.
    std::int64_t attempts(const Pane* pane) const {
        const auto found = attempts_.find(pane);
        return found == attempts_.end() ? 0 : found->second;
    }
    bool isPending(const Pane* pane) const { return pending_.contains(pane); }

  private:
    std::shared_ptr<ReconnectClock> clock_;
    std::unordered_map<const Pane*, std::int64_t> attempts_;
    std::unordered_map<const Pane*, ReconnectClock::Handle> pending_;
};

}  // namespace TermMux
