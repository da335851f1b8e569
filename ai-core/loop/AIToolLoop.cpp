/*
 * Drives the non-streaming tool loop and holds the steps that the streaming loop shares. run takes
 * the start, begin opens a gate turn, and each round then generates an answer, appends its
 * messages and passes its calls to toolStep. LoopState carries the growing conversation and the
 * round receipts from step to step. Each return of run goes through finish, which builds the loop
 * receipt, hands it off and appends it last.
 */
#include "ai-core/loop/AIToolLoop.h"

namespace VarekAICore::AIToolLoop {

using OmbryAsync::Awaitable;

namespace {

// One ending of the loop. Without a round result the round limit was reached.
Awaitable<AIToolLoopResult> finish(LoopState state, std::shared_ptr<AIRunner> runner,
                                   AIExecutionStart start, std::optional<AIGenerationResult> round,
                                   std::vector<AIActionProposal> proposals) {
    // Cancellation is read once and outranks the round's result, so output, proposals and receipt
    // outcome agree. The proposals are dropped, leaving no call waiting for a person after a
    // cancelled run.
    bool cancelled = co_await OmbryAsync::isCancelled();
    decltype(AIGenerationResult::output) output = AIError::cancelled();
    if (cancelled) {
        proposals.clear();
    } else if (round) {
        output = round->output;
    } else {
        output = AIError::toolRoundsExceeded();
    }
    AIExecutionOutcome outcome = cancelled ? AIExecutionOutcome::from(AIError::cancelled())
                                 : round   ? round->receipt.outcome
                                         : AIExecutionOutcome::from(AIError::toolRoundsExceeded());
    // Built before the push below, because loopReceipt lists the ids found in state.receipts;
    // pushing first would make the loop receipt one of its own rounds.
    AIExecutionReceipt receipt = loopReceipt(state, *runner, start, std::move(outcome), false);
    auto handing = runner->handOff(receipt);
    co_await std::move(handing);
    state.receipts.push_back(receipt);
    co_return AIToolLoopResult{AIGenerationResult{std::move(output), std::move(receipt)},
                               std::move(proposals), std::move(state.request.messages), state.turn,
                               std::move(state.receipts)};
}

}  // namespace

std::string refusalText(std::string_view code) {
    return "Tool call refused (" + std::string(code) + ").";
}

Awaitable<LoopState> begin(AIGenerationRequest request, std::shared_ptr<AIToolGate> gate) {
    auto beginning = gate->beginTurn();
    AITurnID turn = co_await std::move(beginning);
    request.tools = gate->definitions();
    // The request and the returned state carry the same turn and gate, so both sides of a round
    // work in one gate turn.
    request.toolExecution = AIToolExecution{gate, turn, request.dataClasses()};
    co_return LoopState{std::move(request), std::move(gate), turn, {}};
}

Awaitable<AIToolLoopResult> run(AIGenerationRequest request, std::shared_ptr<AIRunner> runner,
                                std::shared_ptr<AIToolGate> gate, std::int64_t maxRounds) {
    // Taken before the gate's turn begins, so the loop's latency includes that wait.
    AIExecutionStart start = runner->takeStart();
    auto beginning = begin(std::move(request), std::move(gate));
    LoopState state = co_await std::move(beginning);
    const std::int64_t limit = maxRounds < 1 ? 1 : maxRounds;
    for (std::int64_t round = 0;;) {
        auto generating = runner->generate(state.request, AITurnEvidence{});
        AIGenerationResult result = co_await std::move(generating);
        state.receipts.push_back(result.receipt);
        const AIModelResponse* answer = result.response();
        if (!answer) {
            auto finishing = finish(std::move(state), runner, start, std::move(result), {});
            co_return co_await std::move(finishing);
        }
        auto& messages = state.request.messages;
        messages.insert(messages.end(), answer->inSessionToolMessages.begin(),
                        answer->inSessionToolMessages.end());
        if (answer->toolCalls.empty()) {
            messages.push_back(AIMessage::assistant(answer->text, {}));
            auto finishing = finish(std::move(state), runner, start, std::move(result), {});
            co_return co_await std::move(finishing);
        }
        AIModelResponse calling = *answer;
        // toolStep appends to state in place through a reference, so state must stay alive in this
        // frame across the await. result is copied, since finish may still need it.
        auto stepping = toolStep(std::move(calling), result, state);
        std::optional<AIToolLoopResult> waiting = co_await std::move(stepping);
        // Only the proposals are taken from waiting; finish rebuilds the rest from state so that
        // the loop receipt is included.
        if (waiting) {
            auto finishing = finish(std::move(state), runner, start, std::move(result),
                                    std::move(waiting->proposals));
            co_return co_await std::move(finishing);
        }
        // Counts rounds whose calls were all settled. With a limit of 1 the model is asked once,
        // its calls are handled, and the loop ends with toolRoundsExceeded without another answer.
        // Proposals in the last round win, as they are tested first.
        if (++round == limit) {
            auto finishing = finish(std::move(state), runner, start, std::nullopt, {});
            co_return co_await std::move(finishing);
        }
    }
}

Awaitable<std::optional<AIToolLoopResult>> toolStep(AIModelResponse answer,
                                                    AIGenerationResult result, LoopState& state) {
    auto& messages = state.request.messages;
    // Written ahead of the tool messages, so each outcome follows the call it answers.
    messages.push_back(AIMessage::assistant(answer.text, answer.toolCalls));
    if (answer.toolCalls.empty()) co_return std::nullopt;
    std::vector<AIActionProposal> proposals;
    for (const auto& call : answer.toolCalls) {
        // After the try exactly one of these is set: decision when the gate returned, refusal when
        // it threw an AIToolGateError. Other exceptions pass on to the caller.
        std::optional<AIToolDecision> decision;
        std::optional<AIToolGateError> refusal;
        try {
            auto evaluating = state.gate->evaluate(call, state.turn, state.request.dataClasses());
            decision.emplace(co_await std::move(evaluating));
        } catch (const AIToolGateError& error) {
            refusal = error;
        }
        if (refusal) {
            // A failed tool may already have had effects, so it gets its own text instead of being
            // described as refused.
            bool failed = *refusal == AIToolGateError::toolFailed;
            messages.push_back(AIMessage::tool(
                call, failed ? std::string(toolFailedText) : refusalText(refusal->rawValue()), {}));
        } else if (auto executed = decision->execution()) {
            messages.push_back(AIMessage::tool(call, executed->output));
        } else {
            // The dereference relies on a decision that holds no execution holding a proposal.
            proposals.push_back(*decision->proposal());
            messages.push_back(AIMessage::tool(call, std::string(pendingText), {}));
        }
    }
    // Nothing waits for a person, so the caller may start another round; the outcomes are already
    // in state.
    if (proposals.empty()) co_return std::nullopt;
    co_return AIToolLoopResult{std::move(result), std::move(proposals), messages, state.turn,
                               state.receipts};
}

// Latency runs from start to this call, so the receipt has to be built when the loop ends, not
// earlier. The round ids are those in state.receipts at that moment.
AIExecutionReceipt loopReceipt(const LoopState& state, const AIRunner& runner,
                               const AIExecutionStart& start, AIExecutionOutcome outcome,
                               bool streamed) {
    AIProviderDescriptor descriptor = runner.model()->descriptor();
    AIExecutionReceipt receipt;
    receipt.id = UUID::random();
    receipt.feature = state.request.feature;
    receipt.provider = descriptor.id;
    receipt.tier = descriptor.tier;
    receipt.modelVersion = descriptor.modelIdentifier;
    receipt.startedAt = start.date;
    receipt.latencyMilliseconds = roundedMilliseconds(runner.elapsedSince(start));
    receipt.latencyIsMonotonic = true;
    receipt.outcome = std::move(outcome);
    receipt.streamed = streamed;
    std::vector<UUID> rounds;
    rounds.reserve(state.receipts.size());
    for (const auto& round : state.receipts) rounds.push_back(round.id);
    receipt.modelRoundReceiptIDs = std::move(rounds);
    return receipt;
}

std::vector<AIMessage> upsertToolMessage(AIMessage message, const std::string& callID,
                                         std::vector<AIMessage> messages) {
    // Searching from the back replaces the latest message if a call id occurs twice. The
    // replacement keeps its position, so a pending text directly after its assistant message
    // becomes the outcome in the same place.
    for (auto at = messages.rbegin(); at != messages.rend(); ++at) {
        if (at->role == AIMessage::Role::tool && at->toolCallID == callID) {
            *at = std::move(message);
            return messages;
        }
    }
    messages.push_back(std::move(message));
    return messages;
}

}  // namespace VarekAICore::AIToolLoop

namespace VarekAICore {

std::vector<AIMessage> AIToolLoopResult::messagesAfterDeclining(
    const AIActionProposal& proposal) const {
    return AIToolLoop::upsertToolMessage(
        AIMessage::tool(proposal.call, std::string(AIToolLoop::declinedText), {}), proposal.call.id,
        messages);
}

std::vector<AIMessage> AIToolLoopResult::messagesAfterExecution(const AIActionProposal& proposal,
                                                                const AIToolOutput& output) const {
    return AIToolLoop::upsertToolMessage(AIMessage::tool(proposal.call, output), proposal.call.id,
                                         messages);
}

std::vector<AIMessage> AIToolLoopResult::messagesAfterFailure(const AIActionProposal& proposal,
                                                              const AIToolGateError& error) const {
    // Every error other than toolFailed gives the unconfirmed text; both texts tell the model not
    // to retry.
    bool failed = error == AIToolGateError::toolFailed;
    std::string text(failed ? AIToolLoop::toolFailedText : AIToolLoop::unconfirmedText);
    return AIToolLoop::upsertToolMessage(AIMessage::tool(proposal.call, std::move(text), {}),
                                         proposal.call.id, messages);
}

}  // namespace VarekAICore
