// At start: removes the editor sockets and agent-bridge folders that instances which have ended
// (killed, crashed) left in the runtime folder; those of running instances stay.
#pragma once

namespace Ombry {

void sweepAbandonedBridges();

}  // namespace Ombry
