// The reconnection of remote panes as the application's root installs it, for a test: a
// supervisor of the test's own on the given clock and the pane effects that reach it, for the
// test's pane factory to hand its panes; a center it cleans up through cancels the supervisor's
// reconnections of the panes it lets go, and drops their grants in an agent bridge of its own,
// until this goes (the center must outlive it).
#pragma once

#include <memory>

#include "app/attention/AttentionCenter.h"
#include "app/entry/ApplicationPaneCleanup.h"
#include "app/remote/ReconnectSupervisor.h"
#include "app/remote/RemotePanes.h"
#include "app/session/PaneEffects.h"
#include "app/tests/support/PaneSessionServices.h"

namespace Ombry::Testing {

struct RemotePaneEffects {
    explicit RemotePaneEffects(
        std::shared_ptr<TermMux::ReconnectClock> clock = mainLoopReconnectClock())
        : supervisor(std::move(clock)) {
        installRemotePanes(*effects, supervisor);
    }
    ~RemotePaneEffects() {
        if (center_) center_->setCleanup(std::make_shared<PaneCleanup>());
    }
    void cleanUpThrough(AttentionCenter& center) {
        center.setCleanup(applicationPaneCleanup(sessionServices.bridge, supervisor));
        center_ = &center;
    }
    RemotePaneEffects(const RemotePaneEffects&) = delete;
    RemotePaneEffects& operator=(const RemotePaneEffects&) = delete;

    PaneSessionServices sessionServices;
    ReconnectSupervisor supervisor;
    // Its hook reaches the supervisor: gone first.
    std::shared_ptr<PaneEffects> effects = std::make_shared<PaneEffects>();

  private:
    AttentionCenter* center_ = nullptr;
};

}  // namespace Ombry::Testing
