/*
 * Copies the non-system messages in order, then lets the last one decide the prompt.
 */
#include "ai-on-device/response/ConversationSplit.h"

namespace VarekAIFoundationModels {

ConversationSplit splitConversation(const std::vector<VarekAICore::AIMessage>& messages) {
    ConversationSplit split;
    for (const auto& message : messages)
        if (message.role != VarekAICore::AIMessage::Role::system) split.history.push_back(message);
    if (!split.history.empty() && split.history.back().role == VarekAICore::AIMessage::Role::user) {
        // The content is moved out before the pop destroys its message; the input vector is
        // untouched because history holds copies.
        split.prompt = std::move(split.history.back().content);
        split.history.pop_back();
    } else {
        split.prompt = ConversationSplit::continuePrompt;
    }
    return split;
}

}  // namespace VarekAIFoundationModels
