/*
 * Checks when a pending command is run, asked about or refused, and how such an action is stored
 * as JSON. A helper builds the action, which carries its risk assessment; the policy decides from
 * that together with the origin, the folder scope, the production mark and the grants made for the
 * plan. Grants are made by record and change later decisions, so the order of calls matters in the
 * plan tests. The last tests cover the action by itself.
 */
#include "OmbryLibrary/safety/ApprovalPolicy.h"

#include <gtest/gtest.h>

#include <string>

#include "ai-core/base/AIDecodingError.h"
#include "OmbryLibrary/safety/CommandRisk.h"
#include "OmbryLibrary/safety/ControlCharacter.h"

namespace {

using OmbryLibrary::ActionOrigin;
using OmbryLibrary::ApprovalChoice;
using OmbryLibrary::ApprovalDecision;
using OmbryLibrary::ApprovalPolicy;
using OmbryLibrary::PendingAction;
using OmbryLibrary::RiskAssessment;
using OmbryLibrary::RiskFlag;
using OmbryLibrary::RiskLevel;
using VarekAICore::AIDecodingError;

// Without an assessment the action works one out from the command. Passing one overrides it, which
// lets a test pair a command with a level it would not get by itself.
PendingAction action(const std::string& command, ActionOrigin origin = ActionOrigin::model,
                     std::optional<std::string> directory = std::nullopt,
                     std::optional<RiskAssessment> assessment = std::nullopt,
                     bool production = false) {
    return PendingAction("id-1", command, std::move(directory), origin,
                         std::string(OmbryLibrary::requesterPhrase(origin)), std::move(assessment),
                         production);
}

TEST(ApprovalPolicyTest, ControlCharactersAreRefusedBeforeAnythingElse) {
    const ApprovalPolicy policy;
    const auto refusal = ApprovalDecision::refuse(std::string(ApprovalPolicy::controlCharacterRefusal));
    EXPECT_EQ(policy.decision(action("ls\n")), refusal);
    EXPECT_EQ(policy.decision(action("ls\r")), refusal);
    // This action comes from the user and targets production, yet it is refused and not asked, so
    // the control character is what decides. Tab, on the next line, is let through.
    EXPECT_EQ(policy.decision(action("ls\x7F", ActionOrigin::user, std::nullopt, std::nullopt, true)),
              refusal);
    EXPECT_EQ(policy.decision(action("ls\t-la")), ApprovalDecision::run());
    EXPECT_EQ(ApprovalPolicy::controlCharacterRefusal,
              "The command holds control characters or several lines.");
    // The length is passed because a plain literal would end at the zero byte and leave just the
    // a.
    EXPECT_TRUE(OmbryLibrary::containsControlCharacter(std::string("a\0b", 3)));
    EXPECT_FALSE(OmbryLibrary::containsControlCharacter("caf\u00e9\t\u202E"));
}

// The decision for a read-only command without flags, per origin, in scope.
TEST(ApprovalPolicyTest, EachOriginOfARoutineCommand) {
    const ApprovalPolicy policy;
    struct Case {
        ActionOrigin origin;
        ApprovalDecision decision;
        const char* phrase;
    };
    // The command is the same throughout, so the origin alone makes the difference: the listing is
    // asked about after tool output and runs for the other four. The policy has no scope, so the
    // missing directory does not matter.
    for (const auto& example :
         {Case{ActionOrigin::user, ApprovalDecision::run(), "you"},
          Case{ActionOrigin::model, ApprovalDecision::run(), "the local model"},
          Case{ActionOrigin::toolOutput, ApprovalDecision::ask(true),
               "the model, after reading command output"},
          Case{ActionOrigin::mcp, ApprovalDecision::run(), "an MCP client"},
          Case{ActionOrigin::externalAgent, ApprovalDecision::run(), "an agent"}}) {
        EXPECT_EQ(policy.decision(action("ls -la", example.origin)), example.decision);
        EXPECT_EQ(OmbryLibrary::requesterPhrase(example.origin), example.phrase);
    }
}

TEST(ApprovalPolicyTest, LevelsAndFlagsDecideWhatIsAsked) {
    const ApprovalPolicy policy;
    // ask(true) offers approval for the whole plan, ask(false) does not. Deleting, network use and
    // reading credentials come without the offer.
    EXPECT_EQ(policy.decision(action("make")), ApprovalDecision::ask(true));
    EXPECT_EQ(policy.decision(action("rm -rf build")), ApprovalDecision::ask(false));
    EXPECT_EQ(policy.decision(action("curl -s url")), ApprovalDecision::ask(false));
    EXPECT_EQ(policy.decision(action("cat ~/.aws/credentials")), ApprovalDecision::ask(false));
    EXPECT_EQ(policy.decision(action("ssh host")), ApprovalDecision::ask(false));
    EXPECT_EQ(policy.decision(action("mkdir x")), ApprovalDecision::run());
}

TEST(ApprovalPolicyTest, ScopeCoversTheFolderAndItsSubfoldersOnly) {
    const ApprovalPolicy policy(std::string("/a/b"));
    const auto in = [&](std::optional<std::string> directory) {
        return policy.decision(action("ls", ActionOrigin::model, std::move(directory))) ==
               ApprovalDecision::run();
    };
    // Once a scope is set, an action without a directory counts as outside it.
    EXPECT_FALSE(in(std::nullopt));
    EXPECT_TRUE(in("/a/b"));
    EXPECT_TRUE(in("/a/b/c"));
    // A shared prefix is not enough: /a/bc begins with /a/b, but no slash follows there.
    EXPECT_FALSE(in("/a/bc"));
    EXPECT_FALSE(in("/a"));
    const ApprovalPolicy slashed(std::string("/a/b/"));
    // The scope is compared as written, with its last slash kept, so /a/b lies outside /a/b/ while
    // /a/b/ itself and /a/b/c lie inside.
    EXPECT_NE(slashed.decision(action("ls", ActionOrigin::model, "/a/b")), ApprovalDecision::run());
    EXPECT_EQ(slashed.decision(action("ls", ActionOrigin::model, "/a/b/")), ApprovalDecision::run());
    EXPECT_EQ(slashed.decision(action("ls", ActionOrigin::model, "/a/b/c")), ApprovalDecision::run());
    // Out of scope, a routine command is asked and may be approved for the plan.
    EXPECT_EQ(policy.decision(action("ls", ActionOrigin::model, "/a/bc")), ApprovalDecision::ask(true));
}

TEST(ApprovalPolicyTest, PlanGrantsLetLikeCommandsRun) {
    ApprovalPolicy policy(std::string("/work"));
    const auto commit = action("git commit -m x", ActionOrigin::model, "/work");
    ASSERT_EQ(commit.assessment, RiskAssessment(RiskLevel::write, {}, "git commit changes the repository"));
    EXPECT_EQ(policy.decision(commit), ApprovalDecision::ask(true));
    // Neither once nor deny may leave a grant behind; forPlan does.
    policy.record(ApprovalChoice::once, commit);
    policy.record(ApprovalChoice::deny, commit);
    EXPECT_TRUE(policy.planGrants().empty());
    policy.record(ApprovalChoice::forPlan, commit);
    // The key joins program, level number and flags with bars: git, 2 for write, and nothing after
    // the last bar because there are no flags.
    EXPECT_EQ(policy.planGrants(), (std::set<std::string>{"git|2|"}));

    // Same program, level and flags: runs, whatever the scope and origin.
    EXPECT_EQ(policy.decision(action("/usr/bin/git commit -m y", ActionOrigin::toolOutput, "/elsewhere")),
              ApprovalDecision::run());
    // A destructive git command is another key and is never granted.
    const auto reset = action("git reset --hard", ActionOrigin::model, "/work",
                              RiskAssessment(RiskLevel::write, {}, "x"));
    // The level passed in counts and not the command text, so this action also has the key git|2|
    // and runs on the grant.
    EXPECT_EQ(policy.decision(reset), ApprovalDecision::run());
    const auto destructive = action("git commit -m z", ActionOrigin::model, "/work",
                                    RiskAssessment(RiskLevel::destructive, {}, "x"));
    EXPECT_EQ(policy.decision(destructive), ApprovalDecision::ask(false));
    // Even an explicit forPlan is ignored for a destructive action, so the set keeps its one
    // entry.
    policy.record(ApprovalChoice::forPlan, destructive);
    EXPECT_EQ(policy.planGrants().size(), 1U);

    // Flagged actions are never granted.
    const auto flagged = action("git push", ActionOrigin::model, "/work");
    // A flagged action does have a key, so having a key does not mean that it can be granted.
    EXPECT_EQ(ApprovalPolicy::planKey(flagged), "git|2|network");
    policy.record(ApprovalChoice::forPlan, flagged);
    EXPECT_EQ(policy.planGrants().size(), 1U);

    policy.revokePlanGrants();
    EXPECT_TRUE(policy.planGrants().empty());
    EXPECT_EQ(policy.decision(action("git commit -m y", ActionOrigin::model, "/work")),
              ApprovalDecision::ask(true));
}

TEST(ApprovalPolicyTest, ProductionIsAlwaysAskedAndNeverGranted) {
    ApprovalPolicy policy;
    // This grant comes from an action outside production. The production action below has the same
    // program, level and flags, so it is the production mark that still makes the policy ask, even
    // for the user.
    policy.record(ApprovalChoice::forPlan, action("git status"));
    ASSERT_EQ(policy.planGrants(), (std::set<std::string>{"git|0|"}));
    const auto production = action("git status", ActionOrigin::user, std::nullopt, std::nullopt, true);
    // The mark adds a reason to the assessment but leaves the level at safe and the flags empty.
    EXPECT_EQ(production.assessment,
              RiskAssessment(RiskLevel::safe, {}, std::vector<std::string>{"git status reads", "production target"}));
    EXPECT_EQ(policy.decision(production), ApprovalDecision::ask(false));
    policy.record(ApprovalChoice::forPlan, production);
    EXPECT_EQ(policy.planGrants().size(), 1U);
}

TEST(ApprovalPolicyTest, PlanKeysNeedExactlyOneCommandWithWords) {
    EXPECT_EQ(ApprovalPolicy::planKey(action("git status")), "git|0|");
    // Two commands give no key even when both run the same program. A lone redirection and empty
    // text have no program word to build one from.
    EXPECT_EQ(ApprovalPolicy::planKey(action("make && make install")), std::nullopt);
    EXPECT_EQ(ApprovalPolicy::planKey(action("> out")), std::nullopt);
    EXPECT_EQ(ApprovalPolicy::planKey(action("")), std::nullopt);
    EXPECT_EQ(ApprovalPolicy::planKey(action("sudo -u root bash -c x")), "sudo|2|interpreter,privileged");
    ApprovalPolicy policy;
    const auto both = action("make && make install");
    // Without a key there is nothing to store, so the choice is silently ignored.
    policy.record(ApprovalChoice::forPlan, both);
    EXPECT_TRUE(policy.planGrants().empty());
    EXPECT_TRUE(ApprovalPolicy::allowsPlanGrant(RiskLevel::write, {}));
    EXPECT_FALSE(ApprovalPolicy::allowsPlanGrant(RiskLevel::destructive, {}));
    // One flag rules out a grant even at a level below destructive.
    EXPECT_FALSE(ApprovalPolicy::allowsPlanGrant(RiskLevel::readOnly, {RiskFlag::opaque}));
}

TEST(PendingActionTest, MadeWithAssessmentAndFingerprint) {
    const auto made = action("rm -rf ~");
    EXPECT_EQ(made.assessment, OmbryLibrary::CommandRisk::assess("rm -rf ~"));
    EXPECT_EQ(made.fingerprint(), OmbryLibrary::CommandRisk::fingerprint("rm -rf ~"));
    EXPECT_TRUE(made.matches("rm -rf ~"));
    // The text must match to the character: one trailing space makes it another command.
    EXPECT_FALSE(made.matches("rm -rf ~ "));
}

TEST(PendingActionTest, JSONKeepsKeyOrderAndRoundTrips) {
    const auto made = action("git push --force", ActionOrigin::externalAgent, "/work");
    const auto json = made.toJSON();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // This order is not alphabetical, so toJSON has to return a type that keeps insertion order;
    // nlohmann::json by default sorts its keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "command", "directory", "origin", "requester",
                                              "assessment", "production", "fingerprint"}));
    EXPECT_EQ(json["origin"], "externalAgent");
    // The parsed copy has its keys sorted, so reading must not depend on their order.
    EXPECT_EQ(PendingAction::fromJSON(nlohmann::json::parse(json.dump())), made);

    const auto without = action("ls");
    EXPECT_FALSE(without.toJSON().contains("directory"));
    EXPECT_EQ(PendingAction::fromJSON(nlohmann::json::parse(without.toJSON().dump())).directory,
              std::nullopt);

    // The fingerprint is read as stored, not recomputed.
    auto stored = nlohmann::json::parse(made.toJSON().dump());
    stored["fingerprint"] = "abc";
    EXPECT_EQ(PendingAction::fromJSON(stored).fingerprint(), "abc");
}

TEST(PendingActionTest, JSONRefusals) {
    const auto valid = nlohmann::json::parse(action("ls", ActionOrigin::mcp, "/w").toJSON().dump());
    // The directory is missing from this list because it is optional: absent and null both read as
    // no directory.
    for (const char* key : {"id", "command", "origin", "requester", "assessment", "production",
                            "fingerprint"}) {
        // Each case changes a fresh copy, so the exception can come from that one change alone.
        auto missing = valid;
        missing.erase(key);
        EXPECT_THROW(PendingAction::fromJSON(missing), AIDecodingError) << key;
    }
    auto origin = valid;
    origin["origin"] = "root";
    EXPECT_THROW(PendingAction::fromJSON(origin), AIDecodingError);
    auto level = valid;
    // A value of the right type is not enough: the level has to be a known number, just as origin
    // and flags have to be known names.
    level["assessment"]["level"] = 7;
    EXPECT_THROW(PendingAction::fromJSON(level), AIDecodingError);
    auto flag = valid;
    flag["assessment"]["flags"] = {"sudo"};
    EXPECT_THROW(PendingAction::fromJSON(flag), AIDecodingError);
    auto production = valid;
    production["production"] = "yes";
    EXPECT_THROW(PendingAction::fromJSON(production), AIDecodingError);
    auto nullDirectory = valid;
    nullDirectory["directory"] = nullptr;
    EXPECT_EQ(PendingAction::fromJSON(nullDirectory).directory, std::nullopt);
}

}  // namespace
