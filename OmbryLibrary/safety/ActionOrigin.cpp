/*
 * Turns an origin into its raw text and its prompt wording, and raw text back into an origin. The
 * reverse lookup compares against rawValue over allActionOrigins, so a new enumerator must join
 * that array as well as both switches.
 */
#include "OmbryLibrary/safety/ActionOrigin.h"

namespace OmbryLibrary {

std::string_view rawValue(ActionOrigin origin) {
    switch (origin) {
        case ActionOrigin::user: return "user";
        case ActionOrigin::model: return "model";
        case ActionOrigin::toolOutput: return "toolOutput";
        case ActionOrigin::mcp: return "mcp";
        case ActionOrigin::externalAgent: return "externalAgent";
    }
    return {};
}

std::optional<ActionOrigin> actionOrigin(std::string_view raw) {
    for (const auto origin : allActionOrigins) {
        // The match is exact: "mcp" is found, while "MCP" and empty text give nothing.
        if (rawValue(origin) == raw) return origin;
    }
    return std::nullopt;
}

std::string_view requesterPhrase(ActionOrigin origin) {
    switch (origin) {
        case ActionOrigin::user: return "you";
        case ActionOrigin::model: return "the local model";
        case ActionOrigin::toolOutput: return "the model, after reading command output";
        case ActionOrigin::mcp: return "an MCP client";
        case ActionOrigin::externalAgent: return "an agent";
    }
    return {};
}

}  // namespace OmbryLibrary
