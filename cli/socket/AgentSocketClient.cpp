// Sending one agent socket request and reading its response record.
#include "cli/socket/AgentSocketClient.h"

#include <nlohmann/json.hpp>

namespace OmbryCLI {

OmbryLibrary::AgentSocketResponse AgentSocketClient::send(
    const std::string& socketPath, const OmbryLibrary::AgentSocketRequest& request,
    std::chrono::steady_clock::duration timeout) {
    // The timeout becomes a fixed point in time once, so retries inside the exchange share it
    // instead of starting it anew.
    const std::string reply =
        LineExchange::exchange(socketPath, request.json().dump() + "\n", maximumReplyBytes,
                               std::chrono::steady_clock::now() + timeout);
    // Without exceptions, bad JSON parses to a discarded value, which is no object and so ends as
    // malformedReply.
    const auto object = nlohmann::json::parse(reply, nullptr, false);
    auto response =
        object.is_object() ? OmbryLibrary::AgentSocketResponse::read(object) : std::nullopt;
    if (!response) throw LineExchange::Failure(LineExchange::Failure::Case::malformedReply, 0);
    return *response;
}

}  // namespace OmbryCLI
