// Whether a proposed command may run unasked, must be shown to the user (and whether the user
// may approve it for the rest of the plan), or is refused; and the plan grants that the user's
// answers for the whole plan leave behind.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "OmbryLibrary/safety/PendingAction.h"

namespace OmbryLibrary {

// The user's answer to an approval prompt.
enum class ApprovalChoice { once, forPlan, deny };

std::string_view rawValue(ApprovalChoice choice);

struct ApprovalDecision {
    enum class Kind { ask, refuse, run };
    Kind kind = Kind::ask;
    // ask: the prompt may offer approval for the whole plan.
    bool allowsForPlan = false;
    // refuse: the reason shown.
    std::string reason;

    static ApprovalDecision ask(bool allowsForPlan) { return {Kind::ask, allowsForPlan, {}}; }
    static ApprovalDecision refuse(std::string reason) {
        return {Kind::refuse, false, std::move(reason)};
    }
    static ApprovalDecision run() { return {Kind::run, false, {}}; }
    friend bool operator==(const ApprovalDecision&, const ApprovalDecision&) = default;
};

class ApprovalPolicy {
  public:
    static constexpr std::string_view controlCharacterRefusal =
        "The command holds control characters or several lines.";

    explicit ApprovalPolicy(std::optional<std::string> scope = std::nullopt)
        : scope_(std::move(scope)) {}

    const std::set<std::string>& planGrants() const { return planGrants_; }
    const std::optional<std::string>& scope() const { return scope_; }

    ApprovalDecision decision(const PendingAction& action) const;
    // Only forPlan on a non-production action of level at most write without flags adds a
    // grant (when the action has a plan key); nothing else changes the grants.
    void record(ApprovalChoice choice, const PendingAction& action);
    void revokePlanGrants() { planGrants_.clear(); }

    static bool allowsPlanGrant(RiskLevel level, RiskFlags flags);
    // Program base name, level ordinal and sorted flag raw values, joined with "|"; nothing
    // unless the command is exactly one simple command with words.
    static std::optional<std::string> planKey(const PendingAction& action);

    friend bool operator==(const ApprovalPolicy&, const ApprovalPolicy&) = default;

  private:
    bool inScope(const PendingAction& action) const;

    std::set<std::string> planGrants_;
    std::optional<std::string> scope_;
};

}  // namespace OmbryLibrary
