// ombry-mcp: the stdio MCP server that a coding agent in an Ombry pane starts, for the pane's
// agent bridge.
#include <signal.h>

#include <iostream>

#include "cli/ProcessEnvironment.h"
#include "cli/mcp/MCPServer.h"

int main() {
    ::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    const OmbryCLI::AgentBridgeTools tools(OmbryCLI::processEnvironment());
    OmbryCLI::MCPServer(tools).serve(std::cin, std::cout);
    return 0;
}
