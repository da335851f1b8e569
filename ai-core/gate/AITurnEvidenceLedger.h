#pragma once

#include <optional>
#include <set>
#include <string>

#include "ai-core/runtime/AILocked.h"
#include "ai-core/tools/AIToolExecution.h"
#include "platform/async/Async.h"

namespace VarekAICore {

// The evidence of at most one turn: the outputs of the read-only tools that ran in it.
// Invariants: without a current turn the evidence is empty; the current turn only moves forward.
// Each operation runs whole under the ledger's lock and never suspends inside; none fails.
class AITurnEvidenceLedger final {
  public:
    // Allocates a turn from AITurnCounter and adopts it.
    OmbryAsync::Awaitable<AITurnID> beginTurn();
    // Adopts the turn when there is none or it is newer than the current one (dropping the
    // evidence); an equal or older turn changes nothing.
    OmbryAsync::Awaitable<void> begin(AITurnID turn);
    // Appends the text and joins the identifiers when the turn is current; false otherwise.
    OmbryAsync::Awaitable<bool> record(std::string text, std::set<std::string> citationIDs,
                                       AITurnID turn);
    // The evidence when the turn is current, else the empty evidence.
    OmbryAsync::Awaitable<AITurnEvidence> evidence(AITurnID turn);
    // Ends the turn when it is current; otherwise nothing.
    OmbryAsync::Awaitable<void> endTurn(AITurnID turn);
    OmbryAsync::Awaitable<bool> isCurrent(AITurnID turn);

  private:
    struct State {
        std::optional<AITurnID> current;
        AITurnEvidence evidence;
    };
    void adopt(AITurnID turn);

    AILocked<State> state_;
};

}  // namespace VarekAICore
