// Automatic reconnection of remote panes. When a remote pane's ssh ends, the reconnect policy
// decides; on a retry the supervisor lays a counting-down banner over the pane and schedules one
// restart of the pane's launch plan after the policy's delay ("Reconnect Now" runs it at once,
// "Stop" cancels it and shows the exit banner). The attempt count of a pane survives a
// successful restart, so repeated drops back off and finally give up.
//
// Invariants: at most one pending restart and one banner per pane; a scheduled step runs at most
// once; a pane that closes or goes away drops its entries and its pending restart. One shared
// instance; main thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "app/remote/ReconnectClock.h"

namespace Ombry {

class PaneView;
class ReconnectBanner;

class ReconnectSupervisor final {
  public:
    static constexpr const char* reconnectingToastPrefix = "Reconnecting to ";

    static ReconnectSupervisor& shared();

    // True when a reconnection is scheduled for the pane (the caller shows nothing more).
    bool paneExited(PaneView& pane, std::int32_t status, double elapsed);
    // Drops the pane's pending restart and attempt count.
    void cancel(const PaneView& pane);

    // The last attempt recorded for the pane (also one that is gone), 0 when none.
    std::int64_t attempts(const PaneView* pane) const;
    bool isPending(const PaneView* pane) const;
    // Replaceable for tests.
    void setClock(std::shared_ptr<ReconnectClock> clock) { clock_ = std::move(clock); }

  private:
    struct Step {
        QPointer<PaneView> pane;
        QPointer<ReconnectBanner> banner;
        const PaneView* identity;
        std::int32_t status;
        std::int64_t attempt;
        std::string label;
    };
    ReconnectSupervisor() = default;
    void reconnect(const Step& step);
    void stop(const Step& step);
    // Entries leave with the pane.
    void watch(PaneView& pane);

    std::unordered_map<const PaneView*, std::int64_t> attempts_;
    std::unordered_map<const PaneView*, ReconnectClock::Handle> pending_;
    std::set<const PaneView*> watched_;
    std::shared_ptr<ReconnectClock> clock_ = ReconnectClock::mainLoop();
};

}  // namespace Ombry
