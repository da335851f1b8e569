/*
 * Has the editor server sweep its application folder first, then the broker folder class sweep its
 * own.
 */
#include "app/entry/AbandonedBridgeSweep.h"

#include "OmbryLibrary/agent/TerminalMCPBrokerFolder.h"
#include "app/editor/EditorServer.h"

namespace Ombry {

void sweepAbandonedBridges() {
    EditorServer::sweepAbandoned(EditorServer::applicationFolder());
    OmbryLibrary::TerminalMCPBrokerFolder::sweepAbandoned();
}

}  // namespace Ombry
