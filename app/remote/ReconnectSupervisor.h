// Automatic reconnection of remote panes, the banner's side: when the reconnection's model
// (TermMux::ReconnectModel) retries a pane whose ssh ended, the supervisor lays a counting-down
// banner over the pane and has the model schedule one restart of the pane's launch plan after
// the policy's delay ("Reconnect Now" runs it at once, "Stop" cancels it and shows the exit
// banner); the restart runs through the pane's tab.
//
// Invariants: at most one banner per pane; a pane that closes or goes away drops its entries and
// its pending restart; once the supervisor is gone its pending restarts and its banners' buttons
// do nothing. The composition root owns the application's; main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "TermMux/workspace/ReconnectModel.h"
#include "app/remote/MainLoopReconnectClock.h"
#include "app/session/WeakPane.h"

namespace Ombry {

class PaneControls;
class ReconnectBanner;

class ReconnectSupervisor final {
  public:
    static constexpr const char* reconnectingToastPrefix = "Reconnecting to ";

    explicit ReconnectSupervisor(
        std::shared_ptr<TermMux::ReconnectClock> clock = mainLoopReconnectClock())
        : model_(std::move(clock)) {}
    ReconnectSupervisor(const ReconnectSupervisor&) = delete;
    ReconnectSupervisor& operator=(const ReconnectSupervisor&) = delete;

    // True when a reconnection is scheduled for the pane (the caller shows nothing more).
    bool paneExited(PaneControls& pane, std::int32_t status, double elapsed);
    // Drops the pane's pending restart and attempt count.
    void cancel(const PaneControls& pane);

    // The last attempt recorded for the pane (also one that is gone), 0 when none.
    std::int64_t attempts(const PaneControls* pane) const { return model_.attempts(pane); }
    bool isPending(const PaneControls* pane) const { return model_.isPending(pane); }
    // Replaceable for tests.
    void setClock(std::shared_ptr<TermMux::ReconnectClock> clock) {
        model_.setClock(std::move(clock));
    }

  private:
    struct Step {
        WeakPane pane;
        QPointer<ReconnectBanner> banner;
        const PaneControls* identity;
        std::int32_t status;
        std::int64_t attempt;
        std::string label;
    };
    void reconnect(const Step& step);
    void stop(const Step& step);
    // Entries leave with the pane.
    void watch(PaneControls& pane);

    TermMux::ReconnectModel<PaneControls> model_;
    std::set<const PaneControls*> watched_;
    // Goes with the supervisor: what the clock, a banner or a pane's end calls checks it first.
    QObject lifetime_;
};

}  // namespace Ombry
