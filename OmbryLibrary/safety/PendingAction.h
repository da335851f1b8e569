// A command proposed for running, with where it would run, who asked and its judgement.
// Invariants: production and fingerprint are fixed when the action is made; the assessment of a
// production action is already escalated.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OmbryLibrary/safety/ActionOrigin.h"
#include "OmbryLibrary/safety/RiskAssessment.h"

namespace OmbryLibrary {

class PendingAction {
  public:
    // Without an assessment the command is assessed here; a production action's assessment is
    // escalated for production. The fingerprint of the command is stored.
    PendingAction(std::string id, std::string command, std::optional<std::string> directory,
                  ActionOrigin origin, std::string requester,
                  std::optional<RiskAssessment> assessment, bool production);

    std::string id;
    std::string command;
    std::optional<std::string> directory;
    ActionOrigin origin;
    std::string requester;
    RiskAssessment assessment;

    bool production() const { return production_; }
    const std::string& fingerprint() const { return fingerprint_; }
    // Whether a command has the stored fingerprint.
    bool matches(std::string_view command) const;

    // Keys in the order id, command, directory (only when present), origin, requester,
    // assessment, production, fingerprint.
    nlohmann::ordered_json toJSON() const;
    // The fingerprint is read back as stored. Throws VarekAICore::AIDecodingError for a
    // missing required key, a wrong type or an unknown origin, level or flag.
    static PendingAction fromJSON(const nlohmann::json& json);

    friend bool operator==(const PendingAction&, const PendingAction&) = default;

  private:
    PendingAction() = default;

    bool production_ = false;
    std::string fingerprint_;
};

}  // namespace OmbryLibrary
