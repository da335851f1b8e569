// Encoding and strict decoding of launch plans.
#include "OmbryLibrary/ssh/SSHLaunchPlanCoding.h"

#include "OmbryLibrary/ssh/HostProfileCoding.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;
using Directive = SSHLaunchPlan::AgentDirective;

// Anything but disabled gets the second name, so a further directive needs a branch here and in
// decodeSSHLaunchPlan.
const char* directiveName(Directive directive) {
    return directive == Directive::disabled ? "disabled" : "removeInherited";
}

// A missing key and a value of another type give the same empty result. That suffices for required
// keys; optionalText tells the two apart.
std::optional<std::string> text(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<bool> truth(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

// An optional key: absent is fine, present must be text.
bool optionalText(const Json& object, const char* key, std::optional<std::string>& out) {
    // A key holding null is present but not text, so it fails.
    if (!object.contains(key)) return true;
    out = text(object, key);
    return out.has_value();
}

}  // namespace

// Absent optionals leave their key out and are not written as null, which the decoder would
// refuse.
Json encodeSSHLaunchPlan(const SSHLaunchPlan& plan) {
    Json out = Json::object();
    out["executable"] = plan.executable;
    out["arguments"] = plan.arguments;
    out["environment"] = plan.environment;
    out["destination"] = plan.destination;
    out["label"] = plan.label;
    out["transport"] = plan.transport == SSHLaunchPlan::Transport::mosh ? "mosh" : "ssh";
    out["integration"] = plan.integration;
    if (plan.tmuxSession) out["tmuxSession"] = *plan.tmuxSession;
    out["autoReconnect"] = plan.autoReconnect;
    if (plan.controlPath) out["controlPath"] = *plan.controlPath;
    out["environmentLabel"] = encodeHostEnvironment(plan.environmentLabel);
    if (plan.agentDirective) out["agentDirective"] = directiveName(*plan.agentDirective);
    return out;
}

// Each failure returns at once, so a caller gets a complete plan or nothing. Keys the decoder does
// not know are ignored.
std::optional<SSHLaunchPlan> decodeSSHLaunchPlan(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    SSHLaunchPlan plan;
    auto executable = text(object, "executable");
    auto destination = text(object, "destination");
    auto label = text(object, "label");
    auto transport = text(object, "transport");
    auto integration = truth(object, "integration");
    auto autoReconnect = truth(object, "autoReconnect");
    if (!executable || !destination || !label || !transport || !integration || !autoReconnect)
        return std::nullopt;
    // Needed because the assignment further down turns everything except "mosh" into ssh; without
    // this test a misspelt transport would pass as ssh.
    if (*transport != "ssh" && *transport != "mosh") return std::nullopt;

    auto arguments = object.find("arguments");
    if (arguments == object.end() || !arguments->is_array()) return std::nullopt;
    // One element that is not text refuses the whole plan; skipping it would shift the words after
    // it and change what the command means.
    for (const auto& argument : *arguments) {
        if (!argument.is_string()) return std::nullopt;
        plan.arguments.push_back(argument.get<std::string>());
    }
    auto environment = object.find("environment");
    if (environment == object.end() || !environment->is_object()) return std::nullopt;
    // An empty object is fine and means that the plan sets no variable.
    for (const auto& [key, value] : environment->items()) {
        if (!value.is_string()) return std::nullopt;
        plan.environment[key] = value.get<std::string>();
    }
    auto environmentLabel = object.find("environmentLabel");
    if (environmentLabel == object.end()) return std::nullopt;
    // Only the key's presence is checked here; the type and content of its value are left to
    // decodeHostEnvironment.
    auto decodedLabel = decodeHostEnvironment(*environmentLabel);
    if (!decodedLabel) return std::nullopt;

    if (!optionalText(object, "tmuxSession", plan.tmuxSession) ||
        !optionalText(object, "controlPath", plan.controlPath))
        return std::nullopt;
    std::optional<std::string> directive;
    if (!optionalText(object, "agentDirective", directive)) return std::nullopt;
    // An unknown directive refuses the plan. Dropping it would be worse than failing:
    // applyEnvironment would then leave an inherited SSH_AUTH_SOCK in the child that the plan
    // meant to remove.
    if (directive) {
        if (*directive == "disabled")
            plan.agentDirective = Directive::disabled;
        else if (*directive == "removeInherited")
            plan.agentDirective = Directive::removeInherited;
        else
            return std::nullopt;
    }
    plan.executable = *executable;
    plan.destination = *destination;
    plan.label = *label;
    plan.transport =
        *transport == "mosh" ? SSHLaunchPlan::Transport::mosh : SSHLaunchPlan::Transport::ssh;
    plan.integration = *integration;
    plan.autoReconnect = *autoReconnect;
    plan.environmentLabel = *decodedLabel;
    return plan;
}

}  // namespace OmbryLibrary
