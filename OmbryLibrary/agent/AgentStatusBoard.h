// One status per pane, merged from agent events with a fixed precedence: once a pane's agent has
// reported through its hooks, reports read from the terminal are ignored except "ended".
//
// Invariants: at most one status per pane, stored under its own pane identifier; hasHooks never
// turns false while the status exists. A plain value with no lock: its owner serialises access.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/agent/AgentEvent.h"
#include "OmbryLibrary/agent/AgentStatus.h"

namespace OmbryLibrary {

class AgentStatusBoard {
  public:
    // Merges the event; the pane's new status when it had none or its state or agent changed.
    std::optional<AgentStatus> apply(const AgentEvent& event);
    void removeStatus(std::string_view pane);
    const AgentStatus* status(std::string_view pane) const;
    const std::map<std::string, AgentStatus, std::less<>>& statuses() const { return statuses_; }
    // Needing attention first, then working, then ended; newest update first within a rank.
    std::vector<AgentStatus> sortedStatuses() const;

    friend bool operator==(const AgentStatusBoard&, const AgentStatusBoard&) = default;

  private:
    std::map<std::string, AgentStatus, std::less<>> statuses_;
};

}  // namespace OmbryLibrary
