// What the system shows for one pane's coding agent: its latest state, since when, when it was
// last heard from, and whether its own hooks have reported.
//
// Invariants: message holds at most messageLimit user-perceived characters; since <= updated
// when built by the board.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "OmbryLibrary/agent/AgentKind.h"
#include "OmbryLibrary/agent/AgentRecordJSON.h"
#include "OmbryLibrary/agent/AgentState.h"

namespace OmbryLibrary {

struct AgentStatus {
    // The longest message kept, in extended grapheme clusters.
    static constexpr std::size_t messageLimit = 300;

    std::string pane;
    AgentKind agent = AgentKind::other;
    AgentState state = AgentState::working;
    std::optional<std::string> message;
    std::optional<std::string> sessionID;
    std::optional<std::string> directory;
    AgentRecordJSON::TimeStamp since;
    AgentRecordJSON::TimeStamp updated;
    bool hasHooks = false;

    static std::optional<AgentStatus> read(const nlohmann::json& object);
    nlohmann::json json() const;

    friend bool operator==(const AgentStatus&, const AgentStatus&) = default;
};

}  // namespace OmbryLibrary
