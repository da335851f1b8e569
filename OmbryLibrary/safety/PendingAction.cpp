/*
 * Holds a command together with its risk assessment and fingerprint, so that a command seen later
 * can be compared with the one held here. The constructor derives what it is not given, and the
 * JSON form carries the derived values along, so reading it back repeats neither the assessment
 * nor the production escalation.
 */
#include "OmbryLibrary/safety/PendingAction.h"

#include "ai-core/base/AIDecodingError.h"
#include "OmbryLibrary/safety/CommandRisk.h"

namespace OmbryLibrary {

namespace JSONRead = VarekAICore::JSONRead;
using VarekAICore::AIDecodingError;

// Members are initialised in the order the class declares them, so command has to be declared
// before assessment and fingerprint_, which are computed from it. They read this->command because
// the parameter of that name has been moved from.
PendingAction::PendingAction(std::string id, std::string command,
                             std::optional<std::string> directory, ActionOrigin origin,
                             std::string requester, std::optional<RiskAssessment> assessment,
                             bool production)
    : id(std::move(id)),
      command(std::move(command)),
      directory(std::move(directory)),
      origin(origin),
      requester(std::move(requester)),
      assessment(assessment ? std::move(*assessment) : CommandRisk::assess(this->command)),
      production_(production),
      fingerprint_(CommandRisk::fingerprint(this->command)) {
    // This also raises an assessment the caller supplied, so callers should pass one that has not
    // been escalated yet.
    if (production_) this->assessment = this->assessment.escalatedForProduction();
}

// Fingerprints are compared, not texts, so two spellings with the same fingerprint match.
bool PendingAction::matches(std::string_view other) const {
    return CommandRisk::fingerprint(other) == fingerprint_;
}

nlohmann::ordered_json PendingAction::toJSON() const {
    nlohmann::ordered_json json;
    json["id"] = id;
    json["command"] = command;
    if (directory) json["directory"] = *directory;
    json["origin"] = std::string(rawValue(origin));
    json["requester"] = requester;
    json["assessment"] = assessment.toJSON();
    json["production"] = production_;
    json["fingerprint"] = fingerprint_;
    return json;
}

PendingAction PendingAction::fromJSON(const nlohmann::json& json) {
    JSONRead::object(json, "PendingAction");
    // Fields are set directly because the stored assessment already includes the escalation;
    // passing it through the constructor with production set would escalate it a second time.
    PendingAction action;
    action.id = JSONRead::string(JSONRead::required(json, "id"));
    action.command = JSONRead::string(JSONRead::required(json, "command"));
    if (const auto* directory = JSONRead::optional(json, "directory")) {
        action.directory = JSONRead::string(*directory);
    }
    const auto origin = actionOrigin(JSONRead::string(JSONRead::required(json, "origin")));
    if (!origin) {
        throw AIDecodingError(AIDecodingError::Kind::dataCorrupted,
                              "Cannot initialize ActionOrigin from invalid String value.");
    }
    action.origin = *origin;
    action.requester = JSONRead::string(JSONRead::required(json, "requester"));
    action.assessment = RiskAssessment::fromJSON(JSONRead::required(json, "assessment"));
    action.production_ = JSONRead::boolean(JSONRead::required(json, "production"));
    action.fingerprint_ = JSONRead::string(JSONRead::required(json, "fingerprint"));
    return action;
}

}  // namespace OmbryLibrary
