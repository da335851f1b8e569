#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ai-core/gate/AIConfirmationAuthority.h"
#include "ai-core/gate/AIToolDecision.h"
#include "ai-core/gate/AIToolGateError.h"
#include "ai-core/gate/AITurnEvidenceLedger.h"
#include "ai-core/runtime/AILocked.h"
#include "ai-core/tools/AITool.h"
#include "platform/async/Async.h"

namespace VarekAICore {

// Stands between a model and the tools it may call. Each call is refused with an
// AIToolGateError, run at once (read-only tools only; their outputs become the turn's evidence),
// or turned into a proposal that runs only when confirmed with a receipt of the gate's
// authority, after every check is made again.
// Invariants: every pending proposal belongs to the current turn (a new turn drops them all);
// the calls counted in a turn never exceed the budget; the tool table never changes.
// State sits behind one lock taken only between waits, never across one and never around a
// call into a tool; after each wait the checks that the wait could have changed run again.
// Operations throw only AIToolGateError.
class AIToolGate final : public std::enable_shared_from_this<AIToolGate> {
  public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    // Seconds on a clock that never goes back and ignores changes of the wall clock.
    using UptimeClock = std::function<double()>;
    // The data classes permitted now for a proposal being confirmed; may fail.
    using PermittedDataClasses =
        std::function<OmbryAsync::Awaitable<std::set<AIDataClass>>(AIActionProposal)>;

    static constexpr std::int64_t defaultMaxCallsPerTurn = 16;
    static constexpr double defaultProposalLifetime = 300;
    static constexpr double minimumProposalLifetime = 1;

    // Registers each tool whose name passes the identifier rule and is not taken yet (the first
    // wins; others are dropped silently). A negative budget counts as 0; a lifetime below 1
    // second or not a number as 1 second. Without a ledger the gate makes its own.
    static std::shared_ptr<AIToolGate> make(
        std::vector<std::shared_ptr<AITool>> tools,
        std::shared_ptr<const AIConfirmationAuthority> authority,
        std::int64_t maxCallsPerTurn = defaultMaxCallsPerTurn,
        double proposalLifetime = defaultProposalLifetime,
        std::shared_ptr<AITurnEvidenceLedger> ledger = nullptr,
        WallClock now = [] { return std::chrono::system_clock::now(); },
        UptimeClock uptime = bootTimeSeconds);

    // The system's boot-time clock (counts through suspend), in seconds.
    static double bootTimeSeconds();

    std::int64_t maxCallsPerTurn() const { return maxCallsPerTurn_; }
    double proposalLifetime() const { return proposalLifetime_; }
    const std::shared_ptr<AITurnEvidenceLedger>& ledger() const { return ledger_; }

    // The effect of the tool registered under exactly that name; reads no gate state.
    std::optional<AIToolEffect> effect(std::string_view toolName) const;
    std::optional<AIToolEffect> effectOfTool(std::string_view toolName) const {
        return effect(toolName);
    }
    // One definition per registered tool, ascending by name, read from the tools now.
    std::vector<AIToolDefinition> definitions() const;

    // Starts a new turn: resets the budget, drops every pending proposal, has the ledger adopt it.
    OmbryAsync::Awaitable<AITurnID> beginTurn();
    std::optional<AITurnID> currentTurn() const;

    // The checks in order: cancelled, stale-turn, invalid-arguments (blank id or name),
    // unknown-tool, call-budget-exceeded (from here the call counts), data-class-not-permitted,
    // invalid-arguments (limits, schema, placeholder brackets), cancelled; then a read-only tool
    // runs, any other tool becomes a proposal (preview-required without a preview, unless the
    // effect is "write", which gets the default preview).
    OmbryAsync::Awaitable<AIToolDecision> evaluate(AIToolCall call, AITurnID turn,
                                                   std::set<AIDataClass> permitted);
    OmbryAsync::Awaitable<AIToolDecision> submit(AIToolCall call, AITurnID turn,
                                                 std::set<AIDataClass> permitted) {
        return evaluate(std::move(call), turn, std::move(permitted));
    }
    // The batch must be well formed (at most 64 calls, ids and names not blank, ids distinct),
    // else invalid-arguments and nothing runs; then each call in order. The first failure ends the
    // batch; what earlier calls did stays done.
    OmbryAsync::Awaitable<std::vector<AIToolDecision>> evaluateAll(std::vector<AIToolCall> calls,
                                                                   AITurnID turn,
                                                                   std::set<AIDataClass> permitted);

    // Runs a pending proposal the person confirmed. Up to the receipt check a failure leaves it
    // pending; after that it is used up whatever the outcome.
    OmbryAsync::Awaitable<AIToolOutput> confirm(AIActionProposal proposal,
                                                AIConfirmationReceipt receipt,
                                                PermittedDataClasses currentPermittedDataClasses);
    // As above with permissions that cannot be obtained: a valid receipt uses the proposal up and
    // ends in policy-changed (or cancelled); the tool never runs.
    OmbryAsync::Awaitable<AIToolOutput> confirm(AIActionProposal proposal,
                                                AIConfirmationReceipt receipt);

    // Removes the pending proposal with that id, if any.
    void discardProposal(const UUID& id);
    void withdrawProposal(const UUID& id) { discardProposal(id); }
    // Every pending proposal, expired ones included, by ascending expiresAtUptime (stable).
    std::vector<AIActionProposal> pendingProposals() const;

  private:
    struct State {
        std::int64_t callsThisTurn = 0;
        std::optional<AITurnID> turn;
        std::map<UUID, AIActionProposal> pending;
    };

    AIToolGate(std::vector<std::shared_ptr<AITool>> tools,
               std::shared_ptr<const AIConfirmationAuthority> authority,
               std::int64_t maxCallsPerTurn, double proposalLifetime,
               std::shared_ptr<AITurnEvidenceLedger> ledger, WallClock now, UptimeClock uptime);

    std::shared_ptr<AITool> tool(const std::string& name) const;
    // Steps that read and change the gate's state before a call is looked at further.
    std::shared_ptr<AITool> admitCall(const AIToolCall& call, AITurnID turn);
    OmbryAsync::Awaitable<AIToolDecision> runReadOnly(std::shared_ptr<AITool> tool, AIToolCall call,
                                                      AITurnID turn,
                                                      std::set<AIDataClass> permitted);
    AIActionProposal propose(const AITool& tool, const AIToolCall& call, AITurnID turn,
                             std::set<AIDataClass> classes, std::string preview) const;
    // Takes the matching proposal out of pending once its receipt verifies.
    AIActionProposal takeConfirmed(const AIActionProposal& presented,
                                   const AIConfirmationReceipt& receipt);
    void checkNotExpired(const AIActionProposal& proposal) const;
    void checkToolUnchanged(const AITool& tool, const AIActionProposal& proposal) const;

    const std::map<std::string, std::shared_ptr<AITool>> tools_;
    const std::shared_ptr<const AIConfirmationAuthority> authority_;
    const std::int64_t maxCallsPerTurn_;
    const double proposalLifetime_;
    const std::shared_ptr<AITurnEvidenceLedger> ledger_;
    const WallClock now_;
    const UptimeClock uptime_;
    mutable AILocked<State> state_;
};

}  // namespace VarekAICore
