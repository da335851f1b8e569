// The tool's side of the agent socket records: one request record out on the editor socket,
// one response record back, within a deadline.
#pragma once

#include <chrono>
#include <string>

#include "OmbryLibrary/agent/AgentSocketRequest.h"
#include "OmbryLibrary/agent/AgentSocketResponse.h"
#include "cli/socket/LineExchange.h"

namespace OmbryCLI {

struct AgentSocketClient {
    static constexpr std::size_t maximumReplyBytes = 65536;

    // Throws LineExchange::Failure (malformedReply for a reply that is not a response record).
    static OmbryLibrary::AgentSocketResponse send(const std::string& socketPath,
                                                  const OmbryLibrary::AgentSocketRequest& request,
                                                  std::chrono::steady_clock::duration timeout);
};

}  // namespace OmbryCLI
