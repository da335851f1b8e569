/*
 * Decides whether an action runs, is refused or is put to the user, and remembers answers given
 * for the whole plan. decision reads the grants that record adds, and both build the key with
 * planKey, so a grant is found again only while the two agree on it. Grants last until they are
 * revoked.
 */
#include "OmbryLibrary/safety/ApprovalPolicy.h"

#include "OmbryLibrary/safety/ArgumentTests.h"
#include "OmbryLibrary/safety/ControlCharacter.h"
#include "OmbryLibrary/safety/ShellTokenizer.h"

namespace OmbryLibrary {

std::string_view rawValue(ApprovalChoice choice) {
    switch (choice) {
        case ApprovalChoice::once: return "once";
        case ApprovalChoice::forPlan: return "forPlan";
        case ApprovalChoice::deny: return "deny";
    }
    return {};
}

bool ApprovalPolicy::allowsPlanGrant(RiskLevel level, RiskFlags flags) {
    return level <= RiskLevel::write && flags.empty();
}

std::optional<std::string> ApprovalPolicy::planKey(const PendingAction& action) {
    const auto commands =
        ShellTokenizer::simpleCommands(ShellTokenizer::tokenize(action.command).tokens);
    // A pipeline or list has several programs, and one key could not speak for them all.
    if (commands.size() != 1 || commands.front().words.empty()) return std::nullopt;
    std::string key(ArgumentTests::baseName(commands.front().words.front().text));
    key += '|';
    key += std::to_string(rawValue(action.assessment.level()));
    key += '|';
    bool first = true;
    // Sorted flags keep the key independent of the order in which they were found. Grants are
    // stored only without flags, so a stored key ends in "|".
    for (const auto flag : action.assessment.flags().sorted()) {
        if (!first) key += ',';
        key += rawValue(flag);
        first = false;
    }
    return key;
}

bool ApprovalPolicy::inScope(const PendingAction& action) const {
    if (!scope_) return true;
    if (!action.directory) return false;
    if (*action.directory == *scope_) return true;
    // The added slash keeps scope "/work/app" from covering "/work/application"; a scope of "/"
    // already ends in one.
    const auto prefix = scope_->ends_with('/') ? *scope_ : *scope_ + "/";
    return action.directory->starts_with(prefix);
}

ApprovalDecision ApprovalPolicy::decision(const PendingAction& action) const {
    // Comes first, so neither a grant nor a safe level can let such a command through.
    if (containsControlCharacter(action.command)) {
        return ApprovalDecision::refuse(std::string(controlCharacterRefusal));
    }
    // Production actions are asked about each time, before grants are looked at.
    if (action.production()) return ApprovalDecision::ask(false);
    const auto level = action.assessment.level();
    const auto flags = action.assessment.flags();
    if (level <= RiskLevel::safe && flags.empty() && action.origin != ActionOrigin::toolOutput &&
        inScope(action)) {
        return ApprovalDecision::run();
    }
    if (level < RiskLevel::destructive && flags.empty()) {
        const auto key = planKey(action);
        if (key && planGrants_.contains(*key)) return ApprovalDecision::run();
    }
    if (level == RiskLevel::destructive) return ApprovalDecision::ask(false);
    return ApprovalDecision::ask(flags.empty());
}

void ApprovalPolicy::record(ApprovalChoice choice, const PendingAction& action) {
    // Repeats the limits here, so an unsuitable forPlan answer leaves no grant.
    if (choice != ApprovalChoice::forPlan || action.production() ||
        !allowsPlanGrant(action.assessment.level(), action.assessment.flags())) {
        return;
    }
    if (const auto key = planKey(action)) planGrants_.insert(*key);
}

}  // namespace OmbryLibrary
