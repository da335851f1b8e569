// The process's one agent bridge broker, made on first use (the first local pane) with the
// shared activity log and the Qt main thread as its main queue; reads go to the output share and
// drafts to the proposal window. A broker whose set-up failed is not tried again until stop();
// after stop() the next use makes a new one, so no pane is given the socket of a stopped broker.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/agent/TerminalMCPBroker.h"

namespace Ombry {

struct TerminalMCPBrokerShared {
    // The broker; null when it is unavailable.
    static std::shared_ptr<OmbryLibrary::TerminalMCPBroker> broker();
    // Its socket path; none when unavailable.
    static std::optional<std::string> socketPath();
    // Stops the broker when one was made and forgets it; safe to call more than once.
    static void stop();
};

}  // namespace Ombry
