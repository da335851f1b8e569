// The Model Context Protocol's server side over stdio: JSON-RPC 2.0, one message a line.
// It answers initialize, ping, tools/list and tools/call (the agent bridge tools), ignores
// notifications and responses, and answers anything else with the JSON-RPC error that fits:
// a line that is not JSON (-32700), a message that is not a JSON-RPC 2.0 request (-32600), an
// unknown method (-32601), unknown tools and malformed arguments (-32602). Nothing deeper than
// maximumDepth is ever built, so a hostile line costs bounded stack.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/mcp/AgentBridgeTools.h"

namespace OmbryCLI {

class MCPServer final {
  public:
    // A longer line is answered as not JSON and skipped.
    static constexpr std::size_t maximumLineBytes = 1024 * 1024;
    // A message nested deeper is answered as an invalid request (a notification not at all).
    static constexpr int maximumDepth = 32;
    static constexpr const char* serverName = "ombry-mcp";
    static constexpr const char* serverVersion = "1.0.0";

    explicit MCPServer(const AgentBridgeTools& tools) : tools_(tools) {}

    // The response line (without its newline) to one message line; none when nothing answers.
    std::optional<std::string> handle(std::string_view line) const;
    // Serves until the input ends; one answer line per request, flushed at once.
    void serve(std::istream& input, std::ostream& output) const;

  private:
    const AgentBridgeTools& tools_;
};

}  // namespace OmbryCLI
