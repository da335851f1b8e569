// Splits a request's messages into what a session has already seen and the prompt of this turn.
#pragma once

#include <string>
#include <vector>

#include "ai-core/model/AIMessage.h"

namespace VarekAIFoundationModels {

struct ConversationSplit {
    // The prompt of a turn that follows tool results rather than a user message.
    static constexpr const char* continuePrompt = "Continue, using the tool results above.";

    std::vector<VarekAICore::AIMessage> history;
    std::string prompt;
};

// System messages are dropped (instructions reach the session apart). A last user message is the
// prompt and everything before it the history; otherwise the prompt continues after the tool
// results and every message is history.
ConversationSplit splitConversation(const std::vector<VarekAICore::AIMessage>& messages);

}  // namespace VarekAIFoundationModels
