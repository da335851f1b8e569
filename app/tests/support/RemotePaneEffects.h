// The reconnection of remote panes as the application's root installs it, for a test: a
// supervisor of the test's own on the given clock and the pane effects that reach it, for the
// test's pane factory to hand its panes. The attention center's clean-up is the supervisor's
// until this goes.
#pragma once

#include <memory>

#include "app/pane/PaneEffects.h"
#include "app/remote/ReconnectSupervisor.h"
#include "app/remote/RemotePanes.h"

namespace Ombry::Testing {

struct RemotePaneEffects {
    explicit RemotePaneEffects(std::shared_ptr<ReconnectClock> clock = mainLoopReconnectClock())
        : supervisor(std::move(clock)) {
        installRemotePanes(*effects, supervisor);
    }
    ~RemotePaneEffects() { withdrawRemotePanes(); }
    RemotePaneEffects(const RemotePaneEffects&) = delete;
    RemotePaneEffects& operator=(const RemotePaneEffects&) = delete;

    ReconnectSupervisor supervisor;
    // Its hook reaches the supervisor: gone first.
    std::shared_ptr<PaneEffects> effects = std::make_shared<PaneEffects>();
};

}  // namespace Ombry::Testing
