/*
 * Decides what becomes of each tool call a model makes. evaluate admits a call against the current
 * turn and its budget, checks data classes and arguments, then either runs a read-only tool and
 * records its output in the ledger, or stores a proposal in pending. confirm takes such a proposal
 * out once its receipt verifies, repeats the checks against the tool and the permissions as they
 * are now, and runs it. beginTurn has to come first, because a call must name the current turn.
 * The turn, the call count and the pending proposals are shared state under one lock.
 */
#include "ai-core/gate/AIToolGate.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/gate/AITurnCounter.h"
#include "ai-core/tools/AIToolCallChecks.h"
#include "ai-core/tools/AIToolPreview.h"
#include "platform/async/Clock.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

namespace {

// The redaction placeholders' brackets: keys may not hold the opening one, strings neither.
constexpr std::string_view placeholderOpen = "\u27E6";
constexpr std::string_view placeholderClose = "\u27E7";

// Null entries are skipped. emplace leaves an existing key alone, which is what makes the earlier
// of two tools with one name win.
std::map<std::string, std::shared_ptr<AITool>> registeredTools(
    const std::vector<std::shared_ptr<AITool>>& tools) {
    std::map<std::string, std::shared_ptr<AITool>> registered;
    for (const auto& tool : tools) {
        if (!tool) continue;
        std::string name = tool->name();
        if (isValidIdentifier(name)) registered.emplace(std::move(name), tool);
    }
    return registered;
}

// A tool's declared classes: nothing at all, or the effective ones (without "no-user-data").
std::optional<std::set<AIDataClass>> effectiveDataClasses(const AITool& tool) {
    std::set<AIDataClass> declared = tool.dataClasses();
    // Tested before noUserData is erased, because the two cases differ: a tool declaring {} gives
    // nullopt and evaluate refuses it, while one declaring {noUserData} gives an empty set, which
    // every permitted set includes.
    if (declared.empty()) return std::nullopt;
    declared.erase(AIDataClass::noUserData);
    return declared;
}

// Placeholder brackets anywhere in the arguments, or keys and strings that are not UTF-8 (a
// model's bytes that no tool should be handed as text).
bool holdsForbiddenText(const AIToolValue::Object& arguments) {
    // The walk keeps its own stack, so deeply nested arguments do not recurse.
    std::vector<const AIToolValue*> stack;
    // Returns true at the first bad key, which ends the whole search; otherwise the members'
    // values wait on the stack for the loop below.
    auto pushMembers = [&](const AIToolValue::Object& members) {
        for (const auto& [key, member] : members) {
            if (key.find(placeholderOpen) != std::string::npos || !isValidUTF8(key)) return true;
            stack.push_back(&member);
        }
        return false;
    };
    if (pushMembers(arguments)) return true;
    while (!stack.empty()) {
        const AIToolValue* value = stack.back();
        stack.pop_back();
        if (auto text = value->stringValue()) {
            if (text->find(placeholderOpen) != std::string::npos ||
                text->find(placeholderClose) != std::string::npos || !isValidUTF8(*text))
                return true;
        } else if (auto elements = value->arrayValue()) {
            for (const auto& element : *elements) stack.push_back(&element);
        } else if (auto members = value->objectValue()) {
            if (pushMembers(*members)) return true;
        }
    }
    return false;
}

// The argument checks after the size limits: a supported schema, conformance, no brackets.
bool argumentsFitTool(const AITool& tool, const AIToolValue::Object& arguments) {
    // Fetched once, so that both schema checks judge the same one. The && chain tests conformance
    // only against a schema that passed isSupported.
    AIJSONSchema schema = tool.parameters();
    return AIJSONSchema::isSupported(0, schema) &&
           AIJSONSchema::conforms(AIToolValue::object(arguments), 0, schema) &&
           !holdsForbiddenText(arguments);
}

// Only the cancelled values of AIError and AIToolGateError count; their other values and any other
// exception are ordinary failures. A tool may thus report cancellation in any of three ways and
// runReadOnly still answers with cancelled.
bool isCancellation(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OmbryAsync::CancellationError&) {
        return true;
    } catch (const AIError& error) {
        return error == AIError::cancelled();
    } catch (const AIToolGateError& error) {
        return error == AIToolGateError::cancelled;
    } catch (...) {
        return false;
    }
}

// Awaited ahead of the steps that leave a mark: before a call is counted, before a proposal is
// stored and before a tool runs.
Awaitable<void> throwIfCancelled() {
    bool cancelled = co_await OmbryAsync::isCancelled();
    if (cancelled) throw AIToolGateError::cancelled;
}

// Relies on system_clock counting from the Unix epoch, as C++20 requires. Fractions of a second
// are kept.
double secondsSince1970(std::chrono::system_clock::time_point date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<AIToolGate> AIToolGate::make(
    std::vector<std::shared_ptr<AITool>> tools,
    std::shared_ptr<const AIConfirmationAuthority> authority, std::int64_t maxCallsPerTurn,
    double proposalLifetime, std::shared_ptr<AITurnEvidenceLedger> ledger, WallClock now,
    UptimeClock uptime) {
    // The constructor is private, so make_shared cannot reach it. The gate has to be owned by a
    // shared_ptr because its coroutines call shared_from_this.
    return std::shared_ptr<AIToolGate>(
        new AIToolGate(std::move(tools), std::move(authority), maxCallsPerTurn, proposalLifetime,
                       std::move(ledger), std::move(now), std::move(uptime)));
}

// A null authority is replaced by one with a fresh random key, so receipts made by any other
// authority fail. NaN needs its own test because NaN < minimum is false: a lifetime of 0.2 or NaN
// becomes 1, while infinity is kept and gives proposals that never expire.
AIToolGate::AIToolGate(std::vector<std::shared_ptr<AITool>> tools,
                       std::shared_ptr<const AIConfirmationAuthority> authority,
                       std::int64_t maxCallsPerTurn, double proposalLifetime,
                       std::shared_ptr<AITurnEvidenceLedger> ledger, WallClock now,
                       UptimeClock uptime)
    : tools_(registeredTools(tools)),
      authority_(authority ? std::move(authority)
                           : std::make_shared<const AIConfirmationAuthority>()),
      maxCallsPerTurn_(std::max<std::int64_t>(maxCallsPerTurn, 0)),
      // Kept as a double all the way to the comparisons: an infinite or huge lifetime is valid.
      proposalLifetime_(std::isnan(proposalLifetime) || proposalLifetime < minimumProposalLifetime
                            ? minimumProposalLifetime
                            : proposalLifetime),
      ledger_(ledger ? std::move(ledger) : std::make_shared<AITurnEvidenceLedger>()),
      now_(std::move(now)),
      uptime_(std::move(uptime)) {}

double AIToolGate::bootTimeSeconds() {
    return std::chrono::duration<double>(OmbryAsync::continuousClock().now().time_since_epoch())
        .count();
}

// Takes no lock, since the table is const after construction; admitCall calls this while it holds
// the state lock.
std::shared_ptr<AITool> AIToolGate::tool(const std::string& name) const {
    auto found = tools_.find(name);
    return found == tools_.end() ? nullptr : found->second;
}

std::optional<AIToolEffect> AIToolGate::effect(std::string_view toolName) const {
    auto found = tool(std::string(toolName));
    if (!found) return std::nullopt;
    return found->effect();
}

std::vector<AIToolDefinition> AIToolGate::definitions() const {
    std::vector<AIToolDefinition> definitions;
    definitions.reserve(tools_.size());
    for (const auto& [name, tool] : tools_) definitions.push_back(tool->definition());
    return definitions;
}

Awaitable<AITurnID> AIToolGate::beginTurn() {
    // Kept in the coroutine frame so that the gate outlives the waits below even if the caller
    // drops its last reference. evaluate, evaluateAll and confirm do the same.
    auto self = shared_from_this();
    // Allocated under the gate's lock, so concurrent starts leave the newest turn current.
    AITurnID turn = state_.withLock([](State& state) {
        state.turn = AITurnCounter::next();
        state.callsThisTurn = 0;
        state.pending.clear();
        return *state.turn;
    });
    auto adopting = ledger_->begin(turn);
    co_await std::move(adopting);
    co_return turn;
}

std::optional<AITurnID> AIToolGate::currentTurn() const {
    return state_.withLock([](State& state) { return state.turn; });
}

// Checking and counting share one lock, so two concurrent calls cannot both take the last place.
// With a budget of 2, calls finding a count of 0 and 1 are admitted and the next finds 2 >= 2 and
// is refused.
std::shared_ptr<AITool> AIToolGate::admitCall(const AIToolCall& call, AITurnID turn) {
    return state_.withLock([&](State& state) {
        // An empty optional equals no turn, so every call is stale until the first beginTurn.
        if (state.turn != turn) throw AIToolGateError::staleTurn;
        if (!AIToolCallChecks::hasToolCallIDAndName(call.id, call.name))
            throw AIToolGateError::invalidArguments;
        auto found = tool(call.name);
        if (!found) throw AIToolGateError::unknownTool;
        if (state.callsThisTurn >= maxCallsPerTurn_) throw AIToolGateError::callBudgetExceeded;
        ++state.callsThisTurn;
        return found;
    });
}

Awaitable<AIToolDecision> AIToolGate::evaluate(AIToolCall call, AITurnID turn,
                                               std::set<AIDataClass> permitted) {
    auto self = shared_from_this();
    auto checking = throwIfCancelled();
    co_await std::move(checking);
    std::shared_ptr<AITool> tool = admitCall(call, turn);

    auto classes = effectiveDataClasses(*tool);
    // std::includes needs both ranges in the same order, which the two sets give.
    if (!classes ||
        !std::includes(permitted.begin(), permitted.end(), classes->begin(), classes->end()))
        throw AIToolGateError::dataClassNotPermitted;
    // The limits come first, so the schema check and the text search only walk arguments of
    // bounded size.
    if (!AIToolCallChecks::areToolArgumentsWithinLimits(call.arguments))
        throw AIToolGateError::invalidArguments;
    if (!argumentsFitTool(*tool, call.arguments)) throw AIToolGateError::invalidArguments;
    checking = throwIfCancelled();
    co_await std::move(checking);

    AIToolEffect effect = tool->effect();
    if (effect == AIToolEffect::readOnly) {
        auto running = runReadOnly(tool, std::move(call), turn, std::move(permitted));
        co_return co_await std::move(running);
    }
    std::string preview;
    // A tool's own preview is sanitized before it enters the proposal. Without one, only a write
    // falls back to the rendered name and arguments; any other effect is refused.
    if (auto own = tool->preview(call.arguments)) {
        preview = AIToolPreview::sanitizeText(*own);
    } else if (effect == AIToolEffect::write) {
        preview = AIToolPreview::render(tool->name(), call.arguments);
    } else {
        throw AIToolGateError::previewRequired;
    }
    AIActionProposal proposal = propose(*tool, call, turn, std::move(*classes), std::move(preview));
    checking = throwIfCancelled();
    co_await std::move(checking);
    state_.withLock([&](State& state) {
        // A turn that began since the call was admitted has dropped this proposal already.
        if (state.turn == turn) state.pending.emplace(proposal.id, proposal);
    });
    // Returned even if a newer turn kept it from being stored; confirming it then ends in
    // unknown-proposal.
    co_return AIToolDecision::proposed(std::move(proposal));
}

Awaitable<AIToolDecision> AIToolGate::runReadOnly(std::shared_ptr<AITool> tool, AIToolCall call,
                                                  AITurnID turn, std::set<AIDataClass> permitted) {
    std::optional<AIToolOutput> output;
    // The failure is carried out of the handler because co_await is not allowed inside a catch
    // block, and the cancellation state still has to be awaited.
    std::exception_ptr failure;
    try {
        auto running = tool->execute(call.arguments);
        output.emplace(co_await std::move(running));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancellation outranks both outcomes: a failure is then reported as cancelled, and a finished
    // output is dropped without becoming evidence.
    bool cancelled = co_await OmbryAsync::isCancelled();
    if (failure)
        throw cancelled || isCancellation(failure) ? AIToolGateError::cancelled
                                                   : AIToolGateError::toolFailed;
    if (cancelled) throw AIToolGateError::cancelled;
    // The classes the tool declares now must still be declared and permitted: an output that
    // would carry others is dropped rather than entering the conversation and the evidence.
    auto classes = effectiveDataClasses(*tool);
    if (!classes ||
        !std::includes(permitted.begin(), permitted.end(), classes->begin(), classes->end()))
        throw AIToolGateError::toolFailed;
    // Replaces whatever classes the output carried with those the tool declares.
    output->dataClasses = std::move(*classes);
    // Recorded under the turn the call was admitted in, which may no longer be the current one.
    auto recording = ledger_->record(output->text, output->citationIDs, turn);
    co_await std::move(recording);
    co_return AIToolDecision::executed(std::move(call), std::move(*output));
}

AIActionProposal AIToolGate::propose(const AITool& tool, const AIToolCall& call, AITurnID turn,
                                     std::set<AIDataClass> classes, std::string preview) const {
    AIActionProposal proposal;
    proposal.id = UUID::random();
    proposal.turn = turn;
    proposal.call = call;
    proposal.effect = tool.effect();
    proposal.dataClasses = std::move(classes);
    proposal.preview = std::move(preview);
    // Both deadlines use the same lifetime. This one is the date the receipt covers;
    // checkNotExpired reads only the uptime one, so changing the wall clock neither extends nor
    // shortens a proposal.
    proposal.expiresAt = secondsSince1970(now_()) + proposalLifetime_;
    proposal.expiresAtUptime = uptime_() + proposalLifetime_;
    return proposal;
}

Awaitable<std::vector<AIToolDecision>> AIToolGate::evaluateAll(std::vector<AIToolCall> calls,
                                                               AITurnID turn,
                                                               std::set<AIDataClass> permitted) {
    auto self = shared_from_this();
    if (!AIToolCallChecks::isWellFormedToolCallList(calls)) throw AIToolGateError::invalidArguments;
    std::vector<AIToolDecision> decisions;
    decisions.reserve(calls.size());
    for (auto& call : calls) {
        auto evaluating = evaluate(std::move(call), turn, permitted);
        // Calls run strictly one after another. With 3 places left in the budget and 5 calls that
        // pass the other checks, the fourth throws and the three decisions are lost with the
        // exception, though proposals they stored stay pending.
        decisions.push_back(co_await std::move(evaluating));
    }
    co_return decisions;
}

AIActionProposal AIToolGate::takeConfirmed(const AIActionProposal& presented,
                                           const AIConfirmationReceipt& receipt) {
    return state_.withLock([&](State& state) {
        auto found = state.pending.find(presented.id);
        // The presented copy must equal the stored one, so a proposal whose arguments were altered
        // counts as unknown. The receipt is then verified against the stored copy.
        if (found == state.pending.end() || !(found->second == presented))
            throw AIToolGateError::unknownProposal;
        if (receipt.proposalID != found->second.id) throw AIToolGateError::invalidReceipt;
        if (!authority_->verifies(receipt, found->second)) throw AIToolGateError::invalidReceipt;
        // Removed before any wait, so two confirmations can never both take it.
        AIActionProposal taken = std::move(found->second);
        state.pending.erase(found);
        return taken;
    });
}

void AIToolGate::checkNotExpired(const AIActionProposal& proposal) const {
    // The deadline itself counts as expired: a proposal made at uptime 1000 with a lifetime of 300
    // passes at 1299.9 and fails at 1300. The negated form also rejects NaN.
    if (!(proposal.expiresAtUptime > uptime_())) throw AIToolGateError::proposalExpired;
}

void AIToolGate::checkToolUnchanged(const AITool& tool, const AIActionProposal& proposal) const {
    // Asks the tool again, since its effect and classes may differ from those the person was
    // shown.
    auto classes = effectiveDataClasses(tool);
    if (!classes || tool.effect() != proposal.effect || *classes != proposal.dataClasses)
        throw AIToolGateError::policyChanged;
}

Awaitable<AIToolOutput> AIToolGate::confirm(AIActionProposal presented,
                                            AIConfirmationReceipt receipt,
                                            PermittedDataClasses currentPermittedDataClasses) {
    auto self = shared_from_this();
    // Comes before takeConfirmed, so oversized arguments are refused before the comparison.
    if (!AIToolCallChecks::areToolArgumentsWithinLimits(presented.call.arguments))
        throw AIToolGateError::invalidArguments;
    const AIActionProposal proposal = takeConfirmed(presented, receipt);
    auto checking = throwIfCancelled();
    co_await std::move(checking);
    checkNotExpired(proposal);

    std::optional<std::set<AIDataClass>> permittedNow;
    // A missing callback and one that throws both leave permittedNow empty, which ends in
    // policy-changed unless the task was cancelled.
    try {
        if (currentPermittedDataClasses) {
            auto asking = currentPermittedDataClasses(proposal);
            permittedNow.emplace(co_await std::move(asking));
        }
    } catch (...) {
    }
    bool cancelled = co_await OmbryAsync::isCancelled();
    if (cancelled) throw AIToolGateError::cancelled;
    if (!permittedNow) throw AIToolGateError::policyChanged;

    // The proposal has already left pending, so a beginTurn during the waits could not drop it
    // there; this test stops it instead.
    if (currentTurn() != proposal.turn) throw AIToolGateError::staleTurn;
    checkNotExpired(proposal);
    auto tool = this->tool(proposal.call.name);
    if (!tool) throw AIToolGateError::unknownTool;
    checkToolUnchanged(*tool, proposal);
    if (!std::includes(permittedNow->begin(), permittedNow->end(), proposal.dataClasses.begin(),
                       proposal.dataClasses.end()))
        throw AIToolGateError::policyChanged;
    if (!argumentsFitTool(*tool, proposal.call.arguments)) throw AIToolGateError::invalidArguments;
    // Repeated because argumentsFitTool calls into the tool for its schema.
    checkToolUnchanged(*tool, proposal);
    checking = throwIfCancelled();
    co_await std::move(checking);
    checkNotExpired(proposal);

    std::optional<AIToolOutput> output;
    // Whatever the tool throws, cancellation included, ends as tool-failed; unlike runReadOnly,
    // nothing asks about cancellation after the run.
    try {
        auto running = tool->execute(proposal.call.arguments);
        output.emplace(co_await std::move(running));
    } catch (...) {
    }
    if (!output) throw AIToolGateError::toolFailed;
    auto classes = effectiveDataClasses(*tool);
    if (classes.value_or(std::set<AIDataClass>{}) != proposal.dataClasses)
        throw AIToolGateError::toolFailed;
    // A confirmed action is not evidence and does not count against the budget.
    AIToolOutput confirmed(std::move(output->text), std::move(output->citationIDs));
    confirmed.dataClasses = proposal.dataClasses;
    co_return confirmed;
}

Awaitable<AIToolOutput> AIToolGate::confirm(AIActionProposal proposal,
                                            AIConfirmationReceipt receipt) {
    PermittedDataClasses unavailable;  // obtaining the permissions always fails
    // The empty std::function tests false in the other overload, which leaves the permissions
    // unset.
    return confirm(std::move(proposal), std::move(receipt), std::move(unavailable));
}

void AIToolGate::discardProposal(const UUID& id) {
    // Does not stop a confirmation that has already taken the proposal out.
    state_.withLock([&](State& state) { state.pending.erase(id); });
}

std::vector<AIActionProposal> AIToolGate::pendingProposals() const {
    std::vector<AIActionProposal> proposals = state_.withLock([](State& state) {
        std::vector<AIActionProposal> listed;
        listed.reserve(state.pending.size());
        for (const auto& [id, proposal] : state.pending) listed.push_back(proposal);
        return listed;
    });
    // Sorts the copies after the lock is released. Equal deadlines keep the map's order, by id.
    std::stable_sort(proposals.begin(), proposals.end(), [](const auto& a, const auto& b) {
        return a.expiresAtUptime < b.expiresAtUptime;
    });
    return proposals;
}

}  // namespace VarekAICore
