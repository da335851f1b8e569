// A request of the agent socket: the command-line tool, acting for a coding agent in a pane,
// names a method, carries the pane's token and may carry a pane, a payload, a capability and
// structured arguments. Reading checks only the shape; whoever answers checks the version,
// the token and the method.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "OmbryLibrary/agent/JSONValue.h"

namespace OmbryLibrary {

struct AgentSocketRequest {
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t v = currentVersion;
    std::string token;
    std::optional<std::string> pane;
    std::string method;
    std::optional<std::string> payload;
    std::optional<std::string> capability;
    std::optional<JSONValue::Object> arguments;

    // A request of the current version.
    static AgentSocketRequest make(std::string token, std::optional<std::string> pane,
                                   std::string method, std::optional<std::string> payload = {},
                                   std::optional<std::string> capability = {},
                                   std::optional<JSONValue::Object> arguments = {});

    // Nothing when "v" is not a JSON integer, "token" or "method" is missing or not a string,
    // an optional member has another type, or "arguments" is not an object.
    static std::optional<AgentSocketRequest> read(const nlohmann::json& object);
    nlohmann::json json() const;

    friend bool operator==(const AgentSocketRequest&, const AgentSocketRequest&) = default;
};

}  // namespace OmbryLibrary
