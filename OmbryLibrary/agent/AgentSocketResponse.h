// A response of the agent socket: whether the request succeeded, with text output, an error for
// people or a structured result.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "OmbryLibrary/agent/JSONValue.h"

namespace OmbryLibrary {

struct AgentSocketResponse {
    bool ok = false;
    std::optional<std::string> output;
    std::optional<std::string> error;
    // Written with JSON null when it is the null value; JSON null reads as absent.
    std::optional<JSONValue> result;

    static AgentSocketResponse failure(std::string error);

    // Nothing when "ok" is missing or not a Boolean or an optional member has another type.
    static std::optional<AgentSocketResponse> read(const nlohmann::json& object);
    nlohmann::json json() const;

    friend bool operator==(const AgentSocketResponse&, const AgentSocketResponse&) = default;
};

}  // namespace OmbryLibrary
