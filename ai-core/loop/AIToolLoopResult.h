#pragma once

#include <vector>

#include "ai-core/gate/AIActionProposal.h"
#include "ai-core/gate/AIToolGateError.h"
#include "ai-core/model/AIMessage.h"
#include "ai-core/runner/AIRunner.h"

namespace VarekAICore {

// What a tool loop returns: a snapshot, fixed once made.
struct AIToolLoopResult {
    // The last model output, or the failure that ended the loop, with the loop's receipt.
    AIGenerationResult final;
    // The calls waiting for a person, in the order the model made them; empty unless the loop
    // stopped for them.
    std::vector<AIActionProposal> proposals;
    // The request's messages followed by everything the loop added.
    std::vector<AIMessage> messages;
    AITurnID turn;
    // One receipt per model round, then the loop's.
    std::vector<AIExecutionReceipt> receipts;

    // The conversation with the outcome of the person's decision in place of the call's tool
    // message (or appended when there is none); the result itself is left unchanged.
    std::vector<AIMessage> messagesAfterDeclining(const AIActionProposal& proposal) const;
    std::vector<AIMessage> messagesAfterExecution(const AIActionProposal& proposal,
                                                  const AIToolOutput& output) const;
    std::vector<AIMessage> messagesAfterFailure(const AIActionProposal& proposal,
                                                const AIToolGateError& error) const;
};

}  // namespace VarekAICore
