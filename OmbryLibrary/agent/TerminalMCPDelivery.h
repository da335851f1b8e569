// What a request handler hands the broker to send: the complete response line and, for a read,
// the approval that guards every send of it. A queued-proposal answer has no approval.
#pragma once

#include <memory>
#include <string>

#include "OmbryLibrary/agent/TerminalMCPApproval.h"

namespace OmbryLibrary {

struct TerminalMCPDelivery {
    std::string packet;
    std::shared_ptr<TerminalMCPApproval> approval;  // null: sent without a liveness test
};

}  // namespace OmbryLibrary
