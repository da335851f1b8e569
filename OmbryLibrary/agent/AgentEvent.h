// One report of what a coding agent in a pane is doing, from its hooks, from what the pane
// showed, or from the process running in it. Its JSON form is also the command-line tool's.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/agent/AgentKind.h"
#include "OmbryLibrary/agent/AgentRecordJSON.h"
#include "OmbryLibrary/agent/AgentState.h"

namespace OmbryLibrary {

struct AgentEvent {
    enum class Source { hook, terminal, process };

    std::string pane;
    AgentKind agent = AgentKind::other;
    AgentState state = AgentState::working;
    std::optional<std::string> message;
    std::optional<std::string> sessionID;
    std::optional<std::string> directory;
    std::optional<std::string> tool;
    Source source = Source::hook;
    AgentRecordJSON::TimeStamp time;

    // "hook", "terminal", "process".
    static std::string_view rawValue(Source source);
    static std::optional<Source> sourceFromRawValue(std::string_view text);

    // Nothing when a required member is missing, a raw value is unknown or a member has another
    // type; optional strings may be absent or null.
    static std::optional<AgentEvent> read(const nlohmann::json& object);
    nlohmann::json json() const;

    friend bool operator==(const AgentEvent&, const AgentEvent&) = default;
};

}  // namespace OmbryLibrary
