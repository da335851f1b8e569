// Reads a whole text stream into a list of event descriptions, for the backend's tests.
#pragma once

#include <string>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "ai-core/stream/AITextStream.h"
#include "platform/async/Async.h"

namespace VarekAIFoundationModels::Testing {

struct StreamOutcome {
    // "delta:<text>", "tool-calls:<n>", "completed:<text>:<finish reason>"
    std::vector<std::string> events;
    std::string error;  // the AIError's code, or empty
};

inline OmbryAsync::Awaitable<StreamOutcome> collect(VarekAICore::AITextStream stream) {
    StreamOutcome outcome;
    auto iterator = stream.makeIterator();
    try {
        for (;;) {
            auto next = iterator.next();
            auto event = co_await std::move(next);
            if (!event) break;
            if (auto text = event->deltaText())
                outcome.events.push_back("delta:" + *text);
            else if (auto calls = event->toolCallsPayload())
                outcome.events.push_back("tool-calls:" + std::to_string(calls->size()));
            else if (auto response = event->completedResponse())
                outcome.events.push_back("completed:" + response->text + ":" +
                                         response->finishReason->rawValue);
        }
    } catch (const VarekAICore::AIError& error) {
        outcome.error = error.code();
    }
    co_return outcome;
}

}  // namespace VarekAIFoundationModels::Testing
