/*
 * Keeps one current turn and its evidence behind a single lock, so a result that arrives for
 * another turn is turned away by comparing turn ids. A turn has to be adopted first; record then
 * accepts evidence for that turn alone, and endTurn clears both.
 */
#include "ai-core/gate/AITurnEvidenceLedger.h"

#include "ai-core/gate/AITurnCounter.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

void AITurnEvidenceLedger::adopt(AITurnID turn) {
    state_.withLock([&](State& state) {
        // With turn 5 current, adopting 5 or 4 keeps the evidence and 6 replaces it.
        if (state.current && *state.current >= turn) return;
        state.current = turn;
        state.evidence = {};
    });
}

Awaitable<AITurnID> AITurnEvidenceLedger::beginTurn() {
    AITurnID turn = AITurnCounter::next();
    adopt(turn);
    co_return turn;
}

Awaitable<void> AITurnEvidenceLedger::begin(AITurnID turn) {
    adopt(turn);
    co_return;
}

Awaitable<bool> AITurnEvidenceLedger::record(std::string text, std::set<std::string> citationIDs,
                                             AITurnID turn) {
    co_return state_.withLock([&](State& state) {
        // An empty current differs from every turn, so nothing is recorded between turns.
        if (state.current != turn) return false;
        state.evidence.texts.push_back(std::move(text));
        state.evidence.citationIDs.merge(citationIDs);
        return true;
    });
}

Awaitable<AITurnEvidence> AITurnEvidenceLedger::evidence(AITurnID turn) {
    co_return state_.withLock(
        [&](State& state) { return state.current == turn ? state.evidence : AITurnEvidence{}; });
}

Awaitable<void> AITurnEvidenceLedger::endTurn(AITurnID turn) {
    state_.withLock([&](State& state) {
        if (state.current != turn) return;
        state.current.reset();
        state.evidence = {};
    });
    co_return;
}

Awaitable<bool> AITurnEvidenceLedger::isCurrent(AITurnID turn) {
    co_return state_.withLock([&](State& state) { return state.current == turn; });
}

}  // namespace VarekAICore
